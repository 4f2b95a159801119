-- Over old_local.sql: the invoice header already has the receipt column that the upgrade
-- adds first, and nothing else of the upgrade is there.
ALTER TABLE VE_FattureTestata ADD COLUMN IdRicevuta INTEGER DEFAULT 0;
