// The state of one run of the program: the run flags set from the command line, the
// program's folder, the user interface, the web database name and the run log. The layers
// below the publication see only what their own interfaces ask of it (LocalRun here; the
// object root hands the rest out).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "localdb/LocalRun.h"
#include "platform/View.h"
#include "publication/RunLog.h"
#include "web/WebObjects.h"

namespace tw {

struct RunFlags {
    bool PubblicaTutto = true;
    bool PubblicaImpostazioni = false;
    bool PubblicaMaestri = false;
    bool PubblicaListiniPrivate = false;
    bool PubblicaBuoni = false;
    bool PubblicaCorsi = false;
    int32_t CorsoSelezionato = 0;
    bool MostraMessaggi = true;
    bool ModoSilenzioso = false;
    int16_t NumeroCicli = 1;
    // --dry-run: the run goes through every cycle inside transactions that are rolled back at
    // the end (cloud and local database), never marks the school, and says what it would do.
    bool Anteprima = false;
    // --completa: every cycle deletes the school's rows and writes them all anew.
    bool PubblicazioneCompleta = false;
};

struct RunContext final : LocalRun {
    RunContext(std::filesystem::path dir, View& v) : programDir(std::move(dir)), view(&v) {}
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    std::filesystem::path programDir;  // settings file and log files live here
    View* view;
    RunFlags flags;
    std::string webDatabaseName;  // set when the local connection reads the settings file
    WebDatabaseWrapper wrapWebDatabase;
    RunLog log;  // inactive unless the entry procedure opened it

    // Shows a message box when messages are allowed for this run. The run log keeps the
    // message either way (a critical one as an error), so that an unattended run's reasons
    // are on disk.
    void Message(const std::string& text, MsgIcon icon) override {
        if (icon == MsgIcon::Critical) log.Error(text);
        else log.Note(text);
        if (flags.MostraMessaggi) view->MsgBox(text, icon, kAppTitle);
    }
    void ShowMessage(const std::string& text, MsgIcon icon) override { view->MsgBox(text, icon, kAppTitle); }
    bool ShowsMessages() const override { return flags.MostraMessaggi; }
    const std::filesystem::path& ProgramFolder() const override { return programDir; }

    static constexpr const char* kAppTitle = "TarveloWEB";
};

}  // namespace tw
