-- Cloud database of the online shop, SQL Server / Azure SQL form (production). Not run by the tests
-- here; the PostgreSQL form mirrors its types and lengths.
-- The statements spell table names in varying case (t_Corsi, t_corsi, t_righecorso) and send every
-- text as an N'...' literal, which arrives intact whatever the collation: the database needs a
-- case-insensitive collation (a school's code is compared exactly where another school's could match).
-- Dates arrive as 'YYYYMMDD' or 'YYYY-MM-DD', which DATE reads whatever the language setting; the zero
-- date 1899-12-30 can arrive too, which DATETIME would refuse.

-- One row per school. Several rows may share a code (the first one wins), so the code is not unique.
-- InAggiornamento is 1 while the publisher rewrites the school's rows.
CREATE TABLE t_Scuole (
    Id                INT IDENTITY(1,1) PRIMARY KEY,
    codiceScuola      NVARCHAR(50),
    InAggiornamento   SMALLINT NOT NULL DEFAULT 0,
    RagioneSociale    NVARCHAR(255),
    Indirizzo         NVARCHAR(255),
    Citta             NVARCHAR(255),
    CAP               NVARCHAR(255),
    Provincia         NVARCHAR(255),
    PartitaIva        NVARCHAR(255),
    Telefono          NVARCHAR(255),
    Sito              NVARCHAR(MAX),
    TestoPrivacyLang1 NVARCHAR(MAX),
    TestoPrivacyLang2 NVARCHAR(MAX),
    TestoPrivacyLang3 NVARCHAR(MAX),
    TestoPrivacyLang4 NVARCHAR(MAX),
    TestoPrivacyLang5 NVARCHAR(MAX),
    TestoVenditaLang1 NVARCHAR(MAX),
    TestoVenditaLang2 NVARCHAR(MAX),
    TestoVenditaLang3 NVARCHAR(MAX),
    TestoVenditaLang4 NVARCHAR(MAX),
    TestoVenditaLang5 NVARCHAR(MAX)
);
CREATE INDEX ix_t_Scuole_codiceScuola ON t_Scuole (codiceScuola);

-- Payment transactions of the shop in progress; a row keeps a publication from starting.
CREATE TABLE t_TransazioniInCorso (
    Id       INT IDENTITY(1,1) PRIMARY KEY,
    Idscuola INT
);
CREATE INDEX ix_t_TransazioniInCorso_Idscuola ON t_TransazioniInCorso (Idscuola);

-- Courses, kept and updated in place. Idcorso is the school's own course number; ID, given here,
-- is what sessions and course days refer to. The update sends its numbers quoted (' 5').
CREATE TABLE t_corsi (
    ID                      INT IDENTITY(1,1) PRIMARY KEY,
    IdScuola                INT,
    CodiceScuola            NVARCHAR(50),
    Idcorso                 INT,
    TitoloWebLang1          NVARCHAR(255),
    TitoloWebLang2          NVARCHAR(255),
    TitoloWebLang3          NVARCHAR(255),
    TitoloWebLang4          NVARCHAR(255),
    TitoloWebLang5          NVARCHAR(255),
    SottoTitoloWebLang1     NVARCHAR(255),
    SottoTitoloWebLang2     NVARCHAR(255),
    SottoTitoloWebLang3     NVARCHAR(255),
    SottoTitoloWebLang4     NVARCHAR(255),
    SottoTitoloWebLang5     NVARCHAR(255),
    DescrizWebLang1         NVARCHAR(MAX),
    DescrizWebLang2         NVARCHAR(MAX),
    DescrizWebLang3         NVARCHAR(MAX),
    DescrizWebLang4         NVARCHAR(MAX),
    DescrizWebLang5         NVARCHAR(MAX),
    PictureWeb              NVARCHAR(255),
    LogoWeb1                NVARCHAR(255),
    LogoWeb2                NVARCHAR(255),
    Link1                   NVARCHAR(MAX),
    Link2                   NVARCHAR(MAX),
    GiorniCorso             INT,
    GiorniMinCorso          INT,
    MinAnni                 INT,
    MaxAnni                 INT,
    Ordine                  INT,
    TipovenditaWEB          INT,
    ListinoInternet         SMALLINT,
    SoloDalPrimoGiorno      SMALLINT,
    ConsentiListaAllieviWEB SMALLINT,
    TipoSelezioneGiornate   INT,
    IDTipologiaCorsoWEB     INT,
    IDAgenziaWEB1           INT,
    IDAgenziaWEB2           INT,
    IDAgenziaWEB3           INT,
    IDAgenziaWEB4           INT,
    IDAgenziaWEB5           INT,
    SoloAgenzieWeb          SMALLINT
);
CREATE INDEX ix_t_corsi_IdScuola_Idcorso ON t_corsi (IdScuola, Idcorso);

-- Course sessions with their price grid for 1 to 40 days: list price, price, amount paid online.
-- IDCorso is t_corsi.ID; IDAgenzia 0 is the school's own row. Pay-per-use sessions leave CoordinateRitrovo out.
CREATE TABLE t_DisponibilitaCorso (
    ID                INT IDENTITY(1,1) PRIMARY KEY,
    IDCorso           INT,
    DataDal           DATE,
    DataAl            DATE,
    Prz1ggListino     FLOAT,
    Prz2ggListino     FLOAT,
    Prz3ggListino     FLOAT,
    Prz4ggListino     FLOAT,
    Prz5ggListino     FLOAT,
    Prz6ggListino     FLOAT,
    Prz7ggListino     FLOAT,
    Prz8ggListino     FLOAT,
    Prz9ggListino     FLOAT,
    Prz10ggListino    FLOAT,
    Prz11ggListino    FLOAT,
    Prz12ggListino    FLOAT,
    Prz13ggListino    FLOAT,
    Prz14ggListino    FLOAT,
    Prz15ggListino    FLOAT,
    Prz16ggListino    FLOAT,
    Prz17ggListino    FLOAT,
    Prz18ggListino    FLOAT,
    Prz19ggListino    FLOAT,
    Prz20ggListino    FLOAT,
    Prz21ggListino    FLOAT,
    Prz22ggListino    FLOAT,
    Prz23ggListino    FLOAT,
    Prz24ggListino    FLOAT,
    Prz25ggListino    FLOAT,
    Prz26ggListino    FLOAT,
    Prz27ggListino    FLOAT,
    Prz28ggListino    FLOAT,
    Prz29ggListino    FLOAT,
    Prz30ggListino    FLOAT,
    Prz31ggListino    FLOAT,
    Prz32ggListino    FLOAT,
    Prz33ggListino    FLOAT,
    Prz34ggListino    FLOAT,
    Prz35ggListino    FLOAT,
    Prz36ggListino    FLOAT,
    Prz37ggListino    FLOAT,
    Prz38ggListino    FLOAT,
    Prz39ggListino    FLOAT,
    Prz40ggListino    FLOAT,
    Prz1gg            FLOAT,
    Prz2gg            FLOAT,
    Prz3gg            FLOAT,
    Prz4gg            FLOAT,
    Prz5gg            FLOAT,
    Prz6gg            FLOAT,
    Prz7gg            FLOAT,
    Prz8gg            FLOAT,
    Prz9gg            FLOAT,
    Prz10gg           FLOAT,
    Prz11gg           FLOAT,
    Prz12gg           FLOAT,
    Prz13gg           FLOAT,
    Prz14gg           FLOAT,
    Prz15gg           FLOAT,
    Prz16gg           FLOAT,
    Prz17gg           FLOAT,
    Prz18gg           FLOAT,
    Prz19gg           FLOAT,
    Prz20gg           FLOAT,
    Prz21gg           FLOAT,
    Prz22gg           FLOAT,
    Prz23gg           FLOAT,
    Prz24gg           FLOAT,
    Prz25gg           FLOAT,
    Prz26gg           FLOAT,
    Prz27gg           FLOAT,
    Prz28gg           FLOAT,
    Prz29gg           FLOAT,
    Prz30gg           FLOAT,
    Prz31gg           FLOAT,
    Prz32gg           FLOAT,
    Prz33gg           FLOAT,
    Prz34gg           FLOAT,
    Prz35gg           FLOAT,
    Prz36gg           FLOAT,
    Prz37gg           FLOAT,
    Prz38gg           FLOAT,
    Prz39gg           FLOAT,
    Prz40gg           FLOAT,
    Prz1ggPag         FLOAT,
    Prz2ggPag         FLOAT,
    Prz3ggPag         FLOAT,
    Prz4ggPag         FLOAT,
    Prz5ggPag         FLOAT,
    Prz6ggPag         FLOAT,
    Prz7ggPag         FLOAT,
    Prz8ggPag         FLOAT,
    Prz9ggPag         FLOAT,
    Prz10ggPag        FLOAT,
    Prz11ggPag        FLOAT,
    Prz12ggPag        FLOAT,
    Prz13ggPag        FLOAT,
    Prz14ggPag        FLOAT,
    Prz15ggPag        FLOAT,
    Prz16ggPag        FLOAT,
    Prz17ggPag        FLOAT,
    Prz18ggPag        FLOAT,
    Prz19ggPag        FLOAT,
    Prz20ggPag        FLOAT,
    Prz21ggPag        FLOAT,
    Prz22ggPag        FLOAT,
    Prz23ggPag        FLOAT,
    Prz24ggPag        FLOAT,
    Prz25ggPag        FLOAT,
    Prz26ggPag        FLOAT,
    Prz27ggPag        FLOAT,
    Prz28ggPag        FLOAT,
    Prz29ggPag        FLOAT,
    Prz30ggPag        FLOAT,
    Prz31ggPag        FLOAT,
    Prz32ggPag        FLOAT,
    Prz33ggPag        FLOAT,
    Prz34ggPag        FLOAT,
    Prz35ggPag        FLOAT,
    Prz36ggPag        FLOAT,
    Prz37ggPag        FLOAT,
    Prz38ggPag        FLOAT,
    Prz39ggPag        FLOAT,
    Prz40ggPag        FLOAT,
    Ritrovo           NVARCHAR(255),
    CoordinateRitrovo NVARCHAR(MAX),
    IDScuola          INT,
    IDAgenzia         INT
);
CREATE INDEX ix_t_DisponibilitaCorso_IDScuola_IDCorso ON t_DisponibilitaCorso (IDScuola, IDCorso);

-- Course days. Dalle and Alle arrive as 'HH.NN' (08.30), which no time type reads, so they are text.
CREATE TABLE t_RigheCorso (
    ID         INT IDENTITY(1,1) PRIMARY KEY,
    IDCorso    INT,
    Data       DATE,
    Dalle      NVARCHAR(10),
    Alle       NVARCHAR(10),
    RigaStampa NVARCHAR(255),
    IDScuola   INT
);
CREATE INDEX ix_t_RigheCorso_IDScuola_IDCorso ON t_RigheCorso (IDScuola, IDCorso);

-- Pay-per-use course prices by number of days and agency.
CREATE TABLE t_ListinoCorsiPacchetto (
    ID            INT IDENTITY(1,1) PRIMARY KEY,
    IDScuola      INT,
    IDCorso       INT,
    IDAgenzia     INT,
    NumGiorni     INT,
    PrezzoListino FLOAT,
    Prezzo        FLOAT,
    PrezzoPag     FLOAT
);
CREATE INDEX ix_t_ListinoCorsiPacchetto_IDScuola_IDCorso ON t_ListinoCorsiPacchetto (IDScuola, IDCorso);

-- Skill levels hidden per course.
CREATE TABLE t_LivelliNascosti (
    ID           INT IDENTITY(1,1) PRIMARY KEY,
    IDScuola     INT,
    IDCorso      INT,
    IDLivelloISO INT
);
CREATE INDEX ix_t_LivelliNascosti_IDScuola ON t_LivelliNascosti (IDScuola);

-- Bookable private-lesson periods. The publisher reads back the highest ID of the school
-- right after each insert, and filters offers with Pacchetto = 1 (unquoted), so flags are numbers.
CREATE TABLE t_PeriodiPrivate (
    ID         INT IDENTITY(1,1) PRIMARY KEY,
    IdScuola   INT,
    Dal        DATE,
    Al         DATE,
    Dalle      TIME(0),
    Alle       TIME(0),
    Pacchetto  SMALLINT,
    Aggiornato SMALLINT
);
CREATE INDEX ix_t_PeriodiPrivate_IdScuola ON t_PeriodiPrivate (IdScuola);

-- Private-lesson prices per period, agency (0 = the school's own list) and number of persons.
CREATE TABLE t_ListinoPrivate (
    ID            INT IDENTITY(1,1) PRIMARY KEY,
    IdScuola      INT,
    IdPeriodo     INT,
    IdAgenzia     INT,
    PAX           INT,
    PrezzoListino FLOAT,
    Prezzo        FLOAT,
    PrezzoPag     FLOAT
);
CREATE INDEX ix_t_ListinoPrivate_IdScuola ON t_ListinoPrivate (IdScuola);

-- Private-lesson availability of the shop; the publisher only clears the school's rows.
CREATE TABLE t_DisponibilitaPrivate (
    ID       INT IDENTITY(1,1) PRIMARY KEY,
    IDScuola INT
);
CREATE INDEX ix_t_DisponibilitaPrivate_IDScuola ON t_DisponibilitaPrivate (IDScuola);

-- Skill levels, cleared by school id.
CREATE TABLE t_Livelli (
    ID              INT IDENTITY(1,1) PRIMARY KEY,
    IdScuola        INT,
    CodiceScuola    NVARCHAR(50),
    IDLivelloISO    INT,
    Descrizione     NVARCHAR(MAX),
    Ordine          INT,
    Simbolo         INT,
    TitoloWebLang1  NVARCHAR(MAX),
    TitoloWebLang2  NVARCHAR(MAX),
    TitoloWebLang3  NVARCHAR(MAX),
    TitoloWebLang4  NVARCHAR(MAX),
    TitoloWebLang5  NVARCHAR(MAX),
    DescrizWebLang1 NVARCHAR(MAX),
    DescrizWebLang2 NVARCHAR(MAX),
    DescrizWebLang3 NVARCHAR(MAX),
    DescrizWebLang4 NVARCHAR(MAX),
    DescrizWebLang5 NVARCHAR(MAX)
);
CREATE INDEX ix_t_Livelli_CodiceScuola ON t_Livelli (CodiceScuola);

-- Shop languages, cleared by the exact school code. IDTarvelo is the slot number 1 to 10.
CREATE TABLE t_lingue (
    ID                INT IDENTITY(1,1) PRIMARY KEY,
    CodiceScuola      NVARCHAR(50),
    IDTarvelo         INT,
    CodiceISO         NVARCHAR(10),
    SoloLinguaCliente SMALLINT
);
CREATE INDEX ix_t_lingue_CodiceScuola ON t_lingue (CodiceScuola);

-- Web users of the school.
CREATE TABLE t_UtentiWEB (
    ID           INT IDENTITY(1,1) PRIMARY KEY,
    CodiceScuola NVARCHAR(50),
    IDScuola     INT,
    NomeUtente   NVARCHAR(255),
    Password     NVARCHAR(255)
);
CREATE INDEX ix_t_UtentiWEB_IDScuola ON t_UtentiWEB (IDScuola);

-- Agencies that sell on the web.
CREATE TABLE t_Agenzie (
    ID            INT IDENTITY(1,1) PRIMARY KEY,
    CodiceScuola  NVARCHAR(50),
    IDScuola      INT,
    IDAgenzia     INT,
    CodiceAgenzia NVARCHAR(255),
    Hotel         NVARCHAR(255),
    Sconto        FLOAT,
    Descrizione   NVARCHAR(255)
);
CREATE INDEX ix_t_Agenzie_IDScuola ON t_Agenzie (IDScuola);

-- Agency users; IdAgenzia -99 for a user without agency.
CREATE TABLE t_Agenti (
    ID           INT IDENTITY(1,1) PRIMARY KEY,
    CodiceScuola NVARCHAR(50),
    IdScuola     INT,
    UserId       NVARCHAR(255),
    CodiceAgente NVARCHAR(255),
    eMail        NVARCHAR(255),
    IdAgenzia    INT
);
CREATE INDEX ix_t_Agenti_IdScuola ON t_Agenti (IdScuola);

-- Course types shown by the shop.
CREATE TABLE t_TipologieCorsiWEB (
    ID                  INT IDENTITY(1,1) PRIMARY KEY,
    CodiceScuola        NVARCHAR(50),
    IDScuola            INT,
    IDTipologiaCorsoWEB INT,
    TitoloWebLang1      NVARCHAR(510),
    TitoloWebLang2      NVARCHAR(510),
    TitoloWebLang3      NVARCHAR(510),
    TitoloWebLang4      NVARCHAR(510),
    TitoloWebLang5      NVARCHAR(510),
    SottoTitoloWebLang1 NVARCHAR(510),
    SottoTitoloWebLang2 NVARCHAR(510),
    SottoTitoloWebLang3 NVARCHAR(510),
    SottoTitoloWebLang4 NVARCHAR(510),
    SottoTitoloWebLang5 NVARCHAR(510),
    PictureWEB1         NVARCHAR(255),
    Hide                SMALLINT,
    Codifica            INT
);
CREATE INDEX ix_t_TipologieCorsiWEB_IDScuola ON t_TipologieCorsiWEB (IDScuola);

-- Specialities; IdSpecialita is the school's own number plus 1. EscludiPersoneAggiunte arrives unquoted.
CREATE TABLE t_Specialita (
    ID                     INT IDENTITY(1,1) PRIMARY KEY,
    IdScuola               INT,
    CodiceScuola           NVARCHAR(50),
    IdSpecialita           INT,
    DescrSpecialita        NVARCHAR(MAX),
    TitoloWebLang1         NVARCHAR(MAX),
    TitoloWebLang2         NVARCHAR(MAX),
    TitoloWebLang3         NVARCHAR(MAX),
    TitoloWebLang4         NVARCHAR(MAX),
    TitoloWebLang5         NVARCHAR(MAX),
    Ordine                 INT,
    Simbolo                INT,
    Maggiorazione          FLOAT,
    EscludiPersoneAggiunte SMALLINT
);
CREATE INDEX ix_t_Specialita_IdScuola ON t_Specialita (IdScuola);

-- Instructors; Sesso is 'M' or 'F'.
CREATE TABLE t_Maestri (
    ID               INT IDENTITY(1,1) PRIMARY KEY,
    IdScuola         INT,
    CodiceScuola     NVARCHAR(50),
    IdMaestro        INT,
    TitoloWEB        NVARCHAR(MAX),
    DescrizWEB       NVARCHAR(MAX),
    PictureWEB       NVARCHAR(255),
    Site             NVARCHAR(MAX),
    Email            NVARCHAR(255),
    Mobile           NVARCHAR(255),
    Telefono         NVARCHAR(255),
    Sesso            NVARCHAR(10),
    Visibile         SMALLINT,
    IdSpecialita1    INT,
    IdSpecialita2    INT,
    IdSpecialita3    INT,
    IdSpecialita4    INT,
    IdSpecialita5    INT,
    IdLingua1        INT,
    IdLingua2        INT,
    IdLingua3        INT,
    IdLingua4        INT,
    IdLingua5        INT,
    DescrSpecialita1 NVARCHAR(255),
    DescrSpecialita2 NVARCHAR(255),
    DescrSpecialita3 NVARCHAR(255),
    DescrSpecialita4 NVARCHAR(255),
    DescrSpecialita5 NVARCHAR(255),
    Lingua1          NVARCHAR(255),
    Lingua2          NVARCHAR(255),
    Lingua3          NVARCHAR(255),
    Lingua4          NVARCHAR(255),
    Lingua5          NVARCHAR(255)
);
CREATE INDEX ix_t_Maestri_IdScuola ON t_Maestri (IdScuola);

-- Types of additional services.
CREATE TABLE t_TipologieServiziAggiuntivi (
    ID           INT IDENTITY(1,1) PRIMARY KEY,
    IdScuola     INT,
    CodiceScuola NVARCHAR(50),
    IDTipologia  INT,
    TitoloLang1  NVARCHAR(255),
    TitoloLang2  NVARCHAR(255),
    TitoloLang3  NVARCHAR(255),
    TitoloLang4  NVARCHAR(255),
    TitoloLang5  NVARCHAR(255),
    Ordine       INT
);
CREATE INDEX ix_t_TipologieServiziAggiuntivi_IdScuola ON t_TipologieServiziAggiuntivi (IdScuola);

-- Additional services, one row per seasonal price. Vuzoriduru and PrezzoAlGiorno arrive unquoted;
-- a season that cannot be read as dates gives the zero date 1899-12-30, hence DATE, not DATETIME.
CREATE TABLE t_ServiziAggiuntivi (
    ID                   INT IDENTITY(1,1) PRIMARY KEY,
    IdScuola             INT,
    CodiceScuola         NVARCHAR(50),
    IdServizioAggiuntivo INT,
    IdTipologiaServizio  INT,
    Vuzoriduru           SMALLINT,
    TitoloWebLang1       NVARCHAR(255),
    TitoloWebLang2       NVARCHAR(255),
    TitoloWebLang3       NVARCHAR(255),
    TitoloWebLang4       NVARCHAR(255),
    TitoloWebLang5       NVARCHAR(255),
    SottoTitoloWebLang1  NVARCHAR(255),
    SottoTitoloWebLang2  NVARCHAR(255),
    SottoTitoloWebLang3  NVARCHAR(255),
    SottoTitoloWebLang4  NVARCHAR(255),
    SottoTitoloWebLang5  NVARCHAR(255),
    DescrizWebLang1      NVARCHAR(MAX),
    DescrizWebLang2      NVARCHAR(MAX),
    DescrizWebLang3      NVARCHAR(MAX),
    DescrizWebLang4      NVARCHAR(MAX),
    DescrizWebLang5      NVARCHAR(MAX),
    PictureWeb           NVARCHAR(255),
    Simbolo              INT,
    PrezzoAlGiorno       SMALLINT,
    Prezzo               FLOAT,
    PrezzoPag            FLOAT,
    Dal                  DATE,
    Al                   DATE
);
CREATE INDEX ix_t_ServiziAggiuntivi_IdScuola ON t_ServiziAggiuntivi (IdScuola);

-- Voucher types; Regalo arrives unquoted.
CREATE TABLE t_TipiBuono (
    ID              INT IDENTITY(1,1) PRIMARY KEY,
    IdScuola        INT,
    IDTipoBuono     INT,
    Descrizione     NVARCHAR(255),
    Ordine          INT,
    Valore          FLOAT,
    Regalo          SMALLINT,
    Anni            INT,
    Mesi            INT,
    Giorni          INT,
    TitoloWebLang1  NVARCHAR(255),
    TitoloWebLang2  NVARCHAR(255),
    TitoloWebLang3  NVARCHAR(255),
    TitoloWebLang4  NVARCHAR(255),
    TitoloWebLang5  NVARCHAR(255),
    DescrizWebLang1 NVARCHAR(MAX),
    DescrizWebLang2 NVARCHAR(MAX),
    DescrizWebLang3 NVARCHAR(MAX),
    DescrizWebLang4 NVARCHAR(MAX),
    DescrizWebLang5 NVARCHAR(MAX)
);
CREATE INDEX ix_t_TipiBuono_IdScuola ON t_TipiBuono (IdScuola);

-- Additional services offered with a course; IDCorso is the school's own course number.
CREATE TABLE t_CorsiServizi (
    ID                   INT IDENTITY(1,1) PRIMARY KEY,
    IDScuola             INT,
    CodiceScuola         NVARCHAR(50),
    IDCorso              INT,
    Obbligatorio         SMALLINT,
    IdServizioAggiuntivo INT
);
CREATE INDEX ix_t_CorsiServizi_IDScuola ON t_CorsiServizi (IDScuola);
