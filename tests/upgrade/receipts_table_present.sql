-- Over old_local.sql: a receipts table made before the upgrade existed, in a shape of its
-- own and with a row, which the upgrade must leave as it is.
CREATE TABLE t_Ricevute (
    IDRicevuta INTEGER PRIMARY KEY,
    IDBasket   INTEGER DEFAULT 0,
    Importo    DOUBLE DEFAULT 0
);
INSERT INTO t_Ricevute (IDRicevuta, IDBasket, Importo) VALUES (1, 1, 150.5);
