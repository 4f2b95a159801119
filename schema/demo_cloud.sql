-- The demo school in the cloud database: the rows of its two identities, the school
-- (DEMO) and its ski club (DEMOCLUB), not being updated. Run it after the cloud schema
-- (schema/cloud.sqlite.sql, or cloud.postgres.sql / cloud.sqlserver.sql on a server): plain
-- SQL, the ids are given by the database.

INSERT INTO t_Scuole (codiceScuola, InAggiornamento, RagioneSociale, Citta)
VALUES ('DEMO', 0, 'Scuola Sci dell''Orso S.r.l.', 'Sant''Anna di Valbianca');

INSERT INTO t_Scuole (codiceScuola, InAggiornamento, RagioneSociale, Citta)
VALUES ('DEMOCLUB', 0, 'Sci Club dell''Orso A.S.D.', 'Sant''Anna di Valbianca');
