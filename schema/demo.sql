-- The demo school: a realistic ski school ("Scuola Sci dell'Orso", ski-club identity
-- "Sci Club dell'Orso") for the demo run and the benchmarks. Run it after schema/local.sql
-- on an empty database, in the same sqlite3 session as the temp table
--     demo_size(courses, agencies, season_days)
-- when another size than the default (12 courses, 4 web agencies, 120 days) is wanted.
-- Dates are relative to today: the season runs from 10 days ago to season_days from now.
--
-- What it holds:
--   courses sold in every way: weekly sessions of 6 and 7 days, 3-afternoon sessions with
--   forced first days, a pay-per-use course, a continuous Saturday course in two modules,
--   a temporary course with a price list of its own, daily freeride days with gaps, and
--   the ski club's courses (second identity, Zirevir); the kinds repeat in this order, so
--   the first 8 courses show each of them once;
--   course prices for 1 to 20 days per course type and season: the general list (agency
--   -1), the web agency's list, own lists of the agencies without a discount; a season
--   pass entry that course prices must never use;
--   agencies: the web agency, a hotel with its own list, agencies with 10 % and 20 %
--   discount, one off the web, the VIP agency, then as many more web agencies as asked;
--   private lessons by season, time band and persons, with special and extra bands and
--   offers; services with seasonal prices; vouchers; instructors; levels, hidden levels,
--   languages, specialities (one with '*', one excluded), web and agency users;
--   texts with apostrophes, double quotes, accents and line breaks.
--
-- Sizes are clamped to what keeps the school coherent: at least 1 course, 3 web agencies
-- (the fixed mix) and 14 days (every course then still has a day from today on).

CREATE TEMP TABLE IF NOT EXISTS demo_size (courses, agencies, season_days);

CREATE TEMP TABLE demo_param AS SELECT
    MAX(1, CAST(COALESCE((SELECT courses FROM demo_size), 12) AS INTEGER)) AS courses,
    MAX(3, CAST(COALESCE((SELECT agencies FROM demo_size), 4) AS INTEGER)) AS agencies,
    MAX(14, CAST(COALESCE((SELECT season_days FROM demo_size), 120) AS INTEGER)) AS season_days,
    -- local date, as the program's "today"
    date('now', 'localtime') AS today;

-- Every day of the season: offset from today, date, weekday (0 = Sunday).
CREATE TEMP TABLE demo_days AS
WITH RECURSIVE n(d) AS (
    SELECT -10
    UNION ALL
    SELECT d + 1 FROM n, demo_param WHERE d < season_days
)
SELECT d,
       date(today, d || ' days') AS data,
       CAST(strftime('%w', date(today, d || ' days')) AS INTEGER) AS wd
FROM n, demo_param;

-- 1 .. 40, for day counts, persons and generated rows.
CREATE TEMP TABLE demo_n AS
WITH RECURSIVE n(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM n WHERE n < 40)
SELECT n FROM n;

------------------------------------------------------------------------------------------
-- Settings of the two identities.

INSERT INTO Master (Id, Web2Collettivi, Web2Private, URL_TvWeb2, Porta_TvWeb2, Web2MinScrittura,
    Web2MinLettura, CodiceScuolaWEB, ListinoCorsixStagionalita, InizioStagione, FineStagione,
    ArrotondamentoVIP, NomeScuola, RagioneSociale, Indirizzo, Citta, CAP, Provincia, PIVA,
    TelefonoScuola, SitoInternetScuola, SMTPPort, IndirizzoEMail, Firma, UtenteEmail, NomeScuolaEmail)
SELECT 1, 1, 1, 'https://shop.scuolasci-orso.example', 25, 30, 15, 'DEMO', -1,
    date(today, '-10 days'), date(today, season_days || ' days'),
    0, 'Scuola Sci dell''Orso', 'Scuola Sci dell''Orso S.r.l.', 'Via dell''Orso 12',
    'Sant''Anna di Valbianca', '38039', 'TN', '01234560227',
    '+39 0462 000100', 'https://www.scuolasci-orso.example', 25, 'info@scuolasci-orso.example',
    'La Direzione.', -1, -1
FROM demo_param;

INSERT INTO MasterSC (Id, Web2Collettivi, Web2Private, CodiceScuolaWEB, ListinoCorsixStagionalita,
    InizioStagione, FineStagione, ArrotondamentoVIP, NomeScuola, RagioneSociale, Indirizzo, Citta,
    CAP, Provincia, PIVA, TelefonoScuola, SitoInternetScuola, Firma)
SELECT 1, 1, 0, 'DEMOCLUB', -1, date(today, '-10 days'), date(today, season_days || ' days'), 0,
    'Sci Club dell''Orso', 'Sci Club dell''Orso A.S.D.', 'Piazza Centrale 3', 'Sant''Anna di Valbianca',
    '38039', 'TN', '01234570228', '+39 0462 000200', 'https://club.scuolasci-orso.example',
    'Il Consiglio Direttivo.'
FROM demo_param;

-- Private lessons: 30 % deposit online.
INSERT INTO Master2 (Id, TipoPagamentoWebPrivate, TipoAccontoPrivate, PercAccontoPrivate,
    ValoreAccontoPrivate, VariazioneListiniPriv, JollyN1, ValutaEuro, CambioValutaEuro, PDC)
VALUES (1, 1, 1, 30, 0, 0, 0, 1, 1, 0);

INSERT INTO Master3 (Id, CodiceFiscale, telefono, email, CapitaleSociale, RegimeFiscale, NrCopieFattura,
    SiglaTrasmissione, ProgressivoTrasmissione)
VALUES (1, '01234560227', '+39 0462 000100', 'amministrazione@scuolasci-orso.example', 10000, 1, 1, 'IT', 0);
INSERT INTO Master3SC (Id, CodiceFiscale, telefono, email, RegimeFiscale, NrCopieFattura)
VALUES (1, '91000120225', '+39 0462 000200', 'segreteria@club.scuolasci-orso.example', 1, 1);

INSERT INTO Master4 (Id, codiceScuolaAlt,
    TestoPrivacyLang1, TestoPrivacyLang2, TestoPrivacyLang3, TestoPrivacyLang4, TestoPrivacyLang5,
    TestoVenditaLang1, TestoVenditaLang2, TestoVenditaLang3, TestoVenditaLang4, TestoVenditaLang5)
VALUES (1, 'DEMOCLUB',
    'I dati personali sono trattati dalla Scuola Sci dell''Orso solo per la gestione delle prenotazioni.'
        || char(13) || char(10) || 'Titolare del trattamento: Scuola Sci dell''Orso S.r.l.',
    'Personal data are processed by Scuola Sci dell''Orso for bookings only.',
    'Personenbezogene Daten werden nur für die Buchung verwendet.',
    'Les données personnelles ne sont utilisées que pour les réservations.',
    NULL,
    'Il pagamento online conferma la prenotazione. È possibile annullare fino a 48 ore prima dell''inizio.',
    'Online payment confirms the booking. Cancellation is possible up to 48 hours before the start.',
    'Die Online-Zahlung bestätigt die Buchung. Stornierung bis 48 Stunden vor Beginn möglich.',
    'Le paiement en ligne confirme la réservation.',
    NULL);

INSERT INTO Master4SC (Id, codiceScuolaAlt, TestoPrivacyLang1, TestoPrivacyLang2, TestoVenditaLang1, TestoVenditaLang2)
VALUES (1, NULL,
    'I dati dei soci sono trattati dallo Sci Club dell''Orso secondo lo statuto dell''associazione.',
    'Members'' data are processed by Sci Club dell''Orso under the club''s statute.',
    'L''iscrizione ai corsi del club richiede la tessera FISI in corso di validità.',
    'Club courses require a valid federation membership card.');

INSERT INTO t_TipiValute (IDValuta, Valuta, Simbolo, Formato, Cambio) VALUES (1, 'Euro', '€', '#,##0.00', 1);

------------------------------------------------------------------------------------------
-- Seasons: low season, high season (a cheaper lunch band for private lessons), low
-- season again, spring (an extra late-afternoon band). The four periods tile the season.

INSERT INTO t_Stagionalita (IDStagionalita, Stagionalita, ListinoFasceOrarie, FasciaDalle, FasciaAlle, PlusDalle, PlusAlle) VALUES
    (1, 'Bassa stagione', 0, NULL, NULL, NULL, NULL),
    (2, 'Alta stagione', -1, '12:00:00', '14:00:00', NULL, NULL),
    (3, 'Primavera', -1, NULL, NULL, '15:00:00', '17:00:00');

INSERT INTO t_Periodi (IDPeriodo, IdStagionalita, Dal, Al)
SELECT 1, 1, date(today, '-10 days'), date(today, (-10 + (season_days + 10) / 4) || ' days') FROM demo_param
UNION ALL
SELECT 2, 2, date(today, (-9 + (season_days + 10) / 4) || ' days'), date(today, (-10 + (season_days + 10) / 2) || ' days') FROM demo_param
UNION ALL
SELECT 3, 1, date(today, (-9 + (season_days + 10) / 2) || ' days'), date(today, (-10 + 3 * (season_days + 10) / 4) || ' days') FROM demo_param
UNION ALL
SELECT 4, 3, date(today, (-9 + 3 * (season_days + 10) / 4) || ' days'), date(today, season_days || ' days') FROM demo_param;

------------------------------------------------------------------------------------------
-- Reference data.

INSERT INTO t_Zone (IDZona, Descrizione, Maps) VALUES
    (1, 'Piazzale della funivia', 'https://www.openstreetmap.org/?mlat=46.4102&mlon=11.8433'),
    (2, 'Campo scuola Baby Park', 'https://www.openstreetmap.org/?mlat=46.4088&mlon=11.8401'),
    (3, 'Arrivo seggiovia Col dell''Aquila', 'https://www.openstreetmap.org/?mlat=46.4201&mlon=11.8512'),
    (4, 'Snowpark Valbianca', 'https://www.openstreetmap.org/?mlat=46.4150&mlon=11.8470'),
    (5, 'Ufficio Scuola Sci – Piazza Centrale', 'https://www.openstreetmap.org/?mlat=46.4075&mlon=11.8390');

INSERT INTO t_Specialita (IDZpecialita, DescrSpecialita, Breve, Ordine, simbolo, maggiorazione,
    EscludiPersoneAggiunte, EscludiWEB, TitoloWebLang1, TitoloWebLang2, TitoloWebLang3) VALUES
    (1, 'Sci alpino', 'SCI', 1, 1, 0, 0, 0, 'Sci alpino', 'Alpine skiing', 'Ski alpin'),
    (2, 'Snowboard', 'SB', 2, 2, 5.5, 0, 0, 'Snowboard', 'Snowboard', 'Snowboard'),
    (3, 'Sci di fondo', 'FON', 3, 3, 0, 0, 0, 'Sci di fondo', 'Cross-country skiing', 'Langlauf'),
    (4, 'Telemark *', 'TLM', 4, 4, 0, 0, 0, 'Telemark', 'Telemark', 'Telemark'),   -- '*': never on the web
    (5, 'Sci per disabili – dualski', 'DSK', 5, 5, 10, -1, -1, 'Dualski', 'Dualski', 'Dualski'),  -- excluded from the web
    (6, 'Freeride e fuoripista', 'FR', 6, 6, 15, -1, 0, 'Freeride', 'Freeride', 'Freeride');

INSERT INTO t_LivelliISO (IDLivelloISO, Descrizione, Ordine, simbolo, TitoloWebLang1, TitoloWebLang2, TitoloWebLang3,
    DescrizWebLang1, DescrizWebLang2, DescrizWebLang3) VALUES
    (1, 'Principiante', 1, 1, 'Principiante', 'Beginner', 'Anfänger',
        'Non ha mai sciato o l''ha fatto poche volte.', 'Never skied, or only a few times.', 'Noch nie oder selten Ski gefahren.'),
    (2, 'Base', 2, 2, 'Base', 'Elementary', 'Grundstufe',
        'Curva a spazzaneve, usa lo skilift da solo.', 'Snowplough turns, rides the drag lift alone.', 'Pflugbogen, fährt allein Schlepplift.'),
    (3, 'Intermedio', 3, 3, 'Intermedio', 'Intermediate', 'Fortgeschritten',
        'Curve parallele sulle piste rosse.' || char(13) || char(10) || 'Vuole migliorare la tecnica.',
        'Parallel turns on red slopes.', 'Parallelschwung auf roten Pisten.'),
    (4, 'Avanzato', 4, 4, 'Avanzato', 'Advanced', 'Könner',
        'Scia su tutte le piste, anche nere.', 'Skis every slope, black ones too.', 'Fährt alle Pisten, auch schwarze.'),
    (5, 'Esperto', 5, 5, 'Esperto – fuoripista', 'Expert – off-piste', 'Experte – Gelände',
        'Neve fresca e terreni non battuti.', 'Powder and ungroomed terrain.', 'Tiefschnee und unpräpariertes Gelände.');

-- Shop languages: Italian, English, German, French, Russian (Russian for the customer only).
INSERT INTO t_LingueWeb (IDLinguaWeb, Lingua1, Lingua2, Lingua3, Lingua4, Lingua5, SoloLinguaCliente5)
VALUES (1, 1, 3, 2, 4, 7, -1);

INSERT INTO t_TipologieCorsiWEB (IDTipologiaCorsoWEB, Codifica, Hide, Zirevir, TitoloWebLang1, TitoloWebLang2,
    TitoloWebLang3, SottoTitoloWebLang1, SottoTitoloWebLang2, SottoTitoloWebLang3, PictureWEB1) VALUES
    (1, 10, 0, 0, 'Corsi collettivi adulti', 'Adult group courses', 'Gruppenkurse für Erwachsene',
        'Dal primo giorno sugli sci fino al perfezionamento', 'From your first day to fine-tuning', 'Vom ersten Tag bis zur Perfektion',
        'C:\Tarvelo\Immagini\Web\tipologia_adulti.jpg'),
    (2, 20, 0, 0, 'Corsi per bambini', 'Kids courses', 'Kinderkurse',
        'Giocare e sciare con l''Orsetto', 'Play and ski with the little bear', 'Spielen und Skifahren',
        'C:\Tarvelo\Immagini\Web\tipologia_bambini.jpg'),
    (3, 30, 0, 0, 'Snowboard', 'Snowboard', 'Snowboard', 'Corsi per tutti i livelli', 'Courses for every level',
        'Kurse für alle Niveaus', 'C:\Tarvelo\Immagini\Web\tipologia_snowboard.jpg'),
    (4, 40, 0, -1, 'Sci Club', 'Ski club', 'Skiclub', 'Allenamenti e gare per i soci', 'Training and races for members',
        'Training und Rennen für Mitglieder', 'C:\Tarvelo\Immagini\Web\tipologia_club.jpg'),
    (5, 50, 0, 0, 'Freeride e fuoripista', 'Freeride and off-piste', 'Freeride und Gelände',
        'Con le nostre guide, in sicurezza', 'Safely, with our guides', 'Sicher mit unseren Führern',
        'C:\Tarvelo\Immagini\Web\tipologia_freeride.jpg'),
    (6, 60, 0, 0, 'Corsi stagionali', 'Season courses', 'Saisonkurse', 'Tutta la stagione, un giorno a settimana',
        'All season long, one day a week', 'Die ganze Saison, einmal pro Woche', NULL),
    (7, 70, -1, 0, 'Offerte speciali', 'Special offers', 'Sonderangebote', 'Solo per poco tempo', 'For a short time only',
        'Nur für kurze Zeit', NULL);

------------------------------------------------------------------------------------------
-- Additional services, their types and seasonal prices.

INSERT INTO t_TipoPacchetti (IDTipoPacchetto, Ordine, TitoloWebLang1, TitoloWebLang2, TitoloWebLang3, Serie) VALUES
    (1, 1, 'Noleggio attrezzatura', 'Equipment rental', 'Ausrüstungsverleih', 'N'),
    (2, 2, 'Assicurazioni', 'Insurance', 'Versicherungen', 'A'),
    (3, 3, 'Ristorazione e assistenza', 'Meals and care', 'Verpflegung und Betreuung', 'R');

-- 1 rental priced by season (two seasonal prices), 4 rental whose high-season price is 0
-- (falls back to the day price), 2 mandatory insurance, 3 lunch per day, 5 kids' snack
-- with a fixed deposit; 6 is office-only and 7 no longer active: neither reaches the shop.
INSERT INTO t_ListinoPacchetti (IdPacchetto, IdTipoPacchetto, Attivo, AttivoSuWeb, vuzoriduru,
    TitoloWebLang1, TitoloWebLang2, TitoloWebLang3, SottoTitoloWebLang1, SottoTitoloWebLang2,
    DescrizWebLang1, DescrizWebLang2, PictureWEB1, simbolo, PrezzoPacchetto, PrezzoGiornoPacchetto,
    Algiorno, perstagionalita, TipoPagamentoWeb, tipoacconto, PercAcconto, ValoreAcconto,
    IDstagionalita1, PrezzoStag1, IDstagionalita2, PrezzoStag2) VALUES
    (1, 1, -1, -1, 0, 'Noleggio sci e scarponi', 'Ski and boot rental', 'Ski- und Schuhverleih',
        'Ritiro al noleggio dell''Orso', 'Pick-up at the Orso rental shop',
        'Sci, scarponi e bastoncini.' || char(13) || char(10) || 'Casco su richiesta.', 'Skis, boots and poles.',
        'C:\Tarvelo\Immagini\Web\noleggio_sci.jpg', 1, 120, 25, -1, -1, 1, 1, 30, 0, 1, 22, 2, 28),
    (2, 2, -1, -1, -1, 'Assicurazione RC e infortuni', 'Liability and accident insurance', 'Haftpflicht- und Unfallversicherung',
        'Obbligatoria per i corsi collettivi', 'Mandatory for group courses',
        'Copertura per tutta la durata del corso.', 'Cover for the whole course.', NULL, 2, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (3, 3, -1, -1, 0, 'Pranzo al rifugio', 'Lunch at the mountain hut', 'Mittagessen auf der Hütte',
        'Primo, secondo e bevanda', 'Main course, side and drink',
        'Nel rifugio all''arrivo della seggiovia.', 'At the hut by the chairlift.', NULL, 3, 85, 18, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (4, 1, -1, -1, 0, 'Noleggio snowboard e scarponi', 'Snowboard and boot rental', 'Snowboard- und Schuhverleih',
        NULL, NULL, 'Tavola, attacchi e scarponi.', 'Board, bindings and boots.', NULL, 1, 130, 28, -1, -1, 0, 0, 0, 0, 1, 24, 2, 0),
    (5, 3, -1, -1, 0, 'Merenda e assistenza Baby', 'Kids'' snack and care', 'Kinderjause und Betreuung',
        'Per i corsi bambini', 'For kids courses', 'Merenda a metà mattina e assistenza fino alle 13.', NULL,
        NULL, 3, 30, 0, 0, 0, 1, 0, 0, 10, 0, 0, 0, 0),
    (6, 3, -1, 0, 0, 'Foto ricordo del corso', 'Course photo', 'Kursfoto', NULL, NULL, NULL, NULL, NULL, 3, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (7, 1, 0, -1, 0, 'Casco (listino vecchio)', 'Helmet (old list)', 'Helm (alte Liste)', NULL, NULL, NULL, NULL, NULL, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

-- Seasonal prices follow the first two periods.
INSERT INTO t_listinoStagPacchetti (IDArticolo, Dal, Al, Prezzo)
SELECT 1, Dal, Al, CASE IdStagionalita WHEN 1 THEN 22 ELSE 28 END FROM t_Periodi WHERE IDPeriodo IN (1, 2)
UNION ALL
SELECT 4, Dal, Al, CASE IdStagionalita WHEN 1 THEN 24 ELSE 0 END FROM t_Periodi WHERE IDPeriodo IN (1, 2);

-- Vouchers; the staff voucher stays off the web.
INSERT INTO t_TipiBuono (IDTipoBuono, descrizione, Ordine, Valore, Regalo, Anni, mesi, giorni, EscludiWEB,
    TitoloWebLang1, TitoloWebLang2, TitoloWebLang3, DescrizWebLang1, DescrizWebLang2) VALUES
    (1, 'Buono regalo 50 €', 1, 50, -1, 1, 0, 0, 0, 'Buono regalo da 50 €', 'Gift voucher 50 €', 'Gutschein 50 €',
        'Da regalare a chi ama la neve.' || char(13) || char(10) || 'Valido un anno.', 'A gift for snow lovers. Valid one year.'),
    (2, 'Buono regalo 100 €', 2, 100, -1, 1, 0, 0, 0, 'Buono regalo da 100 €', 'Gift voucher 100 €', 'Gutschein 100 €',
        'Valido su corsi, lezioni private e noleggio.', 'Valid for courses, private lessons and rental.'),
    (3, 'Buono lezione privata d''un''ora', 3, 60, -1, 0, 6, 0, 0, 'Un''ora di lezione privata', 'One private lesson hour',
        'Eine Privatstunde', 'Una lezione individuale con il maestro che preferisci.', 'A one-to-one lesson with the instructor you like.'),
    (4, 'Buono sconto staff', 4, 20, 0, 0, 0, 90, -1, 'Buono staff', 'Staff voucher', 'Personalgutschein', NULL, NULL);

------------------------------------------------------------------------------------------
-- Agencies. 1 the web shop itself (its own, cheaper course list), 2 a hotel with its own
-- course and private-lesson lists, 3 a travel agency with 10 % discount, 4 a tourist
-- board that resells (VezaVU) with 20 % discount, 5 not on the web, 6 the VIP agency.

INSERT INTO t_Agenzie (IDAgenzia, Descrizione, CodiceAgenzia, Indirizzo, Citta, CAP, Provincia, PIVA, eMail,
    Sconto, Sconto2, AbilitatoWEB, VezaVU, WEB, VIP, zero, Hotel) VALUES
    (1, 'Vendita on-line', 'WEB', NULL, NULL, NULL, NULL, NULL, 'shop@scuolasci-orso.example', 0, 0, 0, 0, -1, 0, 0, 0),
    (2, 'Hotel dell''Orso', 'HORSO', 'Via dell''Orso 1', 'Sant''Anna di Valbianca', '38039', 'TN', '02345670221',
        'reception@hotel-orso.example', 0, 0, -1, 0, 0, 0, 0, -1),
    (3, 'Agenzia Viaggi Neve Blu', 'NBLU', 'Corso Italia 40', 'Trento', '38122', 'TN', '03456780222',
        'booking@neveblu.example', 10, 10, -1, 0, 0, 0, 0, 0),
    (4, 'Consorzio Turistico Valbianca', 'CTV', 'Piazza Centrale 1', 'Sant''Anna di Valbianca', '38039', 'TN',
        '04567890223', 'info@valbianca.example', 20, 0, 0, -1, 0, 0, 0, 0),
    (5, 'Ufficio Turistico Comunale', 'UTC', 'Piazza Municipio 1', 'Sant''Anna di Valbianca', '38039', 'TN',
        NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0),
    (6, 'Clienti VIP', 'VIP', NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, 0, 0, 0, -1, -1, 0);

-- Further web agencies up to the size asked: in turn own list, 10 %, own list, 20 %.
CREATE TEMP TABLE demo_hotel (j INTEGER PRIMARY KEY, nome TEXT);
INSERT INTO demo_hotel VALUES (0, 'Hotel Stella Alpina'), (1, 'Residence Larice'), (2, 'Garni Genziana'),
    (3, 'Hotel Cima Bianca'), (4, 'Chalet Edelweiss'), (5, 'B&B Al Lago'), (6, 'Hotel Ciasa Ladina'),
    (7, 'Agriturismo Maso Fiorito');
INSERT INTO t_Agenzie (IDAgenzia, Descrizione, CodiceAgenzia, Citta, CAP, Provincia, eMail,
    Sconto, Sconto2, AbilitatoWEB, VezaVU, WEB, VIP, zero, Hotel)
SELECT 10 + n,
       h.nome || CASE WHEN (n - 1) / 8 > 0 THEN ' ' || ((n - 1) / 8 + 1) ELSE '' END,
       'AG' || (10 + n), 'Sant''Anna di Valbianca', '38039', 'TN', 'agenzia' || (10 + n) || '@ospiti.example',
       CASE (n - 1) % 4 WHEN 1 THEN 10 WHEN 3 THEN 20 ELSE 0 END,
       CASE (n - 1) % 4 WHEN 1 THEN 10 ELSE 0 END,
       -1, 0, 0, 0, 0, CASE WHEN h.nome LIKE 'Hotel%' THEN -1 ELSE 0 END
FROM demo_n, demo_param, demo_hotel h
WHERE n <= agencies - 3 AND h.j = (n - 1) % 8;

------------------------------------------------------------------------------------------
-- Users. Agency users (Pos) of the hotel and the travel agency, and the director, who has
-- no agency; the office user is not published.

INSERT INTO t_Usr_UtentiWeb (IDUtenteWeb, NomeUtente, Password) VALUES
    (1, 'segreteria', 'demo-segreteria'),
    (2, 'maestri', 'demo-maestri');

INSERT INTO t_Usr_Utenti (UserID, Password, IDAgenzia, IDUfficio, Pos) VALUES
    ('orso.reception', 'demo-orso', 2, 1, -1),
    ('neveblu.booking', 'demo-neveblu', 3, 1, -1),
    ('direzione', 'demo-direzione', NULL, 1, -1),
    ('ufficio', 'demo-ufficio', 0, 1, 0);

------------------------------------------------------------------------------------------
-- Instructors: six on the web, one suspended, one not on the web.

INSERT INTO t_Maestri (IDMaestro, Sospeso, WEB, DispWEB, NominativoWEB, NoteWEB, PictureWeb, Site, eMail, Cellulare,
    TelefonoAlternativo, Sesso, Idspecialita1, Idspecialita2, Idspecialita3, Idlingua_1, Idlingua_2, Idlingua_3) VALUES
    (1, 0, -1, -1, 'Anna Dell''Antonio', 'Maestra di sci e allenatrice dello Sci Club.' || char(13) || char(10)
        || 'È specializzata nei corsi per bambini.', 'C:\Tarvelo\Foto\maestro_01.jpg', NULL,
        'anna@scuolasci-orso.example', '+39 333 0000001', NULL, 1, 1, 3, NULL, 1, 2, 3),
    (2, 0, -1, -1, 'Matteo Zanon', 'Snowboard, freestyle e snowpark: più divertimento che tecnica!',
        'C:\Tarvelo\Foto\maestro_02.jpg', NULL, 'matteo@scuolasci-orso.example', '+39 333 0000002', NULL, 0, 2, NULL, NULL, 1, 3, NULL),
    (3, 0, -1, 0, 'Lukas Pichler', 'Guida alpina e maestro di sci: fuoripista e scialpinismo.',
        'C:\Tarvelo\Foto\maestro_03.jpg', 'https://www.pichler-guide.example', 'lukas@scuolasci-orso.example',
        '+39 333 0000003', '+39 0462 000303', 0, 6, 1, NULL, 2, 1, 3),
    (4, 0, -1, -1, 'Sofia Rizzi', 'Sci alpino e sci di fondo, lezioni anche in francese.',
        'C:\Tarvelo\Foto\maestro_04.jpg', NULL, 'sofia@scuolasci-orso.example', '+39 333 0000004', NULL, 1, 1, 3, NULL, 1, 4, NULL),
    (5, 0, -1, -1, 'Davide Costa', 'Sci alpino per adulti, perfezionamento e carving.', NULL, NULL,
        'davide@scuolasci-orso.example', '+39 333 0000005', NULL, NULL, 1, NULL, NULL, 1, 3, 7),
    (6, 0, -1, 0, 'Elena Moser', 'Telemark e sci alpino.', 'elena.jpg', NULL, 'elena@scuolasci-orso.example',
        '+39 333 0000006', NULL, 1, 4, 1, NULL, 2, 1, NULL),
    (7, -1, -1, -1, 'Pietro Valentini', 'In pausa per questa stagione.', NULL, NULL, NULL, NULL, NULL, 0, 1, NULL, NULL, 1, NULL, NULL),
    (8, 0, 0, 0, 'Chiara Bonetti', 'Solo lezioni in ufficio.', NULL, NULL, NULL, NULL, NULL, 1, 1, NULL, NULL, 1, NULL, NULL);

------------------------------------------------------------------------------------------
-- Private lessons. Web time bands; per season and band the price of the first person
-- and what each further person adds (rows 2 to 5); the school's list (agency 0) and the
-- hotel's own list (agency 2, 10 % lower). Band 1 is the normal band, 2 the high-season
-- lunch band, 3 the spring late-afternoon band. An hour-level row (livelloOre 1) that
-- must never be used.

INSERT INTO t_FasceWeb (IDFascia, Dalle, Alle) VALUES
    (1, '09:00:00', '11:00:00'),
    (2, '11:00:00', '13:00:00'),
    (3, '13:00:00', '15:00:00'),
    (4, '15:00:00', '16:30:00');

CREATE TEMP TABLE demo_private (stag INTEGER, fascia INTEGER, primo REAL, extra2 REAL, extra3 REAL, extra REAL);
INSERT INTO demo_private VALUES
    (1, 1, 52, 15, 12, 10),
    (2, 1, 60, 18, 14, 12),
    (2, 2, 45, 12, 10, 8),
    (3, 1, 48, 14, 10, 10),
    (3, 3, 55, 15, 12, 10);

INSERT INTO t_Listino (Idstagionalita, IdAgenzia, FasciaOraria, livelloOre, NumeroPersone, Prezzo)
SELECT p.stag, a.id, p.fascia, 0, n,
       ROUND(CASE n WHEN 1 THEN p.primo WHEN 2 THEN p.extra2 WHEN 3 THEN p.extra3 ELSE p.extra END * a.f * 2) / 2.0
FROM demo_private p, demo_n, (SELECT 0 AS id, 1.0 AS f UNION ALL SELECT 2, 0.9) a
WHERE n <= 5;
INSERT INTO t_Listino (Idstagionalita, IdAgenzia, FasciaOraria, livelloOre, NumeroPersone, Prezzo)
VALUES (1, 0, 1, 1, 1, 999);

-- Offers: a lunch hour and an early hour for the school, one for the hotel, one off the web.
INSERT INTO t_ListinoOfferte (IDOfferta, IDStagionalita, IDAgenzia, Dalle, Alle, NP, Prezzo, Internet) VALUES
    (1, 1, NULL, '12:00:00', '13:00:00', 1, 39, -1),
    (2, 2, 0, '08:30:00', '09:30:00', 2, 70, -1),
    (3, 2, 2, '12:00:00', '13:00:00', 1, 36, -1),
    (4, 1, NULL, '16:00:00', '17:00:00', 1, 35, 0);

------------------------------------------------------------------------------------------
-- Course types, their services (slot 1 .. 3; the insurance is mandatory) and prices.

INSERT INTO t_TipiCorso (IdTipoDiCorso, Descrizione, Breve, Colore, Ordine, IdZpecialita,
    IdServizioAgg1, IdServizioAgg2, IdServizioAgg3,
    ServizioObbligatorio1, ServizioObbligatorio2, ServizioObbligatorio3) VALUES
    (10, 'Collettivo sci adulti', 'CSA', 16711680, 1, 1, 1, 2, 3, 0, -1, 0),
    (20, 'Collettivo bambini', 'CBB', 65280, 2, 1, 2, 5, 1, -1, 0, 0),
    (30, 'Collettivo snowboard', 'CSB', 255, 3, 2, 4, 2, NULL, 0, -1, 0),
    (40, 'Sci Club agonistico', 'SCA', 8421504, 6, 1, 2, NULL, NULL, -1, 0, 0),
    (50, 'Freeride', 'FR', 16776960, 5, 6, 2, 3, NULL, -1, 0, 0),
    (60, 'Corso stagionale', 'CST', 16711935, 4, 1, 2, NULL, NULL, -1, 0, 0),
    (70, 'Lezioni a consumo', 'LAC', 65535, 7, 1, 1, 2, NULL, 0, -1, 0),
    (80, 'Settimane speciali', 'SSP', 12632256, 8, 1, 1, 2, 3, 0, -1, 0);

-- Day counts 1 .. 20; entry 99 is a 6-day season pass.
INSERT INTO SC_Giorni (IdGiorno, Giorni, abbonamento) SELECT n, n, 0 FROM demo_n WHERE n <= 20;
INSERT INTO SC_Giorni (IdGiorno, Giorni, abbonamento) VALUES (99, 6, -1);

-- General list (agency -1): a day price per type, a little less per day for longer
-- courses, by season (high +15 %, spring -10 %), in half euros. Type 80 only holds
-- temporary courses, which have lists of their own.
CREATE TEMP TABLE demo_tipo (tipo INTEGER PRIMARY KEY, base REAL);
INSERT INTO demo_tipo VALUES (10, 58), (20, 52), (30, 62), (40, 40), (50, 130), (60, 45), (70, 55);
INSERT INTO SC_Listino (IdGiorno, Idstagionalita, IdTipoDiCorso, IdAgenzia, Prezzo)
SELECT g.IdGiorno, s.IDStagionalita, t.tipo, -1,
       ROUND(t.base * g.Giorni * (1 - 0.03 * MIN(g.Giorni - 1, 6))
             * CASE s.IDStagionalita WHEN 2 THEN 1.15 WHEN 3 THEN 0.9 ELSE 1 END * 2) / 2.0
FROM SC_Giorni g, t_Stagionalita s, demo_tipo t
WHERE g.abbonamento = 0;
INSERT INTO SC_Listino (IdGiorno, Idstagionalita, IdTipoDiCorso, IdAgenzia, Prezzo)
SELECT 99, IDStagionalita, 10, -1, 999 FROM t_Stagionalita;

-- Own lists: the web agency 5 % and the agencies without discount 8 % below the general list.
INSERT INTO SC_Listino (IdGiorno, Idstagionalita, IdTipoDiCorso, IdAgenzia, Prezzo)
SELECT l.IdGiorno, l.Idstagionalita, l.IdTipoDiCorso, a.IDAgenzia,
       ROUND(l.Prezzo * CASE a.WEB WHEN -1 THEN 0.95 ELSE 0.92 END * 2) / 2.0
FROM SC_Listino l, t_Agenzie a
WHERE l.IdAgenzia = -1 AND l.IdGiorno <> 99
  AND (a.WEB = -1 OR ((a.AbilitatoWEB = -1 OR a.VezaVU = -1) AND a.Sconto = 0));

------------------------------------------------------------------------------------------
-- Courses. Kinds, in the order in which they repeat:
--   0 adults, weekly Monday to Saturday (6 days), sold with the web agency's list
--   1 kids, weekly Sunday to Saturday (7 days), lesson hour of 50 minutes
--   2 pay-per-use group lessons, Monday to Saturday; Sundays reserved (AP 'R')
--   3 continuous Saturday course, at most 10 Saturdays, a forced first day at the 6th
--   4 snowboard, 3 afternoons, weekdays, forced first days on Thursdays
--   5 temporary course (Codice 1): one week Monday to Friday, priced from its own list
--   6 ski club training, weekdays (second identity)
--   7 guided freeride day every other day, all day
-- Kinds 0 to 2 alternate morning and afternoon groups when they repeat.

CREATE TEMP TABLE demo_kind (
    k INTEGER PRIMARY KEY, tipo INTEGER, tipologia INTEGER, zona INTEGER, breve TEXT,
    titolo1 TEXT, titolo2 TEXT, titolo3 TEXT, sotto1 TEXT, sotto2 TEXT, sotto3 TEXT, descr1 TEXT, descr2 TEXT,
    foto TEXT, slug TEXT,
    nrgiorni INTEGER, sessione INTEGER, settimanale INTEGER, vendita INTEGER, continuativo INTEGER,
    dalprimo INTEGER, primigiorni INTEGER, codice INTEGER, zirevir INTEGER, internet INTEGER,
    minanni INTEGER, maxanni INTEGER, listaallievi INTEGER,
    pagamento INTEGER, acconto INTEGER, perc REAL, valore REAL, minuti INTEGER,
    dalle_m TEXT, alle_m TEXT, dalle_p TEXT, alle_p TEXT, intera INTEGER);

INSERT INTO demo_kind VALUES
    (0, 10, 1, 1, 'Coll. adulti 6gg',
        'Collettivo sci adulti – 6 giorni', 'Adult group ski course – 6 days', 'Skikurs für Erwachsene – 6 Tage',
        'Dal lunedì al sabato, 2 ore al giorno', 'Monday to Saturday, 2 hours a day', 'Montag bis Samstag, 2 Stunden täglich',
        'Il corso più richiesto: sei giorni sulla neve con un maestro qualificato.' || char(13) || char(10)
            || 'Gruppi omogenei per livello, massimo 8 allievi. L''attrezzatura non è compresa.',
        'Our most popular course: six days on the snow with a qualified instructor.',
        'C:\Tarvelo\Immagini\Web\collettivo_adulti.jpg', 'collettivo-adulti',
        6, 6, -1, 0, 0, 0, 0, 0, 0, -1, 14, 0, 0, 1, 1, 30, 0, 60,
        '09:00:00', '11:00:00', '14:00:00', '16:00:00', 0),
    (1, 20, 2, 2, 'Orsetti 7gg',
        'Bambini "Orsetti" – una settimana', 'Kids "Little bears" – one week', 'Kinder "Bärchen" – eine Woche',
        'Da domenica a sabato, dai 4 ai 12 anni', 'Sunday to Saturday, age 4 to 12', 'Sonntag bis Samstag, 4 bis 12 Jahre',
        'Gioco e sci per i più piccoli: merenda compresa, gara di fine corso con premiazione.' || char(13) || char(10)
            || 'Ritrovo al Baby Park dell''Orso.',
        'Play and ski for the little ones, snack included, end-of-week race with prizes.',
        'C:\Tarvelo\Immagini\Web\orsetti.jpg', 'orsetti',
        7, 7, -1, 0, 0, 0, 0, 0, 0, 0, 4, 12, -1, 0, 0, 0, 0, 50,
        '10:00:00', '12:00:00', '14:00:00', '16:00:00', 0),
    (2, 70, 1, 1, 'Collettive a consumo',
        'Lezioni collettive a consumo', 'Pay-as-you-go group lessons', 'Gruppenstunden nach Verbrauch',
        'Scegli tu quanti giorni: paghi solo ciò che usi', 'You choose how many days', 'Sie wählen die Anzahl der Tage',
        'Ogni giorno un gruppo diverso per livello.' || char(13) || char(10) || 'Ideale per chi è in vacanza pochi giorni.',
        'A group for every level, every day. Ideal for short stays.',
        'C:\Tarvelo\Immagini\Web\consumo.jpg', 'a-consumo',
        6, 0, 0, 1, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 60,
        '09:00:00', '11:00:00', '14:00:00', '16:00:00', 0),
    (3, 60, 6, 5, 'Stagionale sabato',
        'Corso stagionale del sabato', 'Saturday season course', 'Saisonkurs am Samstag',
        'Dieci sabati in due moduli', 'Ten Saturdays in two modules', 'Zehn Samstage in zwei Modulen',
        'Un sabato alla settimana per tutta la stagione: tecnica, sicurezza e tanta neve.',
        'One Saturday a week all season long.',
        'C:\Tarvelo\Immagini\Web\stagionale.jpg', 'stagionale-sabato',
        10, 0, 0, 0, -1, -1, 0, 0, 0, 0, 6, 14, -1, 1, 0, 0, 100, 60,
        '09:00:00', '11:00:00', '09:00:00', '11:00:00', 0),
    (4, 30, 3, 4, 'Snowboard 3 pom.',
        'Snowboard – 3 pomeriggi', 'Snowboard – 3 afternoons', 'Snowboard – 3 Nachmittage',
        'Si parte il lunedì o il giovedì', 'Starts on Monday or Thursday', 'Beginn Montag oder Donnerstag',
        'Tre pomeriggi nello snowpark con i nostri maestri di snowboard.', 'Three afternoons in the snowpark.',
        'C:\Tarvelo\Immagini\Web\snowboard.jpg', 'snowboard',
        3, 3, 0, 0, 0, -1, 0, 0, 0, 0, 10, 0, 0, 1, 1, 50, 0, 60,
        '14:00:00', '16:00:00', '14:00:00', '16:00:00', 0),
    (5, 80, 7, 1, 'Settimana speciale',
        'Settimana bianca speciale', 'Special snow week', 'Spezielle Schneewoche',
        'Offerta a tempo: 5 mattine di sci', 'Limited offer: 5 mornings of skiing', 'Befristetes Angebot: 5 Vormittage',
        'Cinque mattine di corso a un prezzo speciale, solo per questa settimana.', 'Five course mornings at a special price.',
        'C:\Tarvelo\Immagini\Web\settimana_speciale.jpg', 'settimana-speciale',
        5, 5, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 150, 60,
        '09:00:00', '11:00:00', '09:00:00', '11:00:00', 0),
    (6, 40, 4, 3, 'Sci Club allenamenti',
        'Sci Club – allenamenti agonistici', 'Ski club – race training', 'Skiclub – Renntraining',
        'Dal lunedì al venerdì, per i soci', 'Monday to Friday, members only', 'Montag bis Freitag, nur Mitglieder',
        'Allenamenti tra i pali con gli allenatori del club.' || char(13) || char(10) || 'Tessera FISI obbligatoria.',
        'Gate training with the club''s coaches.',
        'C:\Tarvelo\Immagini\Web\sci_club.jpg', 'sci-club',
        5, 5, 0, 0, 0, 0, 0, 0, -1, 0, 8, 18, -1, 0, 0, 0, 0, 60,
        '14:00:00', '16:00:00', '14:00:00', '16:00:00', 0),
    (7, 50, 5, 5, 'Freeride giornata',
        'Giornata di freeride con guida', 'Guided freeride day', 'Geführter Freeride-Tag',
        'Fuoripista in sicurezza: ARTVA, pala e sonda inclusi', 'Off-piste safely: transceiver, shovel and probe included',
        'Sicher im Gelände: LVS, Schaufel und Sonde inklusive',
        'Una giornata intera con una guida alpina sulle discese più belle della valle.', 'A full day with a mountain guide.',
        'C:\Tarvelo\Immagini\Web\freeride.jpg', 'freeride',
        1, 1, 0, 0, 0, 0, -1, 0, 0, 0, 16, 70, 0, 1, 1, 30, 0, 60,
        '09:00:00', '16:00:00', '09:00:00', '16:00:00', -1);

-- Course i (0-based) is course 101 + i of kind i % 8, in its repetition r = i / 8.
CREATE TEMP TABLE demo_course AS
WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c, demo_param WHERE i + 1 < courses)
SELECT i, 101 + i AS IdCorso, i % 8 AS k, i / 8 AS r,
       (i / 8) % 2 = 1 AND i % 8 IN (0, 1, 2) AS pomeriggio
FROM c;

INSERT INTO t_Corsi (IdCorso, IDTipoDiCorso, Codice, Descrizione, NrGiorni, GiorniMin, GiorniSessione, Numpers, Penale,
    Ordine, Attivo, AttivoSuWeb, Zirevir,
    TitoloWebLang1, TitoloWebLang2, TitoloWebLang3, SottoTitoloWebLang1, SottoTitoloWebLang2, SottoTitoloWebLang3,
    DescrizWebLang1, DescrizWebLang2, PictureWeb1, LogoWeb1, Link1,
    TipoPagamentoWeb, TipoAcconto, PercAcconto, ValoreAcconto, ListinoInternet, Settimanale, TipoVenditaWEB,
    SoloDalPrimoGiornoWEB, SoloPrimiGiorni, ContinuativoWEB, minAnni, MaxAnni, ConsentiListaAllieviWEB,
    TipoSelezioneGiornateWEB, IDTipologiaCorsoWEB, IDAgenziaWEB1, IDAgenziaWEB2, IDAgenziaWEB3, IDAgenziaWEB4,
    IDAgenziaWEB5, SoloAgenzieWEB, SplitInizio, SplitFine, MinOreCollettive)
SELECT c.IdCorso, k.tipo, k.codice,
       k.breve || CASE WHEN c.pomeriggio THEN ' pom.' ELSE '' END || ' #' || (c.r + 1),
       k.nrgiorni, 1, k.sessione, 8, 0,
       c.i + 1, -1, -1, k.zirevir,
       k.titolo1 || CASE WHEN c.pomeriggio THEN ' (pomeriggio)' ELSE '' END
                 || CASE WHEN c.r > 0 THEN ' – gruppo ' || (c.r + 1) ELSE '' END,
       k.titolo2 || CASE WHEN c.pomeriggio THEN ' (afternoon)' ELSE '' END
                 || CASE WHEN c.r > 0 THEN ' – group ' || (c.r + 1) ELSE '' END,
       k.titolo3 || CASE WHEN c.pomeriggio THEN ' (Nachmittag)' ELSE '' END
                 || CASE WHEN c.r > 0 THEN ' – Gruppe ' || (c.r + 1) ELSE '' END,
       k.sotto1, k.sotto2, k.sotto3, k.descr1, k.descr2, k.foto, 'C:\Tarvelo\Immagini\Web\logo_orso.png',
       'https://www.scuolasci-orso.example/corsi/' || k.slug,
       k.pagamento, k.acconto, k.perc, k.valore, k.internet, k.settimanale, k.vendita,
       k.dalprimo, k.primigiorni, k.continuativo, k.minanni, k.maxanni, k.listaallievi,
       0, k.tipologia, 0, 0, 0, 0, 0, 0, 0, 0, k.minuti
FROM demo_course c JOIN demo_kind k ON k.k = c.k;

-- Course days. Morning ('M') or afternoon ('P') as the group says.
CREATE TEMP VIEW demo_course_time AS
SELECT c.IdCorso, c.k, c.r,
       CASE WHEN c.pomeriggio THEN k.dalle_p ELSE k.dalle_m END AS dalle,
       CASE WHEN c.pomeriggio THEN k.alle_p ELSE k.alle_m END AS alle,
       CASE WHEN c.pomeriggio OR k.dalle_m >= '12:00:00' THEN 'P' ELSE 'M' END AS ap,
       k.intera,
       CASE WHEN c.r % 2 = 1 AND c.k IN (0, 2) THEN 3 ELSE k.zona END AS zona
FROM demo_course c JOIN demo_kind k ON k.k = c.k;

-- 0 and 2: Monday to Saturday.
INSERT INTO t_RigheCorso (IDCorso, Data, Dalle, Alle, GiornataIntera, IdZona, InWeb, AP, PrimoGiornoWeb, PrimoGiornoWebForzato)
SELECT t.IdCorso, d.data, t.dalle, t.alle, t.intera, t.zona, -1, t.ap, 0, 0
FROM demo_course_time t, demo_days d
WHERE t.k IN (0, 2) AND d.wd <> 0;

-- 2: Sundays held for a private group, not sold.
INSERT INTO t_RigheCorso (IDCorso, Data, Dalle, Alle, GiornataIntera, IdZona, InWeb, AP, PrimoGiornoWeb, PrimoGiornoWebForzato)
SELECT t.IdCorso, d.data, t.dalle, t.alle, t.intera, t.zona, -1, 'R', 0, 0
FROM demo_course_time t, demo_days d
WHERE t.k = 2 AND d.wd = 0;

-- 1: every day from the first Sunday of the season on.
INSERT INTO t_RigheCorso (IDCorso, Data, Dalle, Alle, GiornataIntera, IdZona, InWeb, AP, PrimoGiornoWeb, PrimoGiornoWebForzato)
SELECT t.IdCorso, d.data, t.dalle, t.alle, t.intera, t.zona, -1, t.ap, 0, 0
FROM demo_course_time t, demo_days d, demo_param p
WHERE t.k = 1 AND d.data >= date(p.today, '-10 days', 'weekday 0');

-- 3: the Saturdays from last week on, at most ten; the sixth starts the second module.
INSERT INTO t_RigheCorso (IDCorso, Data, Dalle, Alle, GiornataIntera, IdZona, InWeb, AP, PrimoGiornoWeb, PrimoGiornoWebForzato)
SELECT t.IdCorso, s.data, t.dalle, t.alle, t.intera, t.zona, -1, t.ap, 0, CASE WHEN s.nr = 6 THEN -1 ELSE 0 END
FROM demo_course_time t,
     (SELECT data, row_number() OVER (ORDER BY d) AS nr FROM demo_days WHERE wd = 6 AND d >= -6) s
WHERE t.k = 3 AND s.nr <= 10;
UPDATE t_Corsi SET NrGiorni = (SELECT count(*) FROM t_RigheCorso r WHERE r.IDCorso = t_Corsi.IdCorso)
WHERE IdCorso IN (SELECT IdCorso FROM demo_course WHERE k = 3);

-- 4: weekdays; Thursdays are forced first days.
INSERT INTO t_RigheCorso (IDCorso, Data, Dalle, Alle, GiornataIntera, IdZona, InWeb, AP, PrimoGiornoWeb, PrimoGiornoWebForzato)
SELECT t.IdCorso, d.data, t.dalle, t.alle, t.intera, t.zona, -1, t.ap, 0, CASE WHEN d.wd = 4 THEN -1 ELSE 0 END
FROM demo_course_time t, demo_days d
WHERE t.k = 4 AND d.wd BETWEEN 1 AND 5;

-- 5: Monday to Friday of one week, from the first Monday at least 3 days ahead; each
-- repetition one week later, wrapping so that the week stays inside the season.
INSERT INTO t_RigheCorso (IDCorso, Data, Dalle, Alle, GiornataIntera, IdZona, InWeb, AP, PrimoGiornoWeb, PrimoGiornoWebForzato)
SELECT t.IdCorso, d.data, t.dalle, t.alle, t.intera, t.zona, -1, t.ap, 0, 0
FROM demo_course_time t, demo_days d, demo_param p
WHERE t.k = 5
  AND d.data BETWEEN date(p.today, '+3 days', 'weekday 1', (7 * (t.r % MAX(1, (p.season_days - 10) / 7))) || ' days')
                 AND date(p.today, '+3 days', 'weekday 1', (7 * (t.r % MAX(1, (p.season_days - 10) / 7)) + 4) || ' days');

-- 6: weekdays (second identity).
INSERT INTO t_RigheCorso (IDCorso, Data, Dalle, Alle, GiornataIntera, IdZona, InWeb, AP, PrimoGiornoWeb, PrimoGiornoWebForzato)
SELECT t.IdCorso, d.data, t.dalle, t.alle, t.intera, t.zona, -1, t.ap, 0, 0
FROM demo_course_time t, demo_days d
WHERE t.k = 6 AND d.wd BETWEEN 1 AND 5;

-- 7: every other day, all day.
INSERT INTO t_RigheCorso (IDCorso, Data, Dalle, Alle, GiornataIntera, IdZona, InWeb, AP, PrimoGiornoWeb, PrimoGiornoWebForzato)
SELECT t.IdCorso, d.data, t.dalle, t.alle, t.intera, t.zona, -1, t.ap, 0, 0
FROM demo_course_time t, demo_days d
WHERE t.k = 7 AND (d.d + 10) % 2 = 0;

-- Temporary courses: their own list (agency 0) for 1 .. 5 days and the hotel's own list.
INSERT INTO SC_Listino (IdGiorno, Idstagionalita, IdTipoDiCorso, IdAgenzia, Prezzo)
SELECT g.IdGiorno, -99, c.IdCorso, a.id,
       ROUND(49 * g.Giorni * (1 - 0.03 * MIN(g.Giorni - 1, 6)) * a.f * 2) / 2.0
FROM demo_course c, SC_Giorni g, (SELECT 0 AS id, 1.0 AS f UNION ALL SELECT 2, 0.92) a
WHERE c.k = 5 AND g.abbonamento = 0 AND g.Giorni <= 5;

-- Hidden levels: the kids' courses hide the two top levels, freeride the two lowest.
INSERT INTO t_LivelliNascosti (IdCorso, IDLivelloISO)
SELECT c.IdCorso, l.IDLivelloISO FROM demo_course c, t_LivelliISO l
WHERE (c.k = 1 AND l.IDLivelloISO IN (4, 5)) OR (c.k = 7 AND l.IDLivelloISO IN (1, 2));

DROP VIEW demo_course_time;
DROP TABLE demo_course;
DROP TABLE demo_kind;
DROP TABLE demo_tipo;
DROP TABLE demo_private;
DROP TABLE demo_hotel;
DROP TABLE demo_n;
DROP TABLE demo_days;
DROP TABLE demo_param;
