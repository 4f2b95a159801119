-- A login per school in the shop's cloud database, PostgreSQL form: row-level security keeps
-- every login to the rows of the schools granted to it, for reads and writes alike.
--
-- Run by the shop's administrator, as the owner of the cloud tables, after cloud.postgres.sql,
-- in the same database and schema:
--     psql -d <cloud database> -v ON_ERROR_STOP=1 -f schema/tenancy.postgres.sql
-- The first run on a server needs CREATEROLE (it creates the roles tw_scuola and tw_negozio,
-- which belong to the server and are shared by its databases). Running it again is harmless.
--
-- Who sees what:
--   - the owner of the tables (the shop's administrator) is not filtered: PostgreSQL lets a
--     table's owner past its row-level security;
--   - members of tw_negozio (the shop's other logins: its web site, its back office) see and
--     change every row;
--   - every other login sees and changes only the rows of the schools granted to it in
--     tw_ScuoleConcesse: t_Scuole rows by their code, the other tables by their school id
--     (IdScuola), their school code (CodiceScuola) or both; sessions, course days and private
--     prices must moreover point at a course or a period of its own (IDCorso, IdPeriodo) to be
--     written. It may read and update its t_Scuole rows (not their Id nor their code) but never
--     insert or delete one, and only read its payments in progress (t_TransazioniInCorso) and
--     its own grants.
-- A school has two identities (the school and its ski club), each its own t_Scuole row and
-- code: grant both. Codes are compared exactly: 'DEMO' granted does not give 'demo'.
--
-- A login per school (once per school; the password is the school's, never shared):
--     CREATE ROLE scuola_orso LOGIN PASSWORD '...';
--     GRANT tw_scuola TO scuola_orso;
--     SELECT tw_grant_school('scuola_orso', 'DEMO');
--     SELECT tw_grant_school('scuola_orso', 'DEMOCLUB');
-- and in the school's TVDataServer.ini: [TarveloWeb] Utente=scuola_orso, Password=... (or the
-- environment variable TARVELOWEB_PASSWORD). A shop login: GRANT tw_negozio TO <login>.
-- A grant is taken back by the owner:
--     DELETE FROM tw_ScuoleConcesse WHERE Utente = 'scuola_orso' AND CodiceScuola = 'DEMO';

-- A second run replaces the policies: the notices of what it drops or finds already made
-- would only hide a real message.
SET client_min_messages = warning;

-- The roles. Another database of the server may have made them already, or be making them
-- at this moment: a role that is there is kept as it is.
DO $$
DECLARE
    role_name text;
BEGIN
    FOREACH role_name IN ARRAY ARRAY['tw_scuola', 'tw_negozio'] LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = role_name) THEN
            BEGIN
                EXECUTE format('CREATE ROLE %I NOLOGIN', role_name);
            EXCEPTION WHEN duplicate_object OR unique_violation THEN
                RAISE NOTICE 'role % made meanwhile by another session: kept', role_name;
            END;
        END IF;
    END LOOP;
END $$;

-- The schools granted to each login: Utente is the login's name as current_user gives it,
-- CodiceScuola a t_Scuole code written exactly. The primary key serves the policies' look-up.
CREATE TABLE IF NOT EXISTS tw_ScuoleConcesse (
    Utente       VARCHAR(63) NOT NULL,
    CodiceScuola VARCHAR(50) NOT NULL,
    PRIMARY KEY (Utente, CodiceScuola)
);

-- The one call that grants a school code to a login. It runs with the owner's rights (it
-- writes tw_ScuoleConcesse) and only the owner may call it.
CREATE OR REPLACE FUNCTION tw_grant_school(login text, codice text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    IF login IS NULL OR NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login AND rolcanlogin) THEN
        RAISE EXCEPTION 'tw_grant_school: nessun login % su questo server (CREATE ROLE ... LOGIN)', quote_literal(login)
            USING ERRCODE = 'undefined_object';
    END IF;
    IF codice IS NULL OR NOT EXISTS (SELECT 1 FROM t_Scuole WHERE codiceScuola = codice) THEN
        RAISE EXCEPTION 'tw_grant_school: nessuna scuola con codice % in t_Scuole (il codice va scritto esattamente, maiuscole comprese)',
            quote_literal(codice) USING ERRCODE = 'no_data_found';
    END IF;
    INSERT INTO tw_ScuoleConcesse (Utente, CodiceScuola) VALUES (login, codice) ON CONFLICT DO NOTHING;
    IF FOUND THEN
        RETURN format('scuola %s concessa a %s', codice, login);
    END IF;
    RETURN format('scuola %s già concessa a %s', codice, login);
END $$;
REVOKE EXECUTE ON FUNCTION tw_grant_school(text, text) FROM PUBLIC;

-- The function's names are looked up in this schema only, whoever calls it.
DO $$
BEGIN
    EXECUTE format('ALTER FUNCTION tw_grant_school(text, text) SET search_path = %I, pg_temp', current_schema());
END $$;

-- Privileges and policies, table by table. The policies compare with two lists that each
-- statement reads once (PostgreSQL hashes an IN list read by a subquery): the codes granted
-- to the login and the ids of their t_Scuole rows. Their names are resolved here, once: a
-- table of the same name elsewhere on a login's search path changes nothing.
DO $$
DECLARE
    codes CONSTANT text :=
        '(SELECT g.CodiceScuola FROM tw_ScuoleConcesse g WHERE g.Utente = CAST(current_user AS text))';
    ids CONSTANT text :=
        '(SELECT s.Id FROM t_Scuole s WHERE s.codiceScuola IN ' || codes || ')';
    t record;
    own text;
    written text;
BEGIN
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO tw_scuola, tw_negozio', current_schema());
    EXECUTE format('GRANT USAGE ON ALL SEQUENCES IN SCHEMA %I TO tw_scuola, tw_negozio', current_schema());
    FOR t IN SELECT * FROM (VALUES
        -- table                         school id    school code     points at        in
        ('t_corsi',                      'IdScuola',  'CodiceScuola', NULL,            NULL),
        ('t_DisponibilitaCorso',         'IDScuola',  NULL,           'IDCorso',       't_corsi'),
        ('t_RigheCorso',                 'IDScuola',  NULL,           'IDCorso',       't_corsi'),
        ('t_ListinoCorsiPacchetto',      'IDScuola',  NULL,           NULL,            NULL),
        ('t_LivelliNascosti',            'IDScuola',  NULL,           NULL,            NULL),
        ('t_PeriodiPrivate',             'IdScuola',  NULL,           NULL,            NULL),
        ('t_ListinoPrivate',             'IdScuola',  NULL,           'IdPeriodo',     't_PeriodiPrivate'),
        ('t_DisponibilitaPrivate',       'IDScuola',  NULL,           NULL,            NULL),
        ('t_Livelli',                    'IdScuola',  'CodiceScuola', NULL,            NULL),
        ('t_lingue',                     NULL,        'CodiceScuola', NULL,            NULL),
        ('t_UtentiWEB',                  'IDScuola',  'CodiceScuola', NULL,            NULL),
        ('t_Agenzie',                    'IDScuola',  'CodiceScuola', NULL,            NULL),
        ('t_Agenti',                     'IdScuola',  'CodiceScuola', NULL,            NULL),
        ('t_TipologieCorsiWEB',          'IDScuola',  'CodiceScuola', NULL,            NULL),
        ('t_Specialita',                 'IdScuola',  'CodiceScuola', NULL,            NULL),
        ('t_Maestri',                    'IdScuola',  'CodiceScuola', NULL,            NULL),
        ('t_TipologieServiziAggiuntivi', 'IdScuola',  'CodiceScuola', NULL,            NULL),
        ('t_ServiziAggiuntivi',          'IdScuola',  'CodiceScuola', NULL,            NULL),
        ('t_TipiBuono',                  'IdScuola',  NULL,           NULL,            NULL),
        ('t_CorsiServizi',               'IDScuola',  'CodiceScuola', NULL,            NULL)
    ) AS v(tabella, id_scuola, codice_scuola, colonna_padre, padre) LOOP
        -- A row is the school's when every school column it has names a granted school.
        own := concat_ws(' AND ',
                         CASE WHEN t.id_scuola IS NOT NULL THEN t.id_scuola || ' IN ' || ids END,
                         CASE WHEN t.codice_scuola IS NOT NULL THEN t.codice_scuola || ' IN ' || codes END);
        -- Written rows must point at a parent row of the login's schools too (a session of its
        -- own hung on another school's course would show in that course). Read and removed
        -- by the school column alone, so that rows whose parent went first can still go.
        written := own || CASE WHEN t.padre IS NULL THEN ''
                          ELSE ' AND ' || t.colonna_padre || ' IN (SELECT p.ID FROM ' || t.padre ||
                               ' p WHERE p.IdScuola IN ' || ids || ')' END;
        EXECUTE 'GRANT SELECT, INSERT, UPDATE, DELETE ON ' || t.tabella || ' TO tw_scuola, tw_negozio';
        EXECUTE 'ALTER TABLE ' || t.tabella || ' ENABLE ROW LEVEL SECURITY';
        EXECUTE 'DROP POLICY IF EXISTS tw_scuola ON ' || t.tabella;
        EXECUTE 'CREATE POLICY tw_scuola ON ' || t.tabella || ' FOR ALL TO PUBLIC USING (' || own ||
                ') WITH CHECK (' || written || ')';
        EXECUTE 'DROP POLICY IF EXISTS tw_negozio ON ' || t.tabella;
        EXECUTE 'CREATE POLICY tw_negozio ON ' || t.tabella || ' FOR ALL TO tw_negozio USING (true) WITH CHECK (true)';
    END LOOP;

    -- The schools themselves: read and updated by their code, never inserted nor deleted by a
    -- school; their Id and their code stay as the shop made them.
    EXECUTE 'GRANT SELECT, INSERT, UPDATE, DELETE ON t_Scuole TO tw_negozio';
    EXECUTE 'GRANT SELECT ON t_Scuole TO tw_scuola';
    EXECUTE (SELECT 'GRANT UPDATE (' || string_agg(column_name, ', ' ORDER BY ordinal_position) || ') ON t_Scuole TO tw_scuola'
             FROM information_schema.columns
             WHERE table_schema = current_schema() AND table_name = 't_scuole' AND column_name NOT IN ('id', 'codicescuola'));
    EXECUTE 'REVOKE INSERT, DELETE ON t_Scuole FROM tw_scuola';
    ALTER TABLE t_Scuole ENABLE ROW LEVEL SECURITY;
    DROP POLICY IF EXISTS tw_scuola_lettura ON t_Scuole;
    EXECUTE 'CREATE POLICY tw_scuola_lettura ON t_Scuole FOR SELECT TO PUBLIC USING (codiceScuola IN ' || codes || ')';
    DROP POLICY IF EXISTS tw_scuola_modifica ON t_Scuole;
    EXECUTE 'CREATE POLICY tw_scuola_modifica ON t_Scuole FOR UPDATE TO PUBLIC USING (codiceScuola IN ' || codes ||
            ') WITH CHECK (codiceScuola IN ' || codes || ')';
    DROP POLICY IF EXISTS tw_negozio ON t_Scuole;
    CREATE POLICY tw_negozio ON t_Scuole FOR ALL TO tw_negozio USING (true) WITH CHECK (true);

    -- Payments in progress: written by the shop, read by a school for its own schools.
    EXECUTE 'GRANT SELECT, INSERT, UPDATE, DELETE ON t_TransazioniInCorso TO tw_negozio';
    EXECUTE 'GRANT SELECT ON t_TransazioniInCorso TO tw_scuola';
    EXECUTE 'REVOKE INSERT, UPDATE, DELETE ON t_TransazioniInCorso FROM tw_scuola';
    ALTER TABLE t_TransazioniInCorso ENABLE ROW LEVEL SECURITY;
    DROP POLICY IF EXISTS tw_scuola ON t_TransazioniInCorso;
    EXECUTE 'CREATE POLICY tw_scuola ON t_TransazioniInCorso FOR SELECT TO PUBLIC USING (Idscuola IN ' || ids || ')';
    DROP POLICY IF EXISTS tw_negozio ON t_TransazioniInCorso;
    CREATE POLICY tw_negozio ON t_TransazioniInCorso FOR ALL TO tw_negozio USING (true) WITH CHECK (true);

    -- The grants: a login reads its own (the publisher tells "not yours" from "unknown" by
    -- them); only the owner writes them, through tw_grant_school.
    GRANT SELECT ON tw_ScuoleConcesse TO tw_scuola, tw_negozio;
    REVOKE INSERT, UPDATE, DELETE ON tw_ScuoleConcesse FROM tw_scuola, tw_negozio;
    ALTER TABLE tw_ScuoleConcesse ENABLE ROW LEVEL SECURITY;
    DROP POLICY IF EXISTS tw_scuola ON tw_ScuoleConcesse;
    CREATE POLICY tw_scuola ON tw_ScuoleConcesse FOR SELECT TO PUBLIC USING (Utente = CAST(current_user AS text));
    DROP POLICY IF EXISTS tw_negozio ON tw_ScuoleConcesse;
    CREATE POLICY tw_negozio ON tw_ScuoleConcesse FOR SELECT TO tw_negozio USING (true);
END $$;
