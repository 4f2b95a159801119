-- The row-level security of schema/tenancy.sqlserver.sql on the T-SQL server of the tests
-- (Babelfish 4.3), which refuses CREATE SECURITY POLICY: the same rules as PostgreSQL policies
-- on the tables underneath, run on the server's PostgreSQL port (database babelfish_db) after
-- the T-SQL script (which makes the grants table, tw_grant_school, the roles and the
-- privileges) by tenancy_test.py:
--     psql -v schema=D_dbo -v negozio=D_tw_negozio -v db_owner=D_db_owner -f tenancy.babelfish.sql
-- for the T-SQL database D. There a T-SQL user U of D runs as the PostgreSQL role D_U (its
-- current_user; the login is its session_user) and dbo as D_dbo, the tables' owner, which
-- PostgreSQL lets past the policies; sys.user_name() gives U back, the name tw_grant_school
-- keeps. T-SQL texts compare without regard to case or trailing blanks: codes are compared as
-- PostgreSQL text in the C collation, exactly.

SET client_min_messages = warning;
SET search_path = :"schema";
SELECT set_config('tw.negozio', :'negozio', false), set_config('tw.db_owner', :'db_owner', false);

DO $$
DECLARE
    codes CONSTANT text :=
        '(SELECT CAST(g.CodiceScuola AS text) COLLATE "C" FROM tw_ScuoleConcesse g WHERE g.Utente = sys.user_name())';
    ids CONSTANT text :=
        '(SELECT s.Id FROM t_Scuole s WHERE CAST(s.codiceScuola AS text) COLLATE "C" IN ' || codes || ')';
    shop CONSTANT text := format('%I, %I', current_setting('tw.negozio'), current_setting('tw.db_owner'));
    t record;
    own text;
    written text;
BEGIN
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
        -- The filter predicate (USING) and the block predicates AFTER INSERT and AFTER UPDATE
        -- (WITH CHECK) of the T-SQL policy.
        own := concat_ws(' AND ',
                         CASE WHEN t.id_scuola IS NOT NULL THEN t.id_scuola || ' IN ' || ids END,
                         CASE WHEN t.codice_scuola IS NOT NULL
                              THEN 'CAST(' || t.codice_scuola || ' AS text) COLLATE "C" IN ' || codes END);
        written := own || CASE WHEN t.padre IS NULL THEN ''
                          ELSE ' AND ' || t.colonna_padre || ' IN (SELECT p.ID FROM ' || t.padre ||
                               ' p WHERE p.IdScuola IN ' || ids || ')' END;
        EXECUTE 'ALTER TABLE ' || t.tabella || ' ENABLE ROW LEVEL SECURITY';
        EXECUTE 'DROP POLICY IF EXISTS tw_scuola ON ' || t.tabella;
        EXECUTE 'CREATE POLICY tw_scuola ON ' || t.tabella || ' FOR ALL TO PUBLIC USING (' || own ||
                ') WITH CHECK (' || written || ')';
        EXECUTE 'DROP POLICY IF EXISTS tw_negozio ON ' || t.tabella;
        EXECUTE 'CREATE POLICY tw_negozio ON ' || t.tabella || ' FOR ALL TO ' || shop || ' USING (true) WITH CHECK (true)';
    END LOOP;

    -- t_Scuole: filtered by code, and AFTER UPDATE blocked by code (inserts and deletes are
    -- not granted to schools). The school's USING and WITH CHECK apply to every command.
    ALTER TABLE t_Scuole ENABLE ROW LEVEL SECURITY;
    DROP POLICY IF EXISTS tw_scuola ON t_Scuole;
    EXECUTE 'CREATE POLICY tw_scuola ON t_Scuole FOR ALL TO PUBLIC USING (CAST(codiceScuola AS text) COLLATE "C" IN ' ||
            codes || ') WITH CHECK (CAST(codiceScuola AS text) COLLATE "C" IN ' || codes || ')';
    DROP POLICY IF EXISTS tw_negozio ON t_Scuole;
    EXECUTE 'CREATE POLICY tw_negozio ON t_Scuole FOR ALL TO ' || shop || ' USING (true) WITH CHECK (true)';

    -- Payments in progress and the grants: filtered only (schools only read them).
    ALTER TABLE t_TransazioniInCorso ENABLE ROW LEVEL SECURITY;
    DROP POLICY IF EXISTS tw_scuola ON t_TransazioniInCorso;
    EXECUTE 'CREATE POLICY tw_scuola ON t_TransazioniInCorso FOR ALL TO PUBLIC USING (Idscuola IN ' || ids || ')';
    DROP POLICY IF EXISTS tw_negozio ON t_TransazioniInCorso;
    EXECUTE 'CREATE POLICY tw_negozio ON t_TransazioniInCorso FOR ALL TO ' || shop || ' USING (true) WITH CHECK (true)';
    ALTER TABLE tw_ScuoleConcesse ENABLE ROW LEVEL SECURITY;
    DROP POLICY IF EXISTS tw_scuola ON tw_ScuoleConcesse;
    CREATE POLICY tw_scuola ON tw_ScuoleConcesse FOR ALL TO PUBLIC USING (Utente = sys.user_name());
    DROP POLICY IF EXISTS tw_negozio ON tw_ScuoleConcesse;
    EXECUTE 'CREATE POLICY tw_negozio ON tw_ScuoleConcesse FOR ALL TO ' || shop || ' USING (true) WITH CHECK (true)';
END $$;
