/*
 * Fills the configuration properties from the first row of the local database's Master, Master2,
 * Master3 and Master4 tables, and rounds prices by the configured rounding mode. Layout is the
 * single table of rules: for each property it gives the column that fills it, how the column's
 * value is taken, what a Null gives and the default. ImpostaDefault, ReadTable and
 * LeggiConfigurazione all walk that table. LeggiConfigurazione sets the defaults first and then
 * reads each query in turn, so a property whose table is empty, fails or lacks its column keeps
 * its default, or its earlier value where it has none.
 */
#include "config/CConfigurazione.h"

#include <cmath>
#include <optional>
#include <variant>

#include "localdb/CTarveloDS.h"
#include "localdb/LocalObjects.h"
#include "platform/Error.h"
#include "platform/NumberText.h"
#include "platform/Recordset.h"
#include "platform/Text.h"
#include "platform/UserSettings.h"

namespace tw {

namespace {

using Field = std::variant<bool*, int16_t*, int32_t*, double*, std::string*, Variant*>;

// How a column's value becomes the property's value.
enum class Taken {
    Text,             // the value as text
    TrimmedText,      // the value as text, blanks at both ends removed
    Number,           // the value converted to the property's type
    NumberZeroIsOne,  // as Number, but a result of 0 becomes 1
    LeadingNumber,    // the number the value's text begins with (none gives 0)
    Raw,              // the value as it is, Null included
};

// What a Null in the column gives.
enum class OnNull {
    Blank,      // empty text, 0 or False
    Unchanged,  // the property keeps its value
    One,        // 1
    Null,       // Null itself (raw values)
};

// Converts `value` to the field's type and stores it; raises Error, leaving the field as it
// was, when the conversion fails.
void Assign(const Field& field, const Variant& value) {
    std::visit(
        [&value](auto* target) {
            using T = std::remove_pointer_t<decltype(target)>;
            // Each branch picks the Variant conversion for the target's type. The last branch
            // copies the value unconverted, so only Variant* fields can hold a Null.
            if constexpr (std::is_same_v<T, bool>) *target = value.toBool();
            else if constexpr (std::is_same_v<T, int16_t>) *target = value.toInt();
            else if constexpr (std::is_same_v<T, int32_t>) *target = value.toLong();
            else if constexpr (std::is_same_v<T, double>) *target = value.toDouble();
            else if constexpr (std::is_same_v<T, std::string>) *target = value.toText();
            else *target = value;
        },
        field);
}

// Value-initialises the target: false, 0, 0.0, an empty string or a default-constructed Variant.
void Blank(const Field& field) {
    std::visit([](auto* target) { *target = {}; }, field);
}

// The default of a property that ImpostaDefault leaves alone.
constexpr std::nullopt_t kNotReset = std::nullopt;

}  // namespace

// One rule of the layout. It pairs a property with its column, its taking and Null rules, and its
// default.
struct CConfigurazione::Setting {
    Field field;
    const char* column;  // null: no table fills it
    Taken taken;
    OnNull onNull;
    std::optional<Variant> byDefault;  // nothing: ImpostaDefault leaves it alone
    // For a property computed from others of its table once they have been read.
    Variant (*derive)(const Values&) = nullptr;
};

// One query, and the rules applied in order to the first row it returns.
struct CConfigurazione::SettingsTable {
    const char* sql;  // null: the properties that no table fills
    std::vector<Setting> settings;
};

// Rebuilt on each call. The pointers refer to v_ and to this object's own members, so the result
// is only usable while this object lives. Order inside a table matters: a derived entry must come
// after the entries it reads.
std::vector<CConfigurazione::SettingsTable> CConfigurazione::Layout() {
    using enum Taken;
    using enum OnNull;
    Values& v = v_;
    // Tables are read in this order. FileIntestazioneFatt and FilePiePaginaFatt are members of the
    // object itself, not of v_.
    return {
        {"SELECT * FROM Master",
         {
             {&v.TarveloWEBC, "Web2Collettivi", LeadingNumber, Unchanged, false},
             {&v.TarveloWEBP, "Web2Private", LeadingNumber, Unchanged, false},
             {&v.TarveloWEB, nullptr, Raw, Unchanged, false,
              [](const Values& x) { return Variant(x.TarveloWEBC || x.TarveloWEBP); }},
             {&v.URL, "URL_TvWeb2", Text, Blank, ""},
             {&v.UserId, "UserID_TvWeb2", Text, Blank, ""},
             {&v.Password, "Password_TvWeb2", Text, Blank, ""},
             {&v.Porta, "Porta_TvWeb2", Number, Blank, 25},
             {&v.MinScrittura, "Web2MinScrittura", Number, Blank, 30},
             {&v.MinLettura, "Web2MinLettura", Number, Blank, 15},
             {&v.codiceScuola, "codiceScuolaWEB", Text, Blank, ""},
             {&v.ListinoCorsixStagionalita, "ListinoCorsixStagionalita", Number, Unchanged, false},
             {&v.InizioStagione, "InizioStagione", Raw, Null, Variant()},
             {&v.FineStagione, "FineStagione", Raw, Null, Variant()},
             {&v.ArrotondamentoVIP, "ArrotondamentoVIP", Number, Unchanged, 0},
             {&v.NomeScuola, "NomeScuola", Text, Unchanged, ""},
             {&v.RagioneSociale, "RagioneSociale", Text, Unchanged, ""},
             {&v.indirizzo, "Indirizzo", Text, Unchanged, ""},
             {&v.Citta, "Citta", Text, Unchanged, ""},
             {&v.CAP, "CAP", Text, Unchanged, ""},
             {&v.Provincia, "Provincia", Text, Unchanged, ""},
             {&v.CodiceScuolaWEB, "CodiceScuolaWEB", Text, Unchanged, ""},
             {&v.PIVA, "PIVA", Text, Unchanged, ""},
             {&v.SMTPServer, "SMTPServer", Text, Blank, ""},
             {&v.SMTPAutentication, "SMTPAutentication", Number, Blank, false},
             {&v.SMTPPort, "SMTPPort", Number, Blank, 25},
             {&v.POP3Server, "POP3Server", Text, Blank, ""},
             {&v.SMTPSSL, "SMTPSSL", Number, Blank, false},
             {&v.SMTPTLS, "SMTPTLS", Number, Blank, false},
             {&v.UserNameServer, "UserNameServer", Text, Blank, ""},
             {&v.PasswordServer, "PasswordServer", Text, Blank, ""},
             {&v.IndirizzoEMail, "IndirizzoEMail", Text, Blank, ""},
             {&v.PrioritaEMail, "PrioritaEMail", Number, Unchanged, 0},
             {&v.NotificaEMail, "NotificaEMail", Number, Unchanged, 0},
             {&v.TipologiaEMail, "TipologiaEMail", Number, Unchanged, 0},
             {&v.FileLogo, "FileLogo", Text, Blank, ""},
             {&v.Firma, "Firma", Text, Blank, "La Direzione."},
             {&v.TestoPrivacy, "TestoPrivacy", Text, Blank, kNotReset},
             {&v.UtenteEmail, "UtenteEmail", Number, Blank, true},
             {&v.NomeScuolaEmail, "NomeScuolaEmail", Number, Blank, true},
         }},
        {"SELECT * FROM Master2",
         {
             {&v.PrivateConAcconto, "TipoPagamentoWebPrivate", Number, Unchanged, kNotReset},
             {&v.PrivateTipoAcconto, "TipoAccontoPrivate", Number, Unchanged, kNotReset},
             {&v.PrivatePercAcconto, "PercAccontoPrivate", Number, Unchanged, kNotReset},
             {&v.PrivateAcconto, "ValoreAccontoPrivate", Number, Unchanged, kNotReset},
             {&v.VariazioneListiniPriv, "VariazioneListiniPriv", Number, Unchanged, false},
             {&v.ListinoPrivateInternet, "JollyN1", Number, Blank, kNotReset},
             {&FileIntestazioneFatt, "FileIntestazioneFatt", Text, Blank, ""},
             {&FilePiePaginaFatt, "FilePiePaginaFatt", Text, Blank, ""},
             {&v.ValutaEuro, "ValutaEuro", Number, Blank, 1},
             {&v.CambioValutaEuro, "CambioValutaEuro", Number, Blank, 1.0},
             {&v.PDC, "PDC", Number, Blank, false},
         }},
        {"SELECT * FROM Master3",
         {
             {&v.CodFisc, "CodiceFiscale", Text, Blank, ""},
             {&v.euiban, "euiban", Text, Blank, kNotReset},
             {&v.Telefono, "telefono", Text, Blank, kNotReset},
             {&v.eMail, "email", Text, Blank, kNotReset},
             {&v.PathFE, "PathFE", Text, Blank, ""},
             {&v.SiglaREA, "SiglaREA", Text, Blank, ""},
             {&v.numeroREA, "numeroREA", Text, Blank, ""},
             {&v.CapitaleSociale, "CapitaleSociale", Number, Blank, 0},
             {&v.SocioUnico, "SocioUnico", Number, Unchanged, false},
             {&v.InLiquidazione, "InLiquidazione", Number, Unchanged, false},
             {&v.RegimeFiscale, "RegimeFiscale", NumberZeroIsOne, One, 1},
             {&v.Intermediario, "Intermediario", Number, Blank, false},
             {&v.CodiceIDintermediario, "CodiceIDintermediario", Text, Blank, ""},
             {&v.emailIntermediario, "emailIntermediario", Text, Blank, ""},
             {&v.telefonointermediario, "telefonointermediario", Text, Blank, ""},
             {&v.SiglaTrasmissione, "SiglaTrasmissione", Text, Blank, ""},
             {&v.ProgressivoTrasmissione, "ProgressivoTrasmissione", Number, Blank, 0},
             {&v.PECSDI, "PECSDI", Number, Blank, false},
             {&v.IndirizzoPECSDI, "IndirizzoPECSDI", Text, Blank, ""},
             {&v.AllegatoPDFSDI, "AllegatoPDFSDI", Number, Blank, false},
             {&v.NrStampeFatture, "NrCopieFattura", Number, Blank, 1},
             {&v.IDAliquotaSpeseIncasso, "IDAliquotaSpeseIncasso", Number, Blank, 0},
             {&v.IDAliquotaSpeseBolli, "IDAliquotaSpeseBolli", Number, Blank, 0},
             {&v.PrezziIVAEsclusa, "PrezziIVAEsclusa", Number, Blank, false},
             {&v.FatturaPersonalizzata, "FatturaPersonalizzata", Number, Blank, false},
             {&v.AnnoLabel, "Annolabel", Number, Blank, 0},
             {&v.PercRitenuta, "PercRitenuta", Number, Blank, kNotReset},
             {&v.TipoPagamentoRitenuta, "TipoPagamentoRitenuta", Number, Blank, kNotReset},
             {&v.ImportoBollo, "Importobollo", Number, Blank, kNotReset},
             {&v.LimiteOpEsenti, "LimiteOpEsenti", Number, Blank, kNotReset},
             {&v.ModalitaBollo, "ModalitaBollo", Number, Blank, kNotReset},
             {&v.BolloSuF24, "BolloSuF24", Number, Blank, kNotReset},
             {&v.BolloCaricoCliente, "BolloCaricocliente", Number, Blank, kNotReset},
         }},
        // An empty Master4 keeps its defaults and gets no row: reading writes nothing.
        {"SELECT * FROM Master4",
         {
             {&v.FAllegato2, "FileAllegato2", Text, Blank, ""},
             {&v.EMailInCopia, "EMailInCopia", Text, Blank, ""},
             {&v.IDCassaWEB, "IDCassaWEB", Number, Blank, 0},
             {&v.TipoDocumentoIva, "TipoDocumentoIva", Number, Blank, 0},
             {&v.ServizioWEBFatture, "ServizioWEBFatture", Number, Blank, false},
             {&v.ServizioWEBRT, "ServizioWEBRT", Number, Blank, false},
             {&v.ServizioWEBCAPARRE, "ServizioWEBCAPARRE", Number, Blank, false},
             {&v.emailFatturazioneWEB, "emailFatturazioneWEB", Number, Blank, false},
             {&v.CreaFileXmlWEB, "CreaFileXmlWEB", Number, Blank, false},
             {&v.codiceScuolaAlt, "codiceScuolaAlt", TrimmedText, Blank, ""},
         }},
        // No column: the taking and Null rules of these are never used.
        {nullptr,
         {
             {&v.PacchettiANTISPAM, nullptr, Raw, Unchanged, 0},
             {&v.DelayANTISPAM, nullptr, Raw, Unchanged, 0},
             {&v.RepartoVuzoriduruRT, nullptr, Raw, Unchanged, 1},
             {&v.CassaRTVuzoriduru, nullptr, Raw, Unchanged, 0},
             {&v.RepartoScuola, nullptr, Raw, Unchanged, kNotReset},
         }},
    };
}

// Entries with kNotReset are skipped and keep their current value. Each other default goes through
// Assign, so it is converted to the field's type. For example, Firma becomes "La Direzione." and
// RegimeFiscale becomes 1.
void CConfigurazione::ImpostaDefault() {
    for (const SettingsTable& table : Layout())
        for (const Setting& s : table.settings)
            if (s.byDefault) Assign(s.field, *s.byDefault);
}

void CConfigurazione::ReadTable(const SettingsTable& table) {
    // Only the first row is ever used; later rows are ignored.
    Recordset rs = db_.DS().OpenRecordset(table.sql, true);
    try {
        // MoveFirst raising Error is taken as "no row to read". It is caught here so that one
        // empty table does not stop the other tables from being read.
        rs.MoveFirst();
    } catch (const Error&) {
        return;  // no row, or the query failed: the table's properties keep their defaults
    }
    for (const Setting& s : table.settings) {
        // A derived entry has no column and is computed from v_ as it stands now, after the
        // earlier entries of this table have been read. For example, TarveloWEBC 0 and TarveloWEBP
        // 2 give TarveloWEB True. It is only computed when the table had a row.
        if (!s.column) {
            if (s.derive) Assign(s.field, s.derive(v_));
            continue;
        }
        // One column that is missing or cannot be converted must not keep the others out.
        try {
            // A missing column raises Error here. The catch below skips just this entry.
            const Variant& value = rs[s.column];
            // The Null rule is checked before the taking rule. With OnNull::Null the code falls
            // through to the taking rule, so a Raw field stores the Null itself. For example, a
            // Null RegimeFiscale gives 1 through OnNull::One.
            if (value.isNull() && s.onNull != OnNull::Null) {
                switch (s.onNull) {
                    case OnNull::Blank: Blank(s.field); break;
                    case OnNull::One: Assign(s.field, Variant(1)); break;
                    default: break;  // Unchanged
                }
                continue;
            }
            // Each case builds a Variant, and Assign converts it to the field's type. A conversion
            // that fails raises Error, and the field keeps its value.
            switch (s.taken) {
                // Text goes through toText first, so the field receives the column's text form,
                // whatever the column's type.
                case Taken::Text: Assign(s.field, Variant(value.toText())); break;
                case Taken::TrimmedText: Assign(s.field, Variant(TrimBlanks(value.toText()))); break;
                case Taken::Number:
                // Number and Raw both hand the value over as it is; the conversion happens in
                // Assign. The two differ only in their Null rules in the layout.
                case Taken::Raw: Assign(s.field, value); break;
                // A stored 0 becomes 1 and any other value is kept, so 3 stays 3. A Null never
                // reaches this case because its rule is One.
                case Taken::NumberZeroIsOne: {
                    int32_t n = value.toLong();
                    Assign(s.field, Variant(n == 0 ? 1 : n));
                    break;
                }
                case Taken::LeadingNumber: Assign(s.field, Variant(tw::LeadingNumber(value.toText()))); break;
            }
        } catch (const Error&) {
        }
    }
}

// PathFT is read from the user settings before the database check, so it is set even when the call
// returns false. Without a data source nothing else is touched, not even the defaults.
bool CConfigurazione::LeggiConfigurazione() {
    PathFT = GetSetting(kSettingsApplication, kSettingsSection, kPathFTKey);
    if (!db_.HasDS()) return false;
    ImpostaDefault();
    for (const SettingsTable& table : Layout())
        if (table.sql) ReadTable(table);
    return true;
}

double CConfigurazione::PrezzoArrotondato(double Prezzo) const {
    // floor moves negative prices downwards. For example, -1.2 gives a whole part of -2 and a
    // fraction of 0.8, so the modes below round negative prices by that fraction.
    const double whole = std::floor(Prezzo);
    const double fraction = Prezzo - whole;
    // Any mode not listed, 0 included, returns the price unchanged.
    switch (ArrotondamentoVIP()) {
        // Rounding is delegated to RoundHalfEven.
        case 1: return RoundHalfEven(Prezzo);
        // Rounds down to the half unit: 12.7 gives 12.5 and 12.3 gives 12.
        case 2:
            if (fraction == 0) return Prezzo;
            return fraction >= 0.5 ? whole + 0.5 : whole;
        // Drops the fraction: 12.7 gives 12.
        case 3: return whole;
        // Rounds up to the next half unit: 12.3 gives 12.5 and 12.7 gives 13. A whole price is
        // returned as it is; without that check, 12 would give 12.5 because its fraction of 0 is
        // below 0.5.
        case 4:
            if (fraction == 0) return Prezzo;
            return fraction < 0.5 ? whole + 0.5 : whole + 1;
        // Rounds up to the next whole unit: 12.1 gives 13. The check for a zero fraction keeps 12
        // at 12 instead of giving 13.
        case 5:
            if (fraction == 0) return Prezzo;
            return whole + 1;
        default: return Prezzo;
    }
}

}  // namespace tw
