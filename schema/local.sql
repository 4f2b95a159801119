-- Local database of the ski school, in SQLite: every table and column that
-- TarveloWEB reads or writes, at the current suite schema (the schema upgrade
-- finds VE_FattureTestata.IdRicevuta already there and sends nothing else).
--
-- Storage: dates DATE as 'YYYY-MM-DD'; times of day TIME as 'HH:MM:SS';
-- date and time DATETIME as 'YYYY-MM-DD HH:MM:SS'; Yes/No flags BIT holding
-- -1 (true) or 0 (false); amounts DOUBLE; ids and counts INTEGER; text
-- TEXT COLLATE NOCASE, because the office database compares text without
-- regard to case; a missing value is NULL.
--
-- Flags default to 0 rather than NULL: the queries test them with "= -1" and
-- "<> -1", and a NULL would drop the row from both sides.

-- Sales registers.
CREATE TABLE CO_RegistriVendite (
    IDRegistroVendite INTEGER PRIMARY KEY,
    Descrizione       TEXT COLLATE NOCASE,
    Estero            BIT DEFAULT 0
);

-- School settings, first identity (one row).
-- Web2Collettivi and Web2Private are read as the number their text begins
-- with, so they hold numbers (0 = off) rather than Yes/No values.
CREATE TABLE Master (
    Id                        INTEGER PRIMARY KEY,
    Web2Collettivi            INTEGER DEFAULT 0,
    Web2Private               INTEGER DEFAULT 0,
    URL_TvWeb2                TEXT COLLATE NOCASE,
    UserID_TvWeb2             TEXT COLLATE NOCASE,
    Password_TvWeb2           TEXT COLLATE NOCASE,
    Porta_TvWeb2              INTEGER,
    Web2MinScrittura          INTEGER,
    Web2MinLettura            INTEGER,
    CodiceScuolaWEB           TEXT COLLATE NOCASE,
    ListinoCorsixStagionalita BIT DEFAULT 0,
    InizioStagione            DATE,
    FineStagione              DATE,
    ArrotondamentoVIP         INTEGER,
    NomeScuola                TEXT COLLATE NOCASE,
    RagioneSociale            TEXT COLLATE NOCASE,
    Indirizzo                 TEXT COLLATE NOCASE,
    Citta                     TEXT COLLATE NOCASE,
    CAP                       TEXT COLLATE NOCASE,
    Provincia                 TEXT COLLATE NOCASE,
    PIVA                      TEXT COLLATE NOCASE,
    TelefonoScuola            TEXT COLLATE NOCASE,
    SitoInternetScuola        TEXT COLLATE NOCASE,
    SMTPServer                TEXT COLLATE NOCASE,
    SMTPAutentication         BIT DEFAULT 0,
    SMTPPort                  INTEGER,
    POP3Server                TEXT COLLATE NOCASE,
    SMTPSSL                   BIT DEFAULT 0,
    SMTPTLS                   BIT DEFAULT 0,
    UserNameServer            TEXT COLLATE NOCASE,
    PasswordServer            TEXT COLLATE NOCASE,
    IndirizzoEMail            TEXT COLLATE NOCASE,
    PrioritaEMail             INTEGER,
    NotificaEMail             INTEGER,
    TipologiaEMail            INTEGER,
    FileLogo                  TEXT COLLATE NOCASE,
    Firma                     TEXT COLLATE NOCASE,
    TestoPrivacy              TEXT COLLATE NOCASE,
    UtenteEmail               BIT DEFAULT 0,
    NomeScuolaEmail           BIT DEFAULT 0
);

-- Further school settings: private-lesson deposit, currency, invoices (one row).
CREATE TABLE Master2 (
    Id                      INTEGER PRIMARY KEY,
    TipoPagamentoWebPrivate INTEGER,
    TipoAccontoPrivate      INTEGER,
    PercAccontoPrivate      DOUBLE,
    ValoreAccontoPrivate    DOUBLE,
    VariazioneListiniPriv   BIT DEFAULT 0,
    JollyN1                 INTEGER DEFAULT 0,
    FileIntestazioneFatt    TEXT COLLATE NOCASE,
    FilePiePaginaFatt       TEXT COLLATE NOCASE,
    ValutaEuro              INTEGER,
    CambioValutaEuro        DOUBLE,
    PDC                     BIT DEFAULT 0,
    ObbligatorioCAP         BIT DEFAULT 0,
    ObbligatorioProv        BIT DEFAULT 0
);

-- Tax and e-invoicing settings (one row).
CREATE TABLE Master3 (
    Id                      INTEGER PRIMARY KEY,
    CodiceFiscale           TEXT COLLATE NOCASE,
    euiban                  TEXT COLLATE NOCASE,
    telefono                TEXT COLLATE NOCASE,
    email                   TEXT COLLATE NOCASE,
    PathFE                  TEXT COLLATE NOCASE,
    SiglaREA                TEXT COLLATE NOCASE,
    numeroREA               TEXT COLLATE NOCASE,
    CapitaleSociale         DOUBLE,
    SocioUnico              BIT DEFAULT 0,
    InLiquidazione          BIT DEFAULT 0,
    RegimeFiscale           INTEGER,
    Intermediario           BIT DEFAULT 0,
    CodiceIDintermediario   TEXT COLLATE NOCASE,
    emailIntermediario      TEXT COLLATE NOCASE,
    telefonointermediario   TEXT COLLATE NOCASE,
    SiglaTrasmissione       TEXT COLLATE NOCASE,
    ProgressivoTrasmissione INTEGER,
    PECSDI                  BIT DEFAULT 0,
    IndirizzoPECSDI         TEXT COLLATE NOCASE,
    AllegatoPDFSDI          BIT DEFAULT 0,
    NrCopieFattura          INTEGER,
    IDAliquotaSpeseIncasso  INTEGER,
    IDAliquotaSpeseBolli    INTEGER,
    PrezziIVAEsclusa        BIT DEFAULT 0,
    FatturaPersonalizzata   BIT DEFAULT 0,
    Annolabel               INTEGER,
    PercRitenuta            DOUBLE,
    TipoPagamentoRitenuta   INTEGER,
    Importobollo            DOUBLE,
    LimiteOpEsenti          DOUBLE,
    ModalitaBollo           INTEGER,
    BolloSuF24              BIT DEFAULT 0,
    BolloCaricocliente      BIT DEFAULT 0
);

-- Tax settings of the second identity; same columns as Master3.
CREATE TABLE Master3SC (
    Id                      INTEGER PRIMARY KEY,
    CodiceFiscale           TEXT COLLATE NOCASE,
    euiban                  TEXT COLLATE NOCASE,
    telefono                TEXT COLLATE NOCASE,
    email                   TEXT COLLATE NOCASE,
    PathFE                  TEXT COLLATE NOCASE,
    SiglaREA                TEXT COLLATE NOCASE,
    numeroREA               TEXT COLLATE NOCASE,
    CapitaleSociale         DOUBLE,
    SocioUnico              BIT DEFAULT 0,
    InLiquidazione          BIT DEFAULT 0,
    RegimeFiscale           INTEGER,
    Intermediario           BIT DEFAULT 0,
    CodiceIDintermediario   TEXT COLLATE NOCASE,
    emailIntermediario      TEXT COLLATE NOCASE,
    telefonointermediario   TEXT COLLATE NOCASE,
    SiglaTrasmissione       TEXT COLLATE NOCASE,
    ProgressivoTrasmissione INTEGER,
    PECSDI                  BIT DEFAULT 0,
    IndirizzoPECSDI         TEXT COLLATE NOCASE,
    AllegatoPDFSDI          BIT DEFAULT 0,
    NrCopieFattura          INTEGER,
    IDAliquotaSpeseIncasso  INTEGER,
    IDAliquotaSpeseBolli    INTEGER,
    PrezziIVAEsclusa        BIT DEFAULT 0,
    FatturaPersonalizzata   BIT DEFAULT 0,
    Annolabel               INTEGER,
    PercRitenuta            DOUBLE,
    TipoPagamentoRitenuta   INTEGER,
    Importobollo            DOUBLE,
    LimiteOpEsenti          DOUBLE,
    ModalitaBollo           INTEGER,
    BolloSuF24              BIT DEFAULT 0,
    BolloCaricocliente      BIT DEFAULT 0
);

-- Shop texts, web services and options (one row).
CREATE TABLE Master4 (
    Id                             INTEGER PRIMARY KEY,
    FileAllegato2                  TEXT COLLATE NOCASE,
    EMailInCopia                   TEXT COLLATE NOCASE,
    emailFatturazioneWEB           BIT DEFAULT 0,
    codiceScuolaAlt                TEXT COLLATE NOCASE,
    TestoPrivacyLang1              TEXT COLLATE NOCASE,
    TestoPrivacyLang2              TEXT COLLATE NOCASE,
    TestoPrivacyLang3              TEXT COLLATE NOCASE,
    TestoPrivacyLang4              TEXT COLLATE NOCASE,
    TestoPrivacyLang5              TEXT COLLATE NOCASE,
    TestoVenditaLang1              TEXT COLLATE NOCASE,
    TestoVenditaLang2              TEXT COLLATE NOCASE,
    TestoVenditaLang3              TEXT COLLATE NOCASE,
    TestoVenditaLang4              TEXT COLLATE NOCASE,
    TestoVenditaLang5              TEXT COLLATE NOCASE,
    CancellazioneAutomaticaOpzioni BIT DEFAULT 0,
    TipoScadenzaOpzione            INTEGER DEFAULT 0,
    GiorniScadenzaOpzione          INTEGER DEFAULT 0,
    OreScadenzaOpzione             INTEGER DEFAULT 0,
    ShopPacchetti                  BIT DEFAULT 0,
    RichiediPrivacy2               BIT DEFAULT 0,
    RichiediPrivacy3               BIT DEFAULT 0,
    TitoloPrivacy2Lang1            TEXT COLLATE NOCASE,
    TitoloPrivacy2Lang2            TEXT COLLATE NOCASE,
    TitoloPrivacy2Lang3            TEXT COLLATE NOCASE,
    TitoloPrivacy2Lang4            TEXT COLLATE NOCASE,
    TitoloPrivacy2Lang5            TEXT COLLATE NOCASE,
    TestoPrivacy2Lang1             TEXT COLLATE NOCASE,
    TestoPrivacy2Lang2             TEXT COLLATE NOCASE,
    TestoPrivacy2Lang3             TEXT COLLATE NOCASE,
    TestoPrivacy2Lang4             TEXT COLLATE NOCASE,
    TestoPrivacy2Lang5             TEXT COLLATE NOCASE,
    TitoloPrivacy3Lang1            TEXT COLLATE NOCASE,
    TitoloPrivacy3Lang2            TEXT COLLATE NOCASE,
    TitoloPrivacy3Lang3            TEXT COLLATE NOCASE,
    TitoloPrivacy3Lang4            TEXT COLLATE NOCASE,
    TitoloPrivacy3Lang5            TEXT COLLATE NOCASE,
    TestoPrivacy3Lang1             TEXT COLLATE NOCASE,
    TestoPrivacy3Lang2             TEXT COLLATE NOCASE,
    TestoPrivacy3Lang3             TEXT COLLATE NOCASE,
    TestoPrivacy3Lang4             TEXT COLLATE NOCASE,
    TestoPrivacy3Lang5             TEXT COLLATE NOCASE,
    RichiestaSaldoAutomatica       BIT DEFAULT 0,
    SaldiInCorso                   BIT DEFAULT 0,
    DataSaldiInCorso               DATE,
    TipoDocumentoIva               INTEGER DEFAULT 0,
    TipoConfigurazioneRT           INTEGER DEFAULT 0,
    ServizioWEBFatture             BIT DEFAULT 0,
    ServizioWEBRT                  BIT DEFAULT 0,
    IDCassaWEB                     INTEGER DEFAULT 0,
    ServizioWEBCAPARRE             BIT DEFAULT 0,
    ChiediStampafatturaSegreteria  BIT DEFAULT 0,
    emailFatturazioneSegreteria    BIT DEFAULT 0,
    CreaFileXmlSegreteria          BIT DEFAULT 0,
    CreaFileXmlWEB                 BIT DEFAULT 0
);

-- Shop texts of the second identity; same columns as Master4.
CREATE TABLE Master4SC (
    Id                             INTEGER PRIMARY KEY,
    FileAllegato2                  TEXT COLLATE NOCASE,
    EMailInCopia                   TEXT COLLATE NOCASE,
    emailFatturazioneWEB           BIT DEFAULT 0,
    codiceScuolaAlt                TEXT COLLATE NOCASE,
    TestoPrivacyLang1              TEXT COLLATE NOCASE,
    TestoPrivacyLang2              TEXT COLLATE NOCASE,
    TestoPrivacyLang3              TEXT COLLATE NOCASE,
    TestoPrivacyLang4              TEXT COLLATE NOCASE,
    TestoPrivacyLang5              TEXT COLLATE NOCASE,
    TestoVenditaLang1              TEXT COLLATE NOCASE,
    TestoVenditaLang2              TEXT COLLATE NOCASE,
    TestoVenditaLang3              TEXT COLLATE NOCASE,
    TestoVenditaLang4              TEXT COLLATE NOCASE,
    TestoVenditaLang5              TEXT COLLATE NOCASE,
    CancellazioneAutomaticaOpzioni BIT DEFAULT 0,
    TipoScadenzaOpzione            INTEGER DEFAULT 0,
    GiorniScadenzaOpzione          INTEGER DEFAULT 0,
    OreScadenzaOpzione             INTEGER DEFAULT 0,
    ShopPacchetti                  BIT DEFAULT 0,
    RichiediPrivacy2               BIT DEFAULT 0,
    RichiediPrivacy3               BIT DEFAULT 0,
    TitoloPrivacy2Lang1            TEXT COLLATE NOCASE,
    TitoloPrivacy2Lang2            TEXT COLLATE NOCASE,
    TitoloPrivacy2Lang3            TEXT COLLATE NOCASE,
    TitoloPrivacy2Lang4            TEXT COLLATE NOCASE,
    TitoloPrivacy2Lang5            TEXT COLLATE NOCASE,
    TestoPrivacy2Lang1             TEXT COLLATE NOCASE,
    TestoPrivacy2Lang2             TEXT COLLATE NOCASE,
    TestoPrivacy2Lang3             TEXT COLLATE NOCASE,
    TestoPrivacy2Lang4             TEXT COLLATE NOCASE,
    TestoPrivacy2Lang5             TEXT COLLATE NOCASE,
    TitoloPrivacy3Lang1            TEXT COLLATE NOCASE,
    TitoloPrivacy3Lang2            TEXT COLLATE NOCASE,
    TitoloPrivacy3Lang3            TEXT COLLATE NOCASE,
    TitoloPrivacy3Lang4            TEXT COLLATE NOCASE,
    TitoloPrivacy3Lang5            TEXT COLLATE NOCASE,
    TestoPrivacy3Lang1             TEXT COLLATE NOCASE,
    TestoPrivacy3Lang2             TEXT COLLATE NOCASE,
    TestoPrivacy3Lang3             TEXT COLLATE NOCASE,
    TestoPrivacy3Lang4             TEXT COLLATE NOCASE,
    TestoPrivacy3Lang5             TEXT COLLATE NOCASE,
    RichiestaSaldoAutomatica       BIT DEFAULT 0,
    SaldiInCorso                   BIT DEFAULT 0,
    DataSaldiInCorso               DATE,
    TipoDocumentoIva               INTEGER DEFAULT 0,
    TipoConfigurazioneRT           INTEGER DEFAULT 0,
    ServizioWEBFatture             BIT DEFAULT 0,
    ServizioWEBRT                  BIT DEFAULT 0,
    IDCassaWEB                     INTEGER DEFAULT 0,
    ServizioWEBCAPARRE             BIT DEFAULT 0,
    ChiediStampafatturaSegreteria  BIT DEFAULT 0,
    emailFatturazioneSegreteria    BIT DEFAULT 0,
    CreaFileXmlSegreteria          BIT DEFAULT 0,
    CreaFileXmlWEB                 BIT DEFAULT 0
);

-- School settings of the second (ski-club) identity; same columns as Master.
CREATE TABLE MasterSC (
    Id                        INTEGER PRIMARY KEY,
    Web2Collettivi            INTEGER DEFAULT 0,
    Web2Private               INTEGER DEFAULT 0,
    URL_TvWeb2                TEXT COLLATE NOCASE,
    UserID_TvWeb2             TEXT COLLATE NOCASE,
    Password_TvWeb2           TEXT COLLATE NOCASE,
    Porta_TvWeb2              INTEGER,
    Web2MinScrittura          INTEGER,
    Web2MinLettura            INTEGER,
    CodiceScuolaWEB           TEXT COLLATE NOCASE,
    ListinoCorsixStagionalita BIT DEFAULT 0,
    InizioStagione            DATE,
    FineStagione              DATE,
    ArrotondamentoVIP         INTEGER,
    NomeScuola                TEXT COLLATE NOCASE,
    RagioneSociale            TEXT COLLATE NOCASE,
    Indirizzo                 TEXT COLLATE NOCASE,
    Citta                     TEXT COLLATE NOCASE,
    CAP                       TEXT COLLATE NOCASE,
    Provincia                 TEXT COLLATE NOCASE,
    PIVA                      TEXT COLLATE NOCASE,
    TelefonoScuola            TEXT COLLATE NOCASE,
    SitoInternetScuola        TEXT COLLATE NOCASE,
    SMTPServer                TEXT COLLATE NOCASE,
    SMTPAutentication         BIT DEFAULT 0,
    SMTPPort                  INTEGER,
    POP3Server                TEXT COLLATE NOCASE,
    SMTPSSL                   BIT DEFAULT 0,
    SMTPTLS                   BIT DEFAULT 0,
    UserNameServer            TEXT COLLATE NOCASE,
    PasswordServer            TEXT COLLATE NOCASE,
    IndirizzoEMail            TEXT COLLATE NOCASE,
    PrioritaEMail             INTEGER,
    NotificaEMail             INTEGER,
    TipologiaEMail            INTEGER,
    FileLogo                  TEXT COLLATE NOCASE,
    Firma                     TEXT COLLATE NOCASE,
    TestoPrivacy              TEXT COLLATE NOCASE,
    UtenteEmail               BIT DEFAULT 0,
    NomeScuolaEmail           BIT DEFAULT 0
);

-- Day counts that course prices are given for.
CREATE TABLE SC_Giorni (
    IdGiorno    INTEGER PRIMARY KEY,
    Giorni      INTEGER,
    abbonamento BIT DEFAULT 0
);

-- Course prices. Idstagionalita 0 holds in every season, -99 marks the lists
-- of temporary courses (IdTipoDiCorso is then the course id). IdAgenzia -1 is
-- the general list of ordinary courses, 0 or NULL that of temporary courses.
CREATE TABLE SC_Listino (
    IdListino      INTEGER PRIMARY KEY,
    IdGiorno       INTEGER,
    Idstagionalita INTEGER,
    IdTipoDiCorso  INTEGER,
    IdAgenzia      INTEGER,
    Prezzo         DOUBLE
);

-- Agencies. WEB and VIP mark the agencies that stand for web sales and for
-- VIP customers; Sconto and Sconto2 are discount percentages on group courses
-- and on private lessons (0 = none: the agency has its own price list).
CREATE TABLE t_Agenzie (
    IDAgenzia     INTEGER PRIMARY KEY,
    Descrizione   TEXT COLLATE NOCASE,
    CodiceAgenzia TEXT COLLATE NOCASE,
    Indirizzo     TEXT COLLATE NOCASE,
    Citta         TEXT COLLATE NOCASE,
    CAP           TEXT COLLATE NOCASE,
    Provincia     TEXT COLLATE NOCASE,
    PIVA          TEXT COLLATE NOCASE,
    eMail         TEXT COLLATE NOCASE,
    Sconto        DOUBLE,
    Sconto2       DOUBLE,
    AbilitatoWEB  BIT DEFAULT 0,
    VezaVU        BIT DEFAULT 0,
    WEB           BIT DEFAULT 0,
    VIP           BIT DEFAULT 0,
    zero          BIT DEFAULT 0,
    Hotel         BIT DEFAULT 0
);

-- Shop baskets.
CREATE TABLE t_Basket (
    IDBasket                 INTEGER PRIMARY KEY,
    IDCliente                INTEGER,
    DataRegistrazione        DATE,
    RichiestaSaldoAutomatica BIT DEFAULT 0,
    CancellazioneAutomatica  BIT DEFAULT 0,
    DataScadenza             DATE,
    OraScadenza              TIME
);

-- Sales slips; the agency totals add up TotImporto and TotOre.
CREATE TABLE t_Cartellini (
    IdCartellino            INTEGER PRIMARY KEY,
    IdAgenzia               INTEGER,
    DataRegistrazione       DATE,
    tipo                    INTEGER,
    TotImporto              DOUBLE,
    TotOre                  DOUBLE,
    CancellazioneAutomatica BIT DEFAULT 0,
    OraScadenza             TIME,
    Giroconto               BIT DEFAULT 0,
    IdRicevuta              INTEGER DEFAULT 0,
    ComeCaparra             BIT DEFAULT 0
);

-- Cash registers.
CREATE TABLE t_Casse (
    IDCassa          INTEGER PRIMARY KEY,
    Descrizione      TEXT COLLATE NOCASE,
    Matricola        TEXT COLLATE NOCASE,
    IndirizzoRete    TEXT COLLATE NOCASE,
    Tipo             INTEGER DEFAULT 0,
    Esterna          BIT DEFAULT 0,
    NrRepartoEsterno INTEGER DEFAULT 0
);

-- Last id handed out per table.
CREATE TABLE t_Contatori_Tabelle (
    Tabella   TEXT COLLATE NOCASE PRIMARY KEY NOT NULL,
    Contatore INTEGER
);

-- Courses. Codice 1 marks a temporary course priced from its own list;
-- Zirevir marks the courses of the second (ski-club) identity.
CREATE TABLE t_Corsi (
    IdCorso                  INTEGER PRIMARY KEY,
    IDTipoDiCorso            INTEGER,
    Codice                   INTEGER,
    Descrizione              TEXT COLLATE NOCASE,
    NrGiorni                 INTEGER,
    GiorniMin                INTEGER,
    GiorniSessione           INTEGER,
    Numpers                  INTEGER,
    Penale                   DOUBLE,
    Ordine                   INTEGER,
    Attivo                   BIT DEFAULT 0,
    AttivoSuWeb              BIT DEFAULT 0,
    Zirevir                  BIT DEFAULT 0,
    TitoloWebLang1           TEXT COLLATE NOCASE,
    TitoloWebLang2           TEXT COLLATE NOCASE,
    TitoloWebLang3           TEXT COLLATE NOCASE,
    TitoloWebLang4           TEXT COLLATE NOCASE,
    TitoloWebLang5           TEXT COLLATE NOCASE,
    SottoTitoloWebLang1      TEXT COLLATE NOCASE,
    SottoTitoloWebLang2      TEXT COLLATE NOCASE,
    SottoTitoloWebLang3      TEXT COLLATE NOCASE,
    SottoTitoloWebLang4      TEXT COLLATE NOCASE,
    SottoTitoloWebLang5      TEXT COLLATE NOCASE,
    DescrizWebLang1          TEXT COLLATE NOCASE,
    DescrizWebLang2          TEXT COLLATE NOCASE,
    DescrizWebLang3          TEXT COLLATE NOCASE,
    DescrizWebLang4          TEXT COLLATE NOCASE,
    DescrizWebLang5          TEXT COLLATE NOCASE,
    PictureWeb1              TEXT COLLATE NOCASE,
    LogoWeb1                 TEXT COLLATE NOCASE,
    LogoWeb2                 TEXT COLLATE NOCASE,
    Link1                    TEXT COLLATE NOCASE,
    Link2                    TEXT COLLATE NOCASE,
    TipoPagamentoWeb         INTEGER,
    TipoAcconto              INTEGER,
    PercAcconto              DOUBLE,
    ValoreAcconto            DOUBLE,
    ListinoInternet          BIT DEFAULT 0,
    Settimanale              BIT DEFAULT 0,
    TipoVenditaWEB           INTEGER,
    SoloDalPrimoGiornoWEB    BIT DEFAULT 0,
    SoloPrimiGiorni          BIT DEFAULT 0,
    ContinuativoWEB          BIT DEFAULT 0,
    minAnni                  INTEGER,
    MaxAnni                  INTEGER,
    ConsentiListaAllieviWEB  BIT DEFAULT 0,
    TipoSelezioneGiornateWEB INTEGER,
    IDTipologiaCorsoWEB      INTEGER,
    IDAgenziaWEB1            INTEGER,
    IDAgenziaWEB2            INTEGER,
    IDAgenziaWEB3            INTEGER,
    IDAgenziaWEB4            INTEGER,
    IDAgenziaWEB5            INTEGER,
    SoloAgenzieWEB           BIT DEFAULT 0,
    SplitInizio              INTEGER,
    SplitFine                INTEGER,
    MinOreCollettive         INTEGER
);

-- Time bands offered for private lessons on the web.
CREATE TABLE t_FasceWeb (
    IDFascia INTEGER PRIMARY KEY,
    Dalle    TIME,
    Alle     TIME
);

-- Shop languages: one row, ten slots holding language numbers.
CREATE TABLE t_LingueWeb (
    IDLinguaWeb         INTEGER PRIMARY KEY,
    Lingua1             INTEGER DEFAULT 0,
    Lingua2             INTEGER DEFAULT 0,
    Lingua3             INTEGER DEFAULT 0,
    Lingua4             INTEGER DEFAULT 0,
    Lingua5             INTEGER DEFAULT 0,
    Lingua6             INTEGER DEFAULT 0,
    Lingua7             INTEGER DEFAULT 0,
    Lingua8             INTEGER DEFAULT 0,
    Lingua9             INTEGER DEFAULT 0,
    Lingua10            INTEGER DEFAULT 0,
    SoloLinguaCliente1  BIT DEFAULT 0,
    SoloLinguaCliente2  BIT DEFAULT 0,
    SoloLinguaCliente3  BIT DEFAULT 0,
    SoloLinguaCliente4  BIT DEFAULT 0,
    SoloLinguaCliente5  BIT DEFAULT 0,
    SoloLinguaCliente6  BIT DEFAULT 0,
    SoloLinguaCliente7  BIT DEFAULT 0,
    SoloLinguaCliente8  BIT DEFAULT 0,
    SoloLinguaCliente9  BIT DEFAULT 0,
    SoloLinguaCliente10 BIT DEFAULT 0
);

-- Private-lesson prices per season, agency (0 = the school's own list), time
-- band and number of persons.
CREATE TABLE t_Listino (
    IDListino      INTEGER PRIMARY KEY,
    Idstagionalita INTEGER,
    IdAgenzia      INTEGER,
    FasciaOraria   INTEGER,
    livelloOre     INTEGER,
    NumeroPersone  INTEGER,
    Prezzo         DOUBLE
);

-- Private-lesson special offers.
CREATE TABLE t_ListinoOfferte (
    IDOfferta      INTEGER PRIMARY KEY,
    IDStagionalita INTEGER,
    IDAgenzia      INTEGER,
    Dalle          TIME,
    Alle           TIME,
    NP             INTEGER,
    Prezzo         DOUBLE,
    Internet       BIT DEFAULT 0
);

-- Packages (additional services) and their prices.
CREATE TABLE t_ListinoPacchetti (
    IdPacchetto           INTEGER PRIMARY KEY,
    IdTipoPacchetto       INTEGER,
    Attivo                BIT DEFAULT 0,
    AttivoSuWeb           BIT DEFAULT 0,
    vuzoriduru            BIT DEFAULT 0,
    TitoloWebLang1        TEXT COLLATE NOCASE,
    TitoloWebLang2        TEXT COLLATE NOCASE,
    TitoloWebLang3        TEXT COLLATE NOCASE,
    TitoloWebLang4        TEXT COLLATE NOCASE,
    TitoloWebLang5        TEXT COLLATE NOCASE,
    SottoTitoloWebLang1   TEXT COLLATE NOCASE,
    SottoTitoloWebLang2   TEXT COLLATE NOCASE,
    SottoTitoloWebLang3   TEXT COLLATE NOCASE,
    SottoTitoloWebLang4   TEXT COLLATE NOCASE,
    SottoTitoloWebLang5   TEXT COLLATE NOCASE,
    DescrizWebLang1       TEXT COLLATE NOCASE,
    DescrizWebLang2       TEXT COLLATE NOCASE,
    DescrizWebLang3       TEXT COLLATE NOCASE,
    DescrizWebLang4       TEXT COLLATE NOCASE,
    DescrizWebLang5       TEXT COLLATE NOCASE,
    PictureWEB1           TEXT COLLATE NOCASE,
    simbolo               INTEGER,
    PrezzoPacchetto       DOUBLE,
    PrezzoGiornoPacchetto DOUBLE,
    Algiorno              BIT DEFAULT 0,
    perstagionalita       BIT DEFAULT 0,
    TipoPagamentoWeb      INTEGER,
    tipoacconto           INTEGER,
    PercAcconto           DOUBLE,
    ValoreAcconto         DOUBLE,
    IDPulsantiera         INTEGER DEFAULT 0,
    PulsantieraBackColor  INTEGER DEFAULT 0,
    PulsantieraForeColor  INTEGER DEFAULT 0,
    IDUm                  INTEGER DEFAULT 0,
    IDstagionalita1       INTEGER DEFAULT 0,
    IDstagionalita2       INTEGER DEFAULT 0,
    IDstagionalita3       INTEGER DEFAULT 0,
    IDstagionalita4       INTEGER DEFAULT 0,
    IDstagionalita5       INTEGER DEFAULT 0,
    IDstagionalita6       INTEGER DEFAULT 0,
    IDstagionalita7       INTEGER DEFAULT 0,
    IDstagionalita8       INTEGER DEFAULT 0,
    IDstagionalita9       INTEGER DEFAULT 0,
    IDstagionalita10      INTEGER DEFAULT 0,
    PrezzoStag1           DOUBLE DEFAULT 0,
    PrezzoStag2           DOUBLE DEFAULT 0,
    PrezzoStag3           DOUBLE DEFAULT 0,
    PrezzoStag4           DOUBLE DEFAULT 0,
    PrezzoStag5           DOUBLE DEFAULT 0,
    PrezzoStag6           DOUBLE DEFAULT 0,
    PrezzoStag7           DOUBLE DEFAULT 0,
    PrezzoStag8           DOUBLE DEFAULT 0,
    PrezzoStag9           DOUBLE DEFAULT 0,
    PrezzoStag10          DOUBLE DEFAULT 0
);

-- Seasonal prices of packages.
CREATE TABLE t_listinoStagPacchetti (
    IDListinoStag INTEGER PRIMARY KEY,
    IDArticolo    INTEGER,
    Dal           DATE,
    Al            DATE,
    Prezzo        DOUBLE
);

-- Skill levels.
CREATE TABLE t_LivelliISO (
    IDLivelloISO    INTEGER PRIMARY KEY,
    Descrizione     TEXT COLLATE NOCASE,
    Ordine          INTEGER,
    simbolo         INTEGER,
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

-- Skill levels hidden per course in the shop.
CREATE TABLE t_LivelliNascosti (
    IDLivelloNascosto INTEGER PRIMARY KEY,
    IdCorso           INTEGER,
    IDLivelloISO      INTEGER
);

-- Instructors.
CREATE TABLE t_Maestri (
    IDMaestro           INTEGER PRIMARY KEY,
    Sospeso             BIT DEFAULT 0,
    WEB                 BIT DEFAULT 0,
    DispWEB             BIT DEFAULT 0,
    NominativoWEB       TEXT COLLATE NOCASE,
    NoteWEB             TEXT COLLATE NOCASE,
    PictureWeb          TEXT COLLATE NOCASE,
    Site                TEXT COLLATE NOCASE,
    eMail               TEXT COLLATE NOCASE,
    Cellulare           TEXT COLLATE NOCASE,
    TelefonoAlternativo TEXT COLLATE NOCASE,
    Sesso               INTEGER,
    Idspecialita1       INTEGER,
    Idspecialita2       INTEGER,
    Idspecialita3       INTEGER,
    Idspecialita4       INTEGER,
    Idspecialita5       INTEGER,
    Idlingua_1          INTEGER,
    Idlingua_2          INTEGER,
    Idlingua_3          INTEGER,
    Idlingua_4          INTEGER,
    Idlingua_5          INTEGER
);

-- Instructors assigned to course days. No Data, Dalle or Alle here: the
-- occupation query joins this table to t_RigheCorso and names them unqualified.
CREATE TABLE t_MaestriAiCorsi (
    IDMaestroAiCorso INTEGER PRIMARY KEY,
    IDRigaCorso      INTEGER,
    IDMaestro        INTEGER
);

-- Countries.
CREATE TABLE t_Nazioni (
    IDNazione           INTEGER PRIMARY KEY,
    Descrizione         TEXT COLLATE NOCASE,
    Prefisso            TEXT COLLATE NOCASE,
    DescrizionePrefisso TEXT COLLATE NOCASE,
    IDFlag              INTEGER DEFAULT 0
);

-- Special instructor occupations.
CREATE TABLE t_OccupazioniSpeciali (
    IDOccupazioneSpeciale INTEGER PRIMARY KEY,
    IDMaestro             INTEGER,
    Data                  DATE,
    Dalle                 TIME,
    Alle                  TIME
);

-- Instructor occupations of the second identity.
CREATE TABLE t_OccupazioniZirEvir (
    IDOccupazioneZirEvir INTEGER PRIMARY KEY,
    IDMaestro            INTEGER,
    Data                 DATE,
    Dalle                TIME,
    Alle                 TIME
);

-- Packages sold on a sales slip.
CREATE TABLE t_Pacchetti_cartellini (
    IDPacchettoCartellino INTEGER PRIMARY KEY,
    IdCartellino          INTEGER,
    IdPacchetto           INTEGER,
    PrezzoUnitario        DOUBLE DEFAULT 0,
    Qta                   INTEGER DEFAULT 0,
    Sconto                DOUBLE DEFAULT 0,
    Idricevuta            INTEGER DEFAULT 0
);

-- Date ranges of a season (both limits inclusive).
CREATE TABLE t_Periodi (
    IDPeriodo      INTEGER PRIMARY KEY,
    IdStagionalita INTEGER,
    Dal            DATE,
    Al             DATE
);

-- Cash register departments.
CREATE TABLE t_RepartiCassa (
    IDRepartoCassa INTEGER PRIMARY KEY,
    Ordine         INTEGER DEFAULT 0,
    Descrizione    TEXT COLLATE NOCASE,
    Scuola         BIT DEFAULT 0,
    IDAliquota     INTEGER DEFAULT 0
);

-- Receipts.
CREATE TABLE t_Ricevute (
    IDRicevuta              INTEGER PRIMARY KEY,
    IDBasket                INTEGER DEFAULT 0,
    IDCliente               INTEGER DEFAULT 0,
    IDUfficio               INTEGER DEFAULT 0,
    IDUfficioAlt            INTEGER DEFAULT 0,
    IDAgenzia               INTEGER DEFAULT 0,
    UserId                  TEXT COLLATE NOCASE,
    DataRegistrazione       DATE,
    OraRegistrazione        TIME,
    Tipo                    INTEGER DEFAULT 0,
    Ricevuta                BIT DEFAULT 0,
    Caparra                 BIT DEFAULT 0,
    TotAcconti              DOUBLE DEFAULT 0,
    ImportoBuono            DOUBLE DEFAULT 0,
    TotReparto1             DOUBLE DEFAULT 0,
    MaggReparto1            DOUBLE DEFAULT 0,
    ScontoReparto1          DOUBLE DEFAULT 0,
    ArrotondamentoReparto1  DOUBLE DEFAULT 0,
    TotReparto2             DOUBLE DEFAULT 0,
    MaggReparto2            DOUBLE DEFAULT 0,
    ScontoReparto2          DOUBLE DEFAULT 0,
    ArrotondamentoReparto2  DOUBLE DEFAULT 0,
    TotReparto3             DOUBLE DEFAULT 0,
    MaggReparto3            DOUBLE DEFAULT 0,
    ScontoReparto3          DOUBLE DEFAULT 0,
    ArrotondamentoReparto3  DOUBLE DEFAULT 0,
    TotReparto4             DOUBLE DEFAULT 0,
    MaggReparto4            DOUBLE DEFAULT 0,
    ScontoReparto4          DOUBLE DEFAULT 0,
    ArrotondamentoReparto4  DOUBLE DEFAULT 0,
    TotReparto5             DOUBLE DEFAULT 0,
    MaggReparto5            DOUBLE DEFAULT 0,
    ScontoReparto5          DOUBLE DEFAULT 0,
    ArrotondamentoReparto5  DOUBLE DEFAULT 0,
    TotReparto6             DOUBLE DEFAULT 0,
    MaggReparto6            DOUBLE DEFAULT 0,
    ScontoReparto6          DOUBLE DEFAULT 0,
    ArrotondamentoReparto6  DOUBLE DEFAULT 0,
    TotReparto7             DOUBLE DEFAULT 0,
    MaggReparto7            DOUBLE DEFAULT 0,
    ScontoReparto7          DOUBLE DEFAULT 0,
    ArrotondamentoReparto7  DOUBLE DEFAULT 0,
    TotReparto8             DOUBLE DEFAULT 0,
    MaggReparto8            DOUBLE DEFAULT 0,
    ScontoReparto8          DOUBLE DEFAULT 0,
    ArrotondamentoReparto8  DOUBLE DEFAULT 0,
    TotReparto9             DOUBLE DEFAULT 0,
    MaggReparto9            DOUBLE DEFAULT 0,
    ScontoReparto9          DOUBLE DEFAULT 0,
    ArrotondamentoReparto9  DOUBLE DEFAULT 0,
    TotReparto10            DOUBLE DEFAULT 0,
    MaggReparto10           DOUBLE DEFAULT 0,
    ScontoReparto10         DOUBLE DEFAULT 0,
    ArrotondamentoReparto10 DOUBLE DEFAULT 0,
    TotPagato               DOUBLE DEFAULT 0,
    TotVersato              DOUBLE DEFAULT 0,
    TotResto                DOUBLE DEFAULT 0,
    TotDocumento            DOUBLE DEFAULT 0,
    Contabilizzato          BIT DEFAULT 0,
    CassaExt                BIT DEFAULT 0,
    IDCassa                 INTEGER DEFAULT 0,
    numDocumentoRT          TEXT COLLATE NOCASE,
    numChiusuraRT           TEXT COLLATE NOCASE,
    nDocumentoRT            INTEGER DEFAULT 0,
    nChiusuraRT             INTEGER DEFAULT 0,
    MatricolaRT             TEXT COLLATE NOCASE,
    OriginalCommandRT       TEXT COLLATE NOCASE,
    AddInfoRT               TEXT COLLATE NOCASE,
    RispostaUtente          TEXT COLLATE NOCASE,
    CodiceBuono             TEXT COLLATE NOCASE,
    CodiceLotteria          TEXT COLLATE NOCASE,
    Annullato               BIT DEFAULT 0,
    TotaleResoRT            DOUBLE DEFAULT 0,
    TipoPagamento           INTEGER DEFAULT 0,
    Tpaga1                  DOUBLE DEFAULT 0,
    Tpaga2                  DOUBLE DEFAULT 0,
    Tpaga3                  DOUBLE DEFAULT 0,
    Tpaga4                  DOUBLE DEFAULT 0,
    Tpaga5                  DOUBLE DEFAULT 0,
    Tpaga6                  DOUBLE DEFAULT 0,
    Tpaga7                  DOUBLE DEFAULT 0,
    NotePagamento           TEXT COLLATE NOCASE,
    WEB                     BIT DEFAULT 0,
    IDtransazione           INTEGER DEFAULT 0,
    CodiceOrdineBanca       TEXT COLLATE NOCASE,
    CodiceTransazioneBanca  TEXT COLLATE NOCASE,
    CodicePrenotazione      TEXT COLLATE NOCASE,
    Stampata                BIT DEFAULT 0,
    IdFattura               INTEGER DEFAULT 0,
    IdFatturaTestata        INTEGER DEFAULT 0
);

-- Payment requests sent from the shop.
CREATE TABLE t_RichiesteWEB (
    IDRichiestaWEB    INTEGER PRIMARY KEY,
    IDBasket          INTEGER DEFAULT 0,
    CodiceAccontoWEB  TEXT COLLATE NOCASE,
    DataRegistrazione DATE,
    OraRegistrazione  TIME,
    Importo           DOUBLE DEFAULT 0,
    CodiceOrdineBanca TEXT COLLATE NOCASE,
    RichiestoSaldo    BIT DEFAULT 0
);

-- Course days. PrimoGiornoWeb (first day of a session) is recomputed by the
-- publisher. No IDMaestro here: instructors come through t_MaestriAiCorsi.
CREATE TABLE t_RigheCorso (
    IdRigaCorso           INTEGER PRIMARY KEY,
    IDCorso               INTEGER,
    Data                  DATE,
    Dalle                 TIME,
    Alle                  TIME,
    GiornataIntera        BIT DEFAULT 0,
    IdZona                INTEGER,
    InWeb                 BIT DEFAULT 0,
    AP                    TEXT COLLATE NOCASE,
    PrimoGiornoWeb        BIT DEFAULT 0,
    PrimoGiornoWebForzato BIT DEFAULT 0
);

-- Instructor occupations (private lessons and others).
CREATE TABLE t_RigheOccupazioni (
    IDRigaOccupazione INTEGER PRIMARY KEY,
    IDMaestro         INTEGER,
    Data              DATE,
    Dalle             TIME,
    Alle              TIME,
    Rimborso          BIT DEFAULT 0,
    RimborsatoTutto   BIT DEFAULT 0
);

-- Specialities; a '*' in DescrSpecialita keeps one off the web.
CREATE TABLE t_Specialita (
    IDZpecialita           INTEGER PRIMARY KEY,
    DescrSpecialita        TEXT COLLATE NOCASE,
    Breve                  TEXT COLLATE NOCASE,
    Ordine                 INTEGER,
    simbolo                INTEGER,
    maggiorazione          DOUBLE,
    EscludiPersoneAggiunte BIT DEFAULT 0,
    EscludiWEB             BIT DEFAULT 0,
    TitoloWebLang1         TEXT COLLATE NOCASE,
    TitoloWebLang2         TEXT COLLATE NOCASE,
    TitoloWebLang3         TEXT COLLATE NOCASE,
    TitoloWebLang4         TEXT COLLATE NOCASE,
    TitoloWebLang5         TEXT COLLATE NOCASE
);

-- Seasons, with the optional special and extra time bands of private lessons.
CREATE TABLE t_Stagionalita (
    IDStagionalita     INTEGER PRIMARY KEY,
    Stagionalita       TEXT COLLATE NOCASE,
    ListinoFasceOrarie BIT DEFAULT 0,
    FasciaDalle        TIME,
    FasciaAlle         TIME,
    PlusDalle          TIME,
    PlusAlle           TIME
);

-- Customers.
CREATE TABLE t_Storico (
    IDCliente      INTEGER PRIMARY KEY,
    Cognome        TEXT COLLATE NOCASE,
    Nome           TEXT COLLATE NOCASE,
    Telefono1      TEXT COLLATE NOCASE,
    Telefono2      TEXT COLLATE NOCASE,
    IDAgenziaHotel INTEGER DEFAULT 0,
    Prefisso1      TEXT COLLATE NOCASE,
    Prefisso2      TEXT COLLATE NOCASE,
    Privacy2       BIT DEFAULT 0,
    Privacy3       BIT DEFAULT 0
);

-- Voucher types.
CREATE TABLE t_TipiBuono (
    IDTipoBuono     INTEGER PRIMARY KEY,
    descrizione     TEXT COLLATE NOCASE,
    Ordine          INTEGER,
    Valore          DOUBLE,
    Regalo          BIT DEFAULT 0,
    Anni            INTEGER,
    mesi            INTEGER,
    giorni          INTEGER,
    EscludiWEB      BIT DEFAULT 0,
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

-- Course types, with up to ten linked additional services.
CREATE TABLE t_TipiCorso (
    IdTipoDiCorso          INTEGER PRIMARY KEY,
    Descrizione            TEXT COLLATE NOCASE,
    Breve                  TEXT COLLATE NOCASE,
    Colore                 INTEGER,
    Ordine                 INTEGER,
    IdZpecialita           INTEGER,
    IdServizioAgg1         INTEGER,
    IdServizioAgg2         INTEGER,
    IdServizioAgg3         INTEGER,
    IdServizioAgg4         INTEGER,
    IdServizioAgg5         INTEGER,
    IdServizioAgg6         INTEGER,
    IdServizioAgg7         INTEGER,
    IdServizioAgg8         INTEGER,
    IdServizioAgg9         INTEGER,
    IdServizioAgg10        INTEGER,
    ServizioObbligatorio1  BIT DEFAULT 0,
    ServizioObbligatorio2  BIT DEFAULT 0,
    ServizioObbligatorio3  BIT DEFAULT 0,
    ServizioObbligatorio4  BIT DEFAULT 0,
    ServizioObbligatorio5  BIT DEFAULT 0,
    ServizioObbligatorio6  BIT DEFAULT 0,
    ServizioObbligatorio7  BIT DEFAULT 0,
    ServizioObbligatorio8  BIT DEFAULT 0,
    ServizioObbligatorio9  BIT DEFAULT 0,
    ServizioObbligatorio10 BIT DEFAULT 0
);

-- Currencies.
CREATE TABLE t_TipiValute (
    IDValuta INTEGER PRIMARY KEY,
    Valuta   TEXT COLLATE NOCASE,
    Simbolo  TEXT COLLATE NOCASE,
    Formato  TEXT COLLATE NOCASE,
    Cambio   DOUBLE
);

-- Course types as the shop groups them.
CREATE TABLE t_TipologieCorsiWEB (
    IDTipologiaCorsoWEB INTEGER PRIMARY KEY,
    Codifica            INTEGER,
    Hide                BIT DEFAULT 0,
    Zirevir             BIT DEFAULT 0,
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
    PictureWEB1         TEXT COLLATE NOCASE
);

-- Types of additional services.
CREATE TABLE t_TipoPacchetti (
    IDTipoPacchetto   INTEGER PRIMARY KEY,
    Ordine            INTEGER,
    TitoloWebLang1    TEXT COLLATE NOCASE,
    TitoloWebLang2    TEXT COLLATE NOCASE,
    TitoloWebLang3    TEXT COLLATE NOCASE,
    TitoloWebLang4    TEXT COLLATE NOCASE,
    TitoloWebLang5    TEXT COLLATE NOCASE,
    Serie             TEXT COLLATE NOCASE,
    IDCassa           INTEGER DEFAULT 0,
    ContabilitaScuola BIT DEFAULT 0,
    IDReparto         INTEGER DEFAULT 0
);

-- Program users; Pos marks those published as agency users. No eMail here:
-- the agency-user list joins t_Agenzie and reads the agency's eMail.
CREATE TABLE t_Usr_Utenti (
    UserID    TEXT COLLATE NOCASE PRIMARY KEY NOT NULL,
    Password  TEXT COLLATE NOCASE,
    IDAgenzia INTEGER,
    IDUfficio INTEGER,
    Pos       BIT DEFAULT 0
);

-- Shop users.
CREATE TABLE t_Usr_UtentiWeb (
    IDUtenteWeb INTEGER PRIMARY KEY,
    NomeUtente  TEXT COLLATE NOCASE,
    Password    TEXT COLLATE NOCASE
);

-- Meeting places.
CREATE TABLE t_Zone (
    IDZona      INTEGER PRIMARY KEY,
    Descrizione TEXT COLLATE NOCASE,
    Maps        TEXT COLLATE NOCASE
);

-- Invoice headers.
CREATE TABLE VE_FattureTestata (
    IdFatturaTestata INTEGER PRIMARY KEY,
    NumeroFattura    INTEGER,
    DataFattura      DATE,
    IDCliente        INTEGER,
    TotDocumento     DOUBLE,
    IdRicevuta       INTEGER DEFAULT 0
);
