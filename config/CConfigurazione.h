// CConfigurazione: the school's settings — identity and codes, web-shop flags, season dates,
// private-lesson deposit rules, price rounding, and the mail, invoicing and tax settings of
// the wider suite. Filled once at start-up by LeggiConfigurazione from the single-row
// settings tables Master, Master2, Master3, Master4 and the per-user setting PathFT, then
// read-only (RepartoScuola and ProgressivoTrasmissione also have setters).
//
// Reading never raises: a missing or empty settings table leaves its properties at their
// defaults, and a column that cannot be converted leaves that one property as it was.
// A freshly created object holds zeros, empty texts and Empty variants until it is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Variant.h"

namespace tw {

class LocalObjects;

class CConfigurazione {
public:
    // Where PathFT lives among the per-user settings (platform/UserSettings).
    static constexpr const char* kSettingsApplication = "Tarvelo";
    static constexpr const char* kSettingsSection = "Configurazione";
    static constexpr const char* kPathFTKey = "PathFT";

    explicit CConfigurazione(LocalObjects& db) : db_(db) {}
    CConfigurazione(const CConfigurazione&) = delete;
    CConfigurazione& operator=(const CConfigurazione&) = delete;

    // Sets every property that has a default to it; the properties without one keep their
    // value. PathFT is not touched.
    void ImpostaDefault();
    // Reads PathFT, then (when the local connection exists) resets the defaults and reads
    // the settings tables. False when there is no local connection to read through; true
    // otherwise, even when some or all tables could not be read.
    bool LeggiConfigurazione();
    // The price rounded by the mode ArrotondamentoVIP: 0 unchanged, 1 to the unit (halves to
    // even), 2 down to the half unit, 3 down to the unit, 4 up to the half unit, 5 up to the
    // unit; any other mode leaves the price unchanged.
    double PrezzoArrotondato(double Prezzo) const;

    // Master
    bool TarveloWEBC() const { return v_.TarveloWEBC; }
    bool TarveloWEBP() const { return v_.TarveloWEBP; }
    bool TarveloWEB() const { return v_.TarveloWEB; }
    const std::string& URL() const { return v_.URL; }
    const std::string& UserId() const { return v_.UserId; }
    const std::string& Password() const { return v_.Password; }
    int16_t Porta() const { return v_.Porta; }
    int16_t MinScrittura() const { return v_.MinScrittura; }
    int16_t MinLettura() const { return v_.MinLettura; }
    const std::string& codiceScuola() const { return v_.codiceScuola; }
    bool ListinoCorsixStagionalita() const { return v_.ListinoCorsixStagionalita; }
    Variant InizioStagione() const { return v_.InizioStagione; }
    Variant FineStagione() const { return v_.FineStagione; }
    int16_t ArrotondamentoVIP() const { return v_.ArrotondamentoVIP; }
    const std::string& NomeScuola() const { return v_.NomeScuola; }
    const std::string& RagioneSociale() const { return v_.RagioneSociale; }
    const std::string& indirizzo() const { return v_.indirizzo; }
    const std::string& Citta() const { return v_.Citta; }
    const std::string& CAP() const { return v_.CAP; }
    const std::string& Provincia() const { return v_.Provincia; }
    const std::string& CodiceScuolaWEB() const { return v_.CodiceScuolaWEB; }
    const std::string& PIVA() const { return v_.PIVA; }
    const std::string& SMTPServer() const { return v_.SMTPServer; }
    bool SMTPAutentication() const { return v_.SMTPAutentication; }
    int16_t SMTPPort() const { return v_.SMTPPort; }
    const std::string& POP3Server() const { return v_.POP3Server; }
    bool SMTPSSL() const { return v_.SMTPSSL; }
    bool SMTPTLS() const { return v_.SMTPTLS; }
    const std::string& UserNameServer() const { return v_.UserNameServer; }
    const std::string& PasswordServer() const { return v_.PasswordServer; }
    const std::string& IndirizzoEMail() const { return v_.IndirizzoEMail; }
    int16_t PrioritaEMail() const { return v_.PrioritaEMail; }
    int16_t NotificaEMail() const { return v_.NotificaEMail; }
    int16_t TipologiaEMail() const { return v_.TipologiaEMail; }
    const std::string& FileLogo() const { return v_.FileLogo; }
    const std::string& Firma() const { return v_.Firma; }
    const std::string& TestoPrivacy() const { return v_.TestoPrivacy; }
    bool UtenteEmail() const { return v_.UtenteEmail; }
    bool NomeScuolaEmail() const { return v_.NomeScuolaEmail; }

    // Master2 (FileIntestazioneFatt and FilePiePaginaFatt are the public fields below)
    int16_t PrivateConAcconto() const { return v_.PrivateConAcconto; }
    int16_t PrivateTipoAcconto() const { return v_.PrivateTipoAcconto; }
    double PrivatePercAcconto() const { return v_.PrivatePercAcconto; }
    double PrivateAcconto() const { return v_.PrivateAcconto; }
    bool VariazioneListiniPriv() const { return v_.VariazioneListiniPriv; }
    bool ListinoPrivateInternet() const { return v_.ListinoPrivateInternet; }
    int32_t ValutaEuro() const { return v_.ValutaEuro; }
    double CambioValutaEuro() const { return v_.CambioValutaEuro; }
    bool PDC() const { return v_.PDC; }

    // Master3
    const std::string& CodFisc() const { return v_.CodFisc; }
    const std::string& euiban() const { return v_.euiban; }
    const std::string& Telefono() const { return v_.Telefono; }
    const std::string& eMail() const { return v_.eMail; }
    const std::string& PathFE() const { return v_.PathFE; }
    const std::string& SiglaREA() const { return v_.SiglaREA; }
    const std::string& numeroREA() const { return v_.numeroREA; }
    double CapitaleSociale() const { return v_.CapitaleSociale; }
    bool SocioUnico() const { return v_.SocioUnico; }
    bool InLiquidazione() const { return v_.InLiquidazione; }
    int16_t RegimeFiscale() const { return v_.RegimeFiscale; }
    bool Intermediario() const { return v_.Intermediario; }
    const std::string& CodiceIDintermediario() const { return v_.CodiceIDintermediario; }
    const std::string& emailIntermediario() const { return v_.emailIntermediario; }
    const std::string& telefonointermediario() const { return v_.telefonointermediario; }
    const std::string& SiglaTrasmissione() const { return v_.SiglaTrasmissione; }
    int32_t ProgressivoTrasmissione() const { return v_.ProgressivoTrasmissione; }
    void SetProgressivoTrasmissione(int32_t value) { v_.ProgressivoTrasmissione = value; }
    bool PECSDI() const { return v_.PECSDI; }
    const std::string& IndirizzoPECSDI() const { return v_.IndirizzoPECSDI; }
    bool AllegatoPDFSDI() const { return v_.AllegatoPDFSDI; }
    int16_t NrStampeFatture() const { return v_.NrStampeFatture; }
    int32_t IDAliquotaSpeseIncasso() const { return v_.IDAliquotaSpeseIncasso; }
    int32_t IDAliquotaSpeseBolli() const { return v_.IDAliquotaSpeseBolli; }
    bool PrezziIVAEsclusa() const { return v_.PrezziIVAEsclusa; }
    bool FatturaPersonalizzata() const { return v_.FatturaPersonalizzata; }
    int16_t AnnoLabel() const { return v_.AnnoLabel; }
    double PercRitenuta() const { return v_.PercRitenuta; }
    int16_t TipoPagamentoRitenuta() const { return v_.TipoPagamentoRitenuta; }
    double ImportoBollo() const { return v_.ImportoBollo; }
    double LimiteOpEsenti() const { return v_.LimiteOpEsenti; }
    int16_t ModalitaBollo() const { return v_.ModalitaBollo; }
    bool BolloSuF24() const { return v_.BolloSuF24; }
    bool BolloCaricoCliente() const { return v_.BolloCaricoCliente; }

    // Master4
    const std::string& FAllegato2() const { return v_.FAllegato2; }
    const std::string& EMailInCopia() const { return v_.EMailInCopia; }
    int32_t IDCassaWEB() const { return v_.IDCassaWEB; }
    int16_t TipoDocumentoIva() const { return v_.TipoDocumentoIva; }
    bool ServizioWEBFatture() const { return v_.ServizioWEBFatture; }
    bool ServizioWEBRT() const { return v_.ServizioWEBRT; }
    bool ServizioWEBCAPARRE() const { return v_.ServizioWEBCAPARRE; }
    bool emailFatturazioneWEB() const { return v_.emailFatturazioneWEB; }
    bool CreaFileXmlWEB() const { return v_.CreaFileXmlWEB; }
    const std::string& codiceScuolaAlt() const { return v_.codiceScuolaAlt; }

    // Filled by no table: defaults, or the value given to the setter.
    int16_t PacchettiANTISPAM() const { return v_.PacchettiANTISPAM; }
    int16_t DelayANTISPAM() const { return v_.DelayANTISPAM; }
    int16_t RepartoVuzoriduruRT() const { return v_.RepartoVuzoriduruRT; }
    int16_t CassaRTVuzoriduru() const { return v_.CassaRTVuzoriduru; }
    int16_t RepartoScuola() const { return v_.RepartoScuola; }
    void SetRepartoScuola(int16_t value) { v_.RepartoScuola = value; }

    // Plain fields, as the rest of the suite reaches them.
    std::string PathFT;                // per-user setting Tarvelo/Configurazione/PathFT
    std::string FileIntestazioneFatt;  // Master2
    std::string FilePiePaginaFatt;     // Master2

private:
    // The values behind the accessors, named as the accessors are.
    struct Values {
        bool TarveloWEBC, TarveloWEBP, TarveloWEB;
        std::string URL, UserId, Password;
        int16_t Porta, MinScrittura, MinLettura;
        std::string codiceScuola;
        bool ListinoCorsixStagionalita;
        Variant InizioStagione, FineStagione;
        int16_t ArrotondamentoVIP;
        std::string NomeScuola, RagioneSociale, indirizzo, Citta, CAP, Provincia, CodiceScuolaWEB, PIVA;
        std::string SMTPServer;
        bool SMTPAutentication;
        int16_t SMTPPort;
        std::string POP3Server;
        bool SMTPSSL, SMTPTLS;
        std::string UserNameServer, PasswordServer, IndirizzoEMail;
        int16_t PrioritaEMail, NotificaEMail, TipologiaEMail;
        std::string FileLogo, Firma, TestoPrivacy;
        bool UtenteEmail, NomeScuolaEmail;

        int16_t PrivateConAcconto, PrivateTipoAcconto;
        double PrivatePercAcconto, PrivateAcconto;
        bool VariazioneListiniPriv, ListinoPrivateInternet;
        int32_t ValutaEuro;
        double CambioValutaEuro;
        bool PDC;

        std::string CodFisc, euiban, Telefono, eMail, PathFE, SiglaREA, numeroREA;
        double CapitaleSociale;
        bool SocioUnico, InLiquidazione;
        int16_t RegimeFiscale;
        bool Intermediario;
        std::string CodiceIDintermediario, emailIntermediario, telefonointermediario, SiglaTrasmissione;
        int32_t ProgressivoTrasmissione;
        bool PECSDI;
        std::string IndirizzoPECSDI;
        bool AllegatoPDFSDI;
        int16_t NrStampeFatture;
        int32_t IDAliquotaSpeseIncasso, IDAliquotaSpeseBolli;
        bool PrezziIVAEsclusa, FatturaPersonalizzata;
        int16_t AnnoLabel;
        double PercRitenuta;
        int16_t TipoPagamentoRitenuta;
        double ImportoBollo, LimiteOpEsenti;
        int16_t ModalitaBollo;
        bool BolloSuF24, BolloCaricoCliente;

        std::string FAllegato2, EMailInCopia;
        int32_t IDCassaWEB;
        int16_t TipoDocumentoIva;
        bool ServizioWEBFatture, ServizioWEBRT, ServizioWEBCAPARRE, emailFatturazioneWEB, CreaFileXmlWEB;
        std::string codiceScuolaAlt;

        int16_t PacchettiANTISPAM, DelayANTISPAM, RepartoVuzoriduruRT, CassaRTVuzoriduru, RepartoScuola;
    };

    struct Setting;        // one property: its column, how the column is taken, its default
    struct SettingsTable;  // the query of one settings table and its properties, in order

    // Every settings table in reading order, then the properties that no table fills.
    std::vector<SettingsTable> Layout();
    // Reads the first row of the table into its properties; without a row it does nothing.
    void ReadTable(const SettingsTable& table);

    LocalObjects& db_;
    Values v_{};  // value-initialised: zeros, empty texts, Empty variants
};

}  // namespace tw
