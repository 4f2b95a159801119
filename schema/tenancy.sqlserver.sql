-- A login per school in the shop's cloud database, SQL Server / Azure SQL form: row-level
-- security keeps every login to the rows of the schools granted to it, for reads (filter
-- predicates) and writes (block predicates) alike.
--
-- Run by the shop's administrator (db_owner) after cloud.sqlserver.sql, in the same database;
-- batches are separated by GO lines (sqlcmd -b -i schema/tenancy.sqlserver.sql, or SSMS).
-- Running it again is harmless: the policy is dropped and made anew.
--
-- Who sees what:
--   - members of db_owner (dbo, the shop's administrator) and of the role tw_negozio (the
--     shop's other logins: its web site, its back office) see and change every row;
--   - every other user sees and changes only the rows of the schools granted to it in
--     tw_ScuoleConcesse: t_Scuole rows by their code, the other tables by their school id
--     (IdScuola), their school code (CodiceScuola) or both; sessions, course days and private
--     prices must moreover point at a course or a period of its own (IDCorso, IdPeriodo) to be
--     written. It may read and update its t_Scuole rows (not their code) but never insert or
--     delete one, and only read its payments in progress (t_TransazioniInCorso) and its own
--     grants.
-- A school has two identities (the school and its ski club), each its own t_Scuole row and
-- code: grant both. Codes are compared exactly, in a binary collation and at their full
-- length: 'DEMO' granted does not give 'demo' (nor 'DEMO '), whatever the database's
-- case-insensitive collation says.
--
-- A login per school (once per school; the password is the school's, never shared). In master:
--     CREATE LOGIN scuola_orso WITH PASSWORD = '...';
-- in the shop's database (the user must have the login's name: grants name the user):
--     CREATE USER scuola_orso FOR LOGIN scuola_orso;
--     ALTER ROLE tw_scuola ADD MEMBER scuola_orso;
--     EXEC tw_grant_school 'scuola_orso', 'DEMO';
--     EXEC tw_grant_school 'scuola_orso', 'DEMOCLUB';
-- (Azure SQL, a contained user: CREATE USER scuola_orso WITH PASSWORD = '...' in place of the
-- first two.) In the school's TVDataServer.ini: [TarveloWeb] Utente=scuola_orso, Password=...
-- (or the environment variable TARVELOWEB_PASSWORD). A shop login: ALTER ROLE tw_negozio ADD
-- MEMBER <user>. A grant is taken back by the administrator:
--     DELETE FROM dbo.tw_ScuoleConcesse WHERE Utente = 'scuola_orso' AND CodiceScuola = 'DEMO';

IF DATABASE_PRINCIPAL_ID('tw_scuola') IS NULL EXEC ('CREATE ROLE tw_scuola');
IF DATABASE_PRINCIPAL_ID('tw_negozio') IS NULL EXEC ('CREATE ROLE tw_negozio');
IF SCHEMA_ID('tw_sicurezza') IS NULL EXEC ('CREATE SCHEMA tw_sicurezza');
GO

-- The schools granted to each user: Utente is the database user (USER_NAME()), CodiceScuola a
-- t_Scuole code written exactly (a binary collation: 'DEMO' and 'demo' are two grants). The
-- primary key serves the predicates' look-up.
IF OBJECT_ID(N'dbo.tw_ScuoleConcesse', N'U') IS NULL
    CREATE TABLE dbo.tw_ScuoleConcesse (
        Utente       SYSNAME NOT NULL,
        CodiceScuola NVARCHAR(50) COLLATE Latin1_General_BIN2 NOT NULL,
        CONSTRAINT PK_tw_ScuoleConcesse PRIMARY KEY (Utente, CodiceScuola)
    );
GO

-- The one call that grants a school code to a login's user. Only the administrator may call it.
IF OBJECT_ID(N'dbo.tw_grant_school', N'P') IS NOT NULL DROP PROCEDURE dbo.tw_grant_school;
GO
CREATE PROCEDURE dbo.tw_grant_school @login SYSNAME, @codice NVARCHAR(50)
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @message NVARCHAR(400);
    IF @login IS NULL OR USER_ID(@login) IS NULL
    BEGIN
        SET @message = CONCAT(N'tw_grant_school: nessun utente ''', @login,
                              N''' in questo database (CREATE USER ... FOR LOGIN ..., con il nome del login)');
        THROW 50001, @message, 1;
    END;
    IF @codice IS NULL OR NOT EXISTS (SELECT 1 FROM dbo.t_Scuole
                                      WHERE codiceScuola = @codice COLLATE Latin1_General_BIN2
                                        AND DATALENGTH(codiceScuola) = DATALENGTH(@codice))
    BEGIN
        SET @message = CONCAT(N'tw_grant_school: nessuna scuola con codice ''', @codice,
                              N''' in t_Scuole (il codice va scritto esattamente, maiuscole comprese)');
        THROW 50002, @message, 1;
    END;
    IF EXISTS (SELECT 1 FROM dbo.tw_ScuoleConcesse WHERE Utente = @login AND CodiceScuola = @codice)
        PRINT CONCAT(N'scuola ', @codice, N' già concessa a ', @login);
    ELSE
    BEGIN
        INSERT INTO dbo.tw_ScuoleConcesse (Utente, CodiceScuola) VALUES (@login, @codice);
        PRINT CONCAT(N'scuola ', @codice, N' concessa a ', @login);
    END;
END;
GO

-- The policy goes first on a second run: its functions cannot change while it binds them.
IF OBJECT_ID(N'tw_sicurezza.tw_Scuole', N'SP') IS NOT NULL DROP SECURITY POLICY tw_sicurezza.tw_Scuole;
GO
IF OBJECT_ID(N'tw_sicurezza.fn_Codice', N'IF') IS NOT NULL DROP FUNCTION tw_sicurezza.fn_Codice;
IF OBJECT_ID(N'tw_sicurezza.fn_Id', N'IF') IS NOT NULL DROP FUNCTION tw_sicurezza.fn_Id;
IF OBJECT_ID(N'tw_sicurezza.fn_IdCodice', N'IF') IS NOT NULL DROP FUNCTION tw_sicurezza.fn_IdCodice;
IF OBJECT_ID(N'tw_sicurezza.fn_IdCorso', N'IF') IS NOT NULL DROP FUNCTION tw_sicurezza.fn_IdCorso;
IF OBJECT_ID(N'tw_sicurezza.fn_IdPeriodo', N'IF') IS NOT NULL DROP FUNCTION tw_sicurezza.fn_IdPeriodo;
IF OBJECT_ID(N'tw_sicurezza.fn_Utente', N'IF') IS NOT NULL DROP FUNCTION tw_sicurezza.fn_Utente;
GO

-- The predicates: a row (the school may have the row) or none. Each first lets the shop
-- through (dbo by name too: a T-SQL server that does not count dbo in db_owner still lets
-- it), then looks the school up by primary keys: t_Scuole by Id, tw_ScuoleConcesse by user
-- and code.

-- A school code granted to the user.
CREATE FUNCTION tw_sicurezza.fn_Codice(@CodiceScuola NVARCHAR(50))
RETURNS TABLE WITH SCHEMABINDING
AS RETURN
    SELECT 1 AS Concessa
    WHERE IS_MEMBER('tw_negozio') = 1 OR IS_MEMBER('db_owner') = 1 OR USER_NAME() = N'dbo'
       OR EXISTS (SELECT 1 FROM dbo.tw_ScuoleConcesse g
                  WHERE g.Utente = USER_NAME()
                    AND g.CodiceScuola = @CodiceScuola COLLATE Latin1_General_BIN2
                    AND DATALENGTH(g.CodiceScuola) = DATALENGTH(@CodiceScuola));
GO

-- A school id whose t_Scuole code is granted to the user.
CREATE FUNCTION tw_sicurezza.fn_Id(@IdScuola INT)
RETURNS TABLE WITH SCHEMABINDING
AS RETURN
    SELECT 1 AS Concessa
    WHERE IS_MEMBER('tw_negozio') = 1 OR IS_MEMBER('db_owner') = 1 OR USER_NAME() = N'dbo'
       OR EXISTS (SELECT 1 FROM dbo.t_Scuole s
                  JOIN dbo.tw_ScuoleConcesse g
                    ON g.CodiceScuola = s.codiceScuola COLLATE Latin1_General_BIN2
                   AND DATALENGTH(g.CodiceScuola) = DATALENGTH(s.codiceScuola)
                  WHERE s.Id = @IdScuola AND g.Utente = USER_NAME());
GO

-- A row that names its school twice, by id and by code: both granted to the user.
CREATE FUNCTION tw_sicurezza.fn_IdCodice(@IdScuola INT, @CodiceScuola NVARCHAR(50))
RETURNS TABLE WITH SCHEMABINDING
AS RETURN
    SELECT 1 AS Concessa
    WHERE IS_MEMBER('tw_negozio') = 1 OR IS_MEMBER('db_owner') = 1 OR USER_NAME() = N'dbo'
       OR (EXISTS (SELECT 1 FROM dbo.t_Scuole s
                   JOIN dbo.tw_ScuoleConcesse g
                     ON g.CodiceScuola = s.codiceScuola COLLATE Latin1_General_BIN2
                    AND DATALENGTH(g.CodiceScuola) = DATALENGTH(s.codiceScuola)
                   WHERE s.Id = @IdScuola AND g.Utente = USER_NAME())
           AND EXISTS (SELECT 1 FROM dbo.tw_ScuoleConcesse g
                       WHERE g.Utente = USER_NAME()
                         AND g.CodiceScuola = @CodiceScuola COLLATE Latin1_General_BIN2
                         AND DATALENGTH(g.CodiceScuola) = DATALENGTH(@CodiceScuola)));
GO

-- A session or a course day written: its school granted, and its course (t_corsi.ID) a
-- course of a school granted (else it would show in another school's course).
CREATE FUNCTION tw_sicurezza.fn_IdCorso(@IdScuola INT, @IdCorso INT)
RETURNS TABLE WITH SCHEMABINDING
AS RETURN
    SELECT 1 AS Concessa
    WHERE IS_MEMBER('tw_negozio') = 1 OR IS_MEMBER('db_owner') = 1 OR USER_NAME() = N'dbo'
       OR (EXISTS (SELECT 1 FROM dbo.t_Scuole s
                   JOIN dbo.tw_ScuoleConcesse g
                     ON g.CodiceScuola = s.codiceScuola COLLATE Latin1_General_BIN2
                    AND DATALENGTH(g.CodiceScuola) = DATALENGTH(s.codiceScuola)
                   WHERE s.Id = @IdScuola AND g.Utente = USER_NAME())
           AND EXISTS (SELECT 1 FROM dbo.t_corsi c
                       JOIN dbo.t_Scuole s ON s.Id = c.IdScuola
                       JOIN dbo.tw_ScuoleConcesse g
                         ON g.CodiceScuola = s.codiceScuola COLLATE Latin1_General_BIN2
                        AND DATALENGTH(g.CodiceScuola) = DATALENGTH(s.codiceScuola)
                       WHERE c.ID = @IdCorso AND g.Utente = USER_NAME()));
GO

-- A private-lesson price written: its school granted, and its period (t_PeriodiPrivate.ID)
-- a period of a school granted.
CREATE FUNCTION tw_sicurezza.fn_IdPeriodo(@IdScuola INT, @IdPeriodo INT)
RETURNS TABLE WITH SCHEMABINDING
AS RETURN
    SELECT 1 AS Concessa
    WHERE IS_MEMBER('tw_negozio') = 1 OR IS_MEMBER('db_owner') = 1 OR USER_NAME() = N'dbo'
       OR (EXISTS (SELECT 1 FROM dbo.t_Scuole s
                   JOIN dbo.tw_ScuoleConcesse g
                     ON g.CodiceScuola = s.codiceScuola COLLATE Latin1_General_BIN2
                    AND DATALENGTH(g.CodiceScuola) = DATALENGTH(s.codiceScuola)
                   WHERE s.Id = @IdScuola AND g.Utente = USER_NAME())
           AND EXISTS (SELECT 1 FROM dbo.t_PeriodiPrivate p
                       JOIN dbo.t_Scuole s ON s.Id = p.IdScuola
                       JOIN dbo.tw_ScuoleConcesse g
                         ON g.CodiceScuola = s.codiceScuola COLLATE Latin1_General_BIN2
                        AND DATALENGTH(g.CodiceScuola) = DATALENGTH(s.codiceScuola)
                       WHERE p.ID = @IdPeriodo AND g.Utente = USER_NAME()));
GO

-- A grant of the user's own.
CREATE FUNCTION tw_sicurezza.fn_Utente(@Utente SYSNAME)
RETURNS TABLE WITH SCHEMABINDING
AS RETURN
    SELECT 1 AS Concessa
    WHERE IS_MEMBER('tw_negozio') = 1 OR IS_MEMBER('db_owner') = 1 OR USER_NAME() = N'dbo' OR @Utente = USER_NAME();
GO

-- Filter predicates hide the rows of other schools from SELECT, UPDATE and DELETE; block
-- predicates refuse a row written for another school. Sessions, course days and private
-- prices are read and removed by their school alone (rows whose course went first can still
-- go) and written with their course or period.
CREATE SECURITY POLICY tw_sicurezza.tw_Scuole
    ADD FILTER PREDICATE tw_sicurezza.fn_Codice(codiceScuola) ON dbo.t_Scuole,
    ADD BLOCK PREDICATE tw_sicurezza.fn_Codice(codiceScuola) ON dbo.t_Scuole AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_Id(Idscuola) ON dbo.t_TransazioniInCorso,
    ADD FILTER PREDICATE tw_sicurezza.fn_Utente(Utente) ON dbo.tw_ScuoleConcesse,

    ADD FILTER PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_corsi,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_corsi AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_corsi AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_Id(IDScuola) ON dbo.t_DisponibilitaCorso,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCorso(IDScuola, IDCorso) ON dbo.t_DisponibilitaCorso AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCorso(IDScuola, IDCorso) ON dbo.t_DisponibilitaCorso AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_Id(IDScuola) ON dbo.t_RigheCorso,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCorso(IDScuola, IDCorso) ON dbo.t_RigheCorso AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCorso(IDScuola, IDCorso) ON dbo.t_RigheCorso AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_Id(IDScuola) ON dbo.t_ListinoCorsiPacchetto,
    ADD BLOCK PREDICATE tw_sicurezza.fn_Id(IDScuola) ON dbo.t_ListinoCorsiPacchetto AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_Id(IDScuola) ON dbo.t_ListinoCorsiPacchetto AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_Id(IDScuola) ON dbo.t_LivelliNascosti,
    ADD BLOCK PREDICATE tw_sicurezza.fn_Id(IDScuola) ON dbo.t_LivelliNascosti AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_Id(IDScuola) ON dbo.t_LivelliNascosti AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_Id(IdScuola) ON dbo.t_PeriodiPrivate,
    ADD BLOCK PREDICATE tw_sicurezza.fn_Id(IdScuola) ON dbo.t_PeriodiPrivate AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_Id(IdScuola) ON dbo.t_PeriodiPrivate AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_Id(IdScuola) ON dbo.t_ListinoPrivate,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdPeriodo(IdScuola, IdPeriodo) ON dbo.t_ListinoPrivate AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdPeriodo(IdScuola, IdPeriodo) ON dbo.t_ListinoPrivate AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_Id(IDScuola) ON dbo.t_DisponibilitaPrivate,
    ADD BLOCK PREDICATE tw_sicurezza.fn_Id(IDScuola) ON dbo.t_DisponibilitaPrivate AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_Id(IDScuola) ON dbo.t_DisponibilitaPrivate AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_Livelli,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_Livelli AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_Livelli AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_Codice(CodiceScuola) ON dbo.t_lingue,
    ADD BLOCK PREDICATE tw_sicurezza.fn_Codice(CodiceScuola) ON dbo.t_lingue AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_Codice(CodiceScuola) ON dbo.t_lingue AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_IdCodice(IDScuola, CodiceScuola) ON dbo.t_UtentiWEB,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IDScuola, CodiceScuola) ON dbo.t_UtentiWEB AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IDScuola, CodiceScuola) ON dbo.t_UtentiWEB AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_IdCodice(IDScuola, CodiceScuola) ON dbo.t_Agenzie,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IDScuola, CodiceScuola) ON dbo.t_Agenzie AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IDScuola, CodiceScuola) ON dbo.t_Agenzie AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_Agenti,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_Agenti AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_Agenti AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_IdCodice(IDScuola, CodiceScuola) ON dbo.t_TipologieCorsiWEB,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IDScuola, CodiceScuola) ON dbo.t_TipologieCorsiWEB AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IDScuola, CodiceScuola) ON dbo.t_TipologieCorsiWEB AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_Specialita,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_Specialita AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_Specialita AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_Maestri,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_Maestri AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_Maestri AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_TipologieServiziAggiuntivi,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_TipologieServiziAggiuntivi AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_TipologieServiziAggiuntivi AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_ServiziAggiuntivi,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_ServiziAggiuntivi AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IdScuola, CodiceScuola) ON dbo.t_ServiziAggiuntivi AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_Id(IdScuola) ON dbo.t_TipiBuono,
    ADD BLOCK PREDICATE tw_sicurezza.fn_Id(IdScuola) ON dbo.t_TipiBuono AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_Id(IdScuola) ON dbo.t_TipiBuono AFTER UPDATE,
    ADD FILTER PREDICATE tw_sicurezza.fn_IdCodice(IDScuola, CodiceScuola) ON dbo.t_CorsiServizi,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IDScuola, CodiceScuola) ON dbo.t_CorsiServizi AFTER INSERT,
    ADD BLOCK PREDICATE tw_sicurezza.fn_IdCodice(IDScuola, CodiceScuola) ON dbo.t_CorsiServizi AFTER UPDATE
WITH (STATE = ON);  -- schema-bound (the default): a school needs no right on the functions
GO

-- Privileges. A school: its catalogue rows; its t_Scuole rows read, and updated but for the
-- code; its payments in progress and its grants read. The shop: everything but the grants,
-- which only the administrator writes (tw_grant_school).
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_corsi TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_DisponibilitaCorso TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_RigheCorso TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_ListinoCorsiPacchetto TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_LivelliNascosti TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_PeriodiPrivate TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_ListinoPrivate TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_DisponibilitaPrivate TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_Livelli TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_lingue TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_UtentiWEB TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_Agenzie TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_Agenti TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_TipologieCorsiWEB TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_Specialita TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_Maestri TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_TipologieServiziAggiuntivi TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_ServiziAggiuntivi TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_TipiBuono TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_CorsiServizi TO tw_scuola, tw_negozio;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_Scuole TO tw_negozio;
GRANT SELECT ON dbo.t_Scuole TO tw_scuola;
GRANT UPDATE ON dbo.t_Scuole (InAggiornamento, RagioneSociale, Indirizzo, Citta, CAP, Provincia, PartitaIva,
    Telefono, Sito, TestoPrivacyLang1, TestoPrivacyLang2, TestoPrivacyLang3, TestoPrivacyLang4,
    TestoPrivacyLang5, TestoVenditaLang1, TestoVenditaLang2, TestoVenditaLang3, TestoVenditaLang4,
    TestoVenditaLang5) TO tw_scuola;
GRANT SELECT, INSERT, UPDATE, DELETE ON dbo.t_TransazioniInCorso TO tw_negozio;
GRANT SELECT ON dbo.t_TransazioniInCorso TO tw_scuola;
GRANT SELECT ON dbo.tw_ScuoleConcesse TO tw_scuola, tw_negozio;
GO
