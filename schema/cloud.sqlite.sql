-- Cloud database of the online shop, SQLite form: the embedded cloud backend and the tests.
-- Holds every table and column the publisher writes or reads. Values arrive as literal SQL text
-- (dates 'YYYYMMDD' or 'YYYY-MM-DD', times 'HH:MM:SS' or 'HH.NN', flags '1'/'0', numbers with a
-- leading blank); dates and times are plain TEXT so the file keeps exactly what was sent.
-- Text compares without regard to case, as the production engine does. ID columns are assigned here.

-- One row per school. Several rows may share a code (the first one wins), so the code is not unique.
-- InAggiornamento is 1 while the publisher rewrites the school's rows.
CREATE TABLE t_Scuole (
    Id                INTEGER PRIMARY KEY AUTOINCREMENT,
    codiceScuola      TEXT COLLATE NOCASE,
    InAggiornamento   INTEGER NOT NULL DEFAULT 0,
    RagioneSociale    TEXT COLLATE NOCASE,
    Indirizzo         TEXT COLLATE NOCASE,
    Citta             TEXT COLLATE NOCASE,
    CAP               TEXT COLLATE NOCASE,
    Provincia         TEXT COLLATE NOCASE,
    PartitaIva        TEXT COLLATE NOCASE,
    Telefono          TEXT COLLATE NOCASE,
    Sito              TEXT COLLATE NOCASE,
    TestoPrivacyLang1 TEXT COLLATE NOCASE,
    TestoPrivacyLang2 TEXT COLLATE NOCASE,
    TestoPrivacyLang3 TEXT COLLATE NOCASE,
    TestoPrivacyLang4 TEXT COLLATE NOCASE,
    TestoPrivacyLang5 TEXT COLLATE NOCASE,
    TestoVenditaLang1 TEXT COLLATE NOCASE,
    TestoVenditaLang2 TEXT COLLATE NOCASE,
    TestoVenditaLang3 TEXT COLLATE NOCASE,
    TestoVenditaLang4 TEXT COLLATE NOCASE,
    TestoVenditaLang5 TEXT COLLATE NOCASE
);
CREATE INDEX ix_t_Scuole_codiceScuola ON t_Scuole (codiceScuola);

-- Payment transactions of the shop in progress; a row keeps a publication from starting.
CREATE TABLE t_TransazioniInCorso (
    Id       INTEGER PRIMARY KEY AUTOINCREMENT,
    Idscuola INTEGER
);
CREATE INDEX ix_t_TransazioniInCorso_Idscuola ON t_TransazioniInCorso (Idscuola);

-- Courses, kept and updated in place. Idcorso is the school's own course number; ID, given here,
-- is what sessions and course days refer to. The update sends its numbers quoted (' 5').
CREATE TABLE t_corsi (
    ID                      INTEGER PRIMARY KEY AUTOINCREMENT,
    IdScuola                INTEGER,
    CodiceScuola            TEXT COLLATE NOCASE,
    Idcorso                 INTEGER,
    TitoloWebLang1          TEXT COLLATE NOCASE,
    TitoloWebLang2          TEXT COLLATE NOCASE,
    TitoloWebLang3          TEXT COLLATE NOCASE,
    TitoloWebLang4          TEXT COLLATE NOCASE,
    TitoloWebLang5          TEXT COLLATE NOCASE,
    SottoTitoloWebLang1     TEXT COLLATE NOCASE,
    SottoTitoloWebLang2     TEXT COLLATE NOCASE,
    SottoTitoloWebLang3     TEXT COLLATE NOCASE,
    SottoTitoloWebLang4     TEXT COLLATE NOCASE,
    SottoTitoloWebLang5     TEXT COLLATE NOCASE,
    DescrizWebLang1         TEXT COLLATE NOCASE,
    DescrizWebLang2         TEXT COLLATE NOCASE,
    DescrizWebLang3         TEXT COLLATE NOCASE,
    DescrizWebLang4         TEXT COLLATE NOCASE,
    DescrizWebLang5         TEXT COLLATE NOCASE,
    PictureWeb              TEXT COLLATE NOCASE,
    LogoWeb1                TEXT COLLATE NOCASE,
    LogoWeb2                TEXT COLLATE NOCASE,
    Link1                   TEXT COLLATE NOCASE,
    Link2                   TEXT COLLATE NOCASE,
    GiorniCorso             INTEGER,
    GiorniMinCorso          INTEGER,
    MinAnni                 INTEGER,
    MaxAnni                 INTEGER,
    Ordine                  INTEGER,
    TipovenditaWEB          INTEGER,
    ListinoInternet         INTEGER,
    SoloDalPrimoGiorno      INTEGER,
    ConsentiListaAllieviWEB INTEGER,
    TipoSelezioneGiornate   INTEGER,
    IDTipologiaCorsoWEB     INTEGER,
    IDAgenziaWEB1           INTEGER,
    IDAgenziaWEB2           INTEGER,
    IDAgenziaWEB3           INTEGER,
    IDAgenziaWEB4           INTEGER,
    IDAgenziaWEB5           INTEGER,
    SoloAgenzieWeb          INTEGER
);
CREATE INDEX ix_t_corsi_IdScuola_Idcorso ON t_corsi (IdScuola, Idcorso);

-- Course sessions with their price grid for 1 to 40 days: list price, price, amount paid online.
-- IDCorso is t_corsi.ID; IDAgenzia 0 is the school's own row. Pay-per-use sessions leave CoordinateRitrovo out.
CREATE TABLE t_DisponibilitaCorso (
    ID                INTEGER PRIMARY KEY AUTOINCREMENT,
    IDCorso           INTEGER,
    DataDal           TEXT,
    DataAl            TEXT,
    Prz1ggListino     REAL,
    Prz2ggListino     REAL,
    Prz3ggListino     REAL,
    Prz4ggListino     REAL,
    Prz5ggListino     REAL,
    Prz6ggListino     REAL,
    Prz7ggListino     REAL,
    Prz8ggListino     REAL,
    Prz9ggListino     REAL,
    Prz10ggListino    REAL,
    Prz11ggListino    REAL,
    Prz12ggListino    REAL,
    Prz13ggListino    REAL,
    Prz14ggListino    REAL,
    Prz15ggListino    REAL,
    Prz16ggListino    REAL,
    Prz17ggListino    REAL,
    Prz18ggListino    REAL,
    Prz19ggListino    REAL,
    Prz20ggListino    REAL,
    Prz21ggListino    REAL,
    Prz22ggListino    REAL,
    Prz23ggListino    REAL,
    Prz24ggListino    REAL,
    Prz25ggListino    REAL,
    Prz26ggListino    REAL,
    Prz27ggListino    REAL,
    Prz28ggListino    REAL,
    Prz29ggListino    REAL,
    Prz30ggListino    REAL,
    Prz31ggListino    REAL,
    Prz32ggListino    REAL,
    Prz33ggListino    REAL,
    Prz34ggListino    REAL,
    Prz35ggListino    REAL,
    Prz36ggListino    REAL,
    Prz37ggListino    REAL,
    Prz38ggListino    REAL,
    Prz39ggListino    REAL,
    Prz40ggListino    REAL,
    Prz1gg            REAL,
    Prz2gg            REAL,
    Prz3gg            REAL,
    Prz4gg            REAL,
    Prz5gg            REAL,
    Prz6gg            REAL,
    Prz7gg            REAL,
    Prz8gg            REAL,
    Prz9gg            REAL,
    Prz10gg           REAL,
    Prz11gg           REAL,
    Prz12gg           REAL,
    Prz13gg           REAL,
    Prz14gg           REAL,
    Prz15gg           REAL,
    Prz16gg           REAL,
    Prz17gg           REAL,
    Prz18gg           REAL,
    Prz19gg           REAL,
    Prz20gg           REAL,
    Prz21gg           REAL,
    Prz22gg           REAL,
    Prz23gg           REAL,
    Prz24gg           REAL,
    Prz25gg           REAL,
    Prz26gg           REAL,
    Prz27gg           REAL,
    Prz28gg           REAL,
    Prz29gg           REAL,
    Prz30gg           REAL,
    Prz31gg           REAL,
    Prz32gg           REAL,
    Prz33gg           REAL,
    Prz34gg           REAL,
    Prz35gg           REAL,
    Prz36gg           REAL,
    Prz37gg           REAL,
    Prz38gg           REAL,
    Prz39gg           REAL,
    Prz40gg           REAL,
    Prz1ggPag         REAL,
    Prz2ggPag         REAL,
    Prz3ggPag         REAL,
    Prz4ggPag         REAL,
    Prz5ggPag         REAL,
    Prz6ggPag         REAL,
    Prz7ggPag         REAL,
    Prz8ggPag         REAL,
    Prz9ggPag         REAL,
    Prz10ggPag        REAL,
    Prz11ggPag        REAL,
    Prz12ggPag        REAL,
    Prz13ggPag        REAL,
    Prz14ggPag        REAL,
    Prz15ggPag        REAL,
    Prz16ggPag        REAL,
    Prz17ggPag        REAL,
    Prz18ggPag        REAL,
    Prz19ggPag        REAL,
    Prz20ggPag        REAL,
    Prz21ggPag        REAL,
    Prz22ggPag        REAL,
    Prz23ggPag        REAL,
    Prz24ggPag        REAL,
    Prz25ggPag        REAL,
    Prz26ggPag        REAL,
    Prz27ggPag        REAL,
    Prz28ggPag        REAL,
    Prz29ggPag        REAL,
    Prz30ggPag        REAL,
    Prz31ggPag        REAL,
    Prz32ggPag        REAL,
    Prz33ggPag        REAL,
    Prz34ggPag        REAL,
    Prz35ggPag        REAL,
    Prz36ggPag        REAL,
    Prz37ggPag        REAL,
    Prz38ggPag        REAL,
    Prz39ggPag        REAL,
    Prz40ggPag        REAL,
    Ritrovo           TEXT COLLATE NOCASE,
    CoordinateRitrovo TEXT COLLATE NOCASE,
    IDScuola          INTEGER,
    IDAgenzia         INTEGER
);
CREATE INDEX ix_t_DisponibilitaCorso_IDScuola_IDCorso ON t_DisponibilitaCorso (IDScuola, IDCorso);

-- Course days. Dalle and Alle arrive as 'HH.NN' (08.30), which no time type reads, so they are text.
CREATE TABLE t_RigheCorso (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    IDCorso    INTEGER,
    Data       TEXT,
    Dalle      TEXT,
    Alle       TEXT,
    RigaStampa TEXT COLLATE NOCASE,
    IDScuola   INTEGER
);
CREATE INDEX ix_t_RigheCorso_IDScuola_IDCorso ON t_RigheCorso (IDScuola, IDCorso);

-- Pay-per-use course prices by number of days and agency.
CREATE TABLE t_ListinoCorsiPacchetto (
    ID            INTEGER PRIMARY KEY AUTOINCREMENT,
    IDScuola      INTEGER,
    IDCorso       INTEGER,
    IDAgenzia     INTEGER,
    NumGiorni     INTEGER,
    PrezzoListino REAL,
    Prezzo        REAL,
    PrezzoPag     REAL
);
CREATE INDEX ix_t_ListinoCorsiPacchetto_IDScuola_IDCorso ON t_ListinoCorsiPacchetto (IDScuola, IDCorso);

-- Skill levels hidden per course.
CREATE TABLE t_LivelliNascosti (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    IDScuola     INTEGER,
    IDCorso      INTEGER,
    IDLivelloISO INTEGER
);
CREATE INDEX ix_t_LivelliNascosti_IDScuola ON t_LivelliNascosti (IDScuola);

-- Bookable private-lesson periods. The publisher reads back the highest ID of the school
-- right after each insert, and filters offers with Pacchetto = 1 (unquoted), so flags are numbers.
CREATE TABLE t_PeriodiPrivate (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    IdScuola   INTEGER,
    Dal        TEXT,
    Al         TEXT,
    Dalle      TEXT,
    Alle       TEXT,
    Pacchetto  INTEGER,
    Aggiornato INTEGER
);
CREATE INDEX ix_t_PeriodiPrivate_IdScuola ON t_PeriodiPrivate (IdScuola);

-- Private-lesson prices per period, agency (0 = the school's own list) and number of persons.
CREATE TABLE t_ListinoPrivate (
    ID            INTEGER PRIMARY KEY AUTOINCREMENT,
    IdScuola      INTEGER,
    IdPeriodo     INTEGER,
    IdAgenzia     INTEGER,
    PAX           INTEGER,
    PrezzoListino REAL,
    Prezzo        REAL,
    PrezzoPag     REAL
);
CREATE INDEX ix_t_ListinoPrivate_IdScuola ON t_ListinoPrivate (IdScuola);

-- Private-lesson availability of the shop; the publisher only clears the school's rows.
CREATE TABLE t_DisponibilitaPrivate (
    ID       INTEGER PRIMARY KEY AUTOINCREMENT,
    IDScuola INTEGER
);
CREATE INDEX ix_t_DisponibilitaPrivate_IDScuola ON t_DisponibilitaPrivate (IDScuola);

-- Skill levels, cleared by school id.
CREATE TABLE t_Livelli (
    ID              INTEGER PRIMARY KEY AUTOINCREMENT,
    IdScuola        INTEGER,
    CodiceScuola    TEXT COLLATE NOCASE,
    IDLivelloISO    INTEGER,
    Descrizione     TEXT COLLATE NOCASE,
    Ordine          INTEGER,
    Simbolo         INTEGER,
    TitoloWebLang1  TEXT COLLATE NOCASE,
    TitoloWebLang2  TEXT COLLATE NOCASE,
    TitoloWebLang3  TEXT COLLATE NOCASE,
    TitoloWebLang4  TEXT COLLATE NOCASE,
    TitoloWebLang5  TEXT COLLATE NOCASE,
    DescrizWebLang1 TEXT COLLATE NOCASE,
    DescrizWebLang2 TEXT COLLATE NOCASE,
    DescrizWebLang3 TEXT COLLATE NOCASE,
    DescrizWebLang4 TEXT COLLATE NOCASE,
    DescrizWebLang5 TEXT COLLATE NOCASE
);
CREATE INDEX ix_t_Livelli_CodiceScuola ON t_Livelli (CodiceScuola);

-- Shop languages, cleared by the exact school code. IDTarvelo is the slot number 1 to 10.
CREATE TABLE t_lingue (
    ID                INTEGER PRIMARY KEY AUTOINCREMENT,
    CodiceScuola      TEXT COLLATE NOCASE,
    IDTarvelo         INTEGER,
    CodiceISO         TEXT COLLATE NOCASE,
    SoloLinguaCliente INTEGER
);
CREATE INDEX ix_t_lingue_CodiceScuola ON t_lingue (CodiceScuola);

-- Web users of the school.
CREATE TABLE t_UtentiWEB (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    CodiceScuola TEXT COLLATE NOCASE,
    IDScuola     INTEGER,
    NomeUtente   TEXT COLLATE NOCASE,
    Password     TEXT COLLATE NOCASE
);
CREATE INDEX ix_t_UtentiWEB_IDScuola ON t_UtentiWEB (IDScuola);

-- Agencies that sell on the web.
CREATE TABLE t_Agenzie (
    ID            INTEGER PRIMARY KEY AUTOINCREMENT,
    CodiceScuola  TEXT COLLATE NOCASE,
    IDScuola      INTEGER,
    IDAgenzia     INTEGER,
    CodiceAgenzia TEXT COLLATE NOCASE,
    Hotel         TEXT COLLATE NOCASE,
    Sconto        REAL,
    Descrizione   TEXT COLLATE NOCASE
);
CREATE INDEX ix_t_Agenzie_IDScuola ON t_Agenzie (IDScuola);

-- Agency users; IdAgenzia -99 for a user without agency.
CREATE TABLE t_Agenti (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    CodiceScuola TEXT COLLATE NOCASE,
    IdScuola     INTEGER,
    UserId       TEXT COLLATE NOCASE,
    CodiceAgente TEXT COLLATE NOCASE,
    eMail        TEXT COLLATE NOCASE,
    IdAgenzia    INTEGER
);
CREATE INDEX ix_t_Agenti_IdScuola ON t_Agenti (IdScuola);

-- Course types shown by the shop.
CREATE TABLE t_TipologieCorsiWEB (
    ID                  INTEGER PRIMARY KEY AUTOINCREMENT,
    CodiceScuola        TEXT COLLATE NOCASE,
    IDScuola            INTEGER,
    IDTipologiaCorsoWEB INTEGER,
    TitoloWebLang1      TEXT COLLATE NOCASE,
    TitoloWebLang2      TEXT COLLATE NOCASE,
    TitoloWebLang3      TEXT COLLATE NOCASE,
    TitoloWebLang4      TEXT COLLATE NOCASE,
    TitoloWebLang5      TEXT COLLATE NOCASE,
    SottoTitoloWebLang1 TEXT COLLATE NOCASE,
    SottoTitoloWebLang2 TEXT COLLATE NOCASE,
    SottoTitoloWebLang3 TEXT COLLATE NOCASE,
    SottoTitoloWebLang4 TEXT COLLATE NOCASE,
    SottoTitoloWebLang5 TEXT COLLATE NOCASE,
    PictureWEB1         TEXT COLLATE NOCASE,
    Hide                INTEGER,
    Codifica            INTEGER
);
CREATE INDEX ix_t_TipologieCorsiWEB_IDScuola ON t_TipologieCorsiWEB (IDScuola);

-- Specialities; IdSpecialita is the school's own number plus 1. EscludiPersoneAggiunte arrives unquoted.
CREATE TABLE t_Specialita (
    ID                     INTEGER PRIMARY KEY AUTOINCREMENT,
    IdScuola               INTEGER,
    CodiceScuola           TEXT COLLATE NOCASE,
    IdSpecialita           INTEGER,
    DescrSpecialita        TEXT COLLATE NOCASE,
    TitoloWebLang1         TEXT COLLATE NOCASE,
    TitoloWebLang2         TEXT COLLATE NOCASE,
    TitoloWebLang3         TEXT COLLATE NOCASE,
    TitoloWebLang4         TEXT COLLATE NOCASE,
    TitoloWebLang5         TEXT COLLATE NOCASE,
    Ordine                 INTEGER,
    Simbolo                INTEGER,
    Maggiorazione          REAL,
    EscludiPersoneAggiunte INTEGER
);
CREATE INDEX ix_t_Specialita_IdScuola ON t_Specialita (IdScuola);

-- Instructors; Sesso is 'M' or 'F'.
CREATE TABLE t_Maestri (
    ID               INTEGER PRIMARY KEY AUTOINCREMENT,
    IdScuola         INTEGER,
    CodiceScuola     TEXT COLLATE NOCASE,
    IdMaestro        INTEGER,
    TitoloWEB        TEXT COLLATE NOCASE,
    DescrizWEB       TEXT COLLATE NOCASE,
    PictureWEB       TEXT COLLATE NOCASE,
    Site             TEXT COLLATE NOCASE,
    Email            TEXT COLLATE NOCASE,
    Mobile           TEXT COLLATE NOCASE,
    Telefono         TEXT COLLATE NOCASE,
    Sesso            TEXT COLLATE NOCASE,
    Visibile         INTEGER,
    IdSpecialita1    INTEGER,
    IdSpecialita2    INTEGER,
    IdSpecialita3    INTEGER,
    IdSpecialita4    INTEGER,
    IdSpecialita5    INTEGER,
    IdLingua1        INTEGER,
    IdLingua2        INTEGER,
    IdLingua3        INTEGER,
    IdLingua4        INTEGER,
    IdLingua5        INTEGER,
    DescrSpecialita1 TEXT COLLATE NOCASE,
    DescrSpecialita2 TEXT COLLATE NOCASE,
    DescrSpecialita3 TEXT COLLATE NOCASE,
    DescrSpecialita4 TEXT COLLATE NOCASE,
    DescrSpecialita5 TEXT COLLATE NOCASE,
    Lingua1          TEXT COLLATE NOCASE,
    Lingua2          TEXT COLLATE NOCASE,
    Lingua3          TEXT COLLATE NOCASE,
    Lingua4          TEXT COLLATE NOCASE,
    Lingua5          TEXT COLLATE NOCASE
);
CREATE INDEX ix_t_Maestri_IdScuola ON t_Maestri (IdScuola);

-- Types of additional services.
CREATE TABLE t_TipologieServiziAggiuntivi (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    IdScuola     INTEGER,
    CodiceScuola TEXT COLLATE NOCASE,
    IDTipologia  INTEGER,
    TitoloLang1  TEXT COLLATE NOCASE,
    TitoloLang2  TEXT COLLATE NOCASE,
    TitoloLang3  TEXT COLLATE NOCASE,
    TitoloLang4  TEXT COLLATE NOCASE,
    TitoloLang5  TEXT COLLATE NOCASE,
    Ordine       INTEGER
);
CREATE INDEX ix_t_TipologieServiziAggiuntivi_IdScuola ON t_TipologieServiziAggiuntivi (IdScuola);

-- Additional services, one row per seasonal price. Vuzoriduru and PrezzoAlGiorno arrive unquoted;
-- a season that cannot be read as dates gives the zero date 1899-12-30, hence DATE, not DATETIME.
CREATE TABLE t_ServiziAggiuntivi (
    ID                   INTEGER PRIMARY KEY AUTOINCREMENT,
    IdScuola             INTEGER,
    CodiceScuola         TEXT COLLATE NOCASE,
    IdServizioAggiuntivo INTEGER,
    IdTipologiaServizio  INTEGER,
    Vuzoriduru           INTEGER,
    TitoloWebLang1       TEXT COLLATE NOCASE,
    TitoloWebLang2       TEXT COLLATE NOCASE,
    TitoloWebLang3       TEXT COLLATE NOCASE,
    TitoloWebLang4       TEXT COLLATE NOCASE,
    TitoloWebLang5       TEXT COLLATE NOCASE,
    SottoTitoloWebLang1  TEXT COLLATE NOCASE,
    SottoTitoloWebLang2  TEXT COLLATE NOCASE,
    SottoTitoloWebLang3  TEXT COLLATE NOCASE,
    SottoTitoloWebLang4  TEXT COLLATE NOCASE,
    SottoTitoloWebLang5  TEXT COLLATE NOCASE,
    DescrizWebLang1      TEXT COLLATE NOCASE,
    DescrizWebLang2      TEXT COLLATE NOCASE,
    DescrizWebLang3      TEXT COLLATE NOCASE,
    DescrizWebLang4      TEXT COLLATE NOCASE,
    DescrizWebLang5      TEXT COLLATE NOCASE,
    PictureWeb           TEXT COLLATE NOCASE,
    Simbolo              INTEGER,
    PrezzoAlGiorno       INTEGER,
    Prezzo               REAL,
    PrezzoPag            REAL,
    Dal                  TEXT,
    Al                   TEXT
);
CREATE INDEX ix_t_ServiziAggiuntivi_IdScuola ON t_ServiziAggiuntivi (IdScuola);

-- Voucher types; Regalo arrives unquoted.
CREATE TABLE t_TipiBuono (
    ID              INTEGER PRIMARY KEY AUTOINCREMENT,
    IdScuola        INTEGER,
    IDTipoBuono     INTEGER,
    Descrizione     TEXT COLLATE NOCASE,
    Ordine          INTEGER,
    Valore          REAL,
    Regalo          INTEGER,
    Anni            INTEGER,
    Mesi            INTEGER,
    Giorni          INTEGER,
    TitoloWebLang1  TEXT COLLATE NOCASE,
    TitoloWebLang2  TEXT COLLATE NOCASE,
    TitoloWebLang3  TEXT COLLATE NOCASE,
    TitoloWebLang4  TEXT COLLATE NOCASE,
    TitoloWebLang5  TEXT COLLATE NOCASE,
    DescrizWebLang1 TEXT COLLATE NOCASE,
    DescrizWebLang2 TEXT COLLATE NOCASE,
    DescrizWebLang3 TEXT COLLATE NOCASE,
    DescrizWebLang4 TEXT COLLATE NOCASE,
    DescrizWebLang5 TEXT COLLATE NOCASE
);
CREATE INDEX ix_t_TipiBuono_IdScuola ON t_TipiBuono (IdScuola);

-- Additional services offered with a course; IDCorso is the school's own course number.
CREATE TABLE t_CorsiServizi (
    ID                   INTEGER PRIMARY KEY AUTOINCREMENT,
    IDScuola             INTEGER,
    CodiceScuola         TEXT COLLATE NOCASE,
    IDCorso              INTEGER,
    Obbligatorio         INTEGER,
    IdServizioAggiuntivo INTEGER
);
CREATE INDEX ix_t_CorsiServizi_IDScuola ON t_CorsiServizi (IDScuola);
