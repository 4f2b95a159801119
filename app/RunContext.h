// The state that one run of the program shares between its layers: the run flags set from
// the command line, the program's folder, the user interface, the web database name and the
// run log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/RunLog.h"
#include "platform/View.h"

namespace tw {

class WebDatabase;

// Puts a component of the caller's around the cloud database component (tests inject faults
// this way); the identity when empty.
using WebDatabaseWrapper = std::function<std::unique_ptr<WebDatabase>(std::unique_ptr<WebDatabase>)>;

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

struct RunContext {
    RunContext(std::filesystem::path dir, View& v) : programDir(std::move(dir)), view(&v) {}

    std::filesystem::path programDir;  // settings file and log files live here
    View* view;
    RunFlags flags;
    std::string webDatabaseName;  // set when the local connection reads the settings file
    WebDatabaseWrapper wrapWebDatabase;
    RunLog log;  // inactive unless the entry procedure opened it

    // Shows a message box when messages are allowed for this run. The run log keeps the
    // message either way (a critical one as an error), so that an unattended run's reasons
    // are on disk.
    void Message(const std::string& text, MsgIcon icon) {
        if (icon == MsgIcon::Critical) log.Error(text);
        else log.Note(text);
        if (flags.MostraMessaggi) view->MsgBox(text, icon, kAppTitle);
    }

    static constexpr const char* kAppTitle = "TarveloWEB";
};

// Raised to end the program at once with an exit status (the run's way out of deep calls).
// `message` is what the user was told (a start-up failure's text with its cause), for the
// unattended report; empty when nothing was said.
struct EndProgram {
    int status;
    std::string message;
};

}  // namespace tw
