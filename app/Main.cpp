#include "app/Main.h"

#include "app/frmMain.h"
#include "config/CConfigurazione.h"
#include "localdb/CTarveloDS.h"
#include "platform/Error.h"
#include "platform/Process.h"
#include "platform/UserSettings.h"
#include "platform/Utf16.h"
#include "publication/CTarvelo.h"
#include "publication/CommandLine.h"
#include "publication/FrontEnd.h"
#include "publication/RunContext.h"
#include "publication/RunLog.h"
#include "publication/SettingsFileCheck.h"
#include "publication/StartFailure.h"

namespace tw {
namespace {

// The per-user setting the run reads, and where from (the registry key on Windows), so that
// the log shows whether a school's value was found.
std::string UserSettingsTrace() {
    const std::string value = GetSetting(CConfigurazione::kSettingsApplication, CConfigurazione::kSettingsSection,
                                         CConfigurazione::kPathFTKey);
    return std::string(CConfigurazione::kPathFTKey) + "=" + (value.empty() ? "(vuoto)" : value) + " (" +
           UserSettingsPlace(CConfigurazione::kSettingsApplication, CConfigurazione::kSettingsSection) + ")";
}

}  // namespace

std::string ChosenFrontEnd(bool printsSomewhere) {
    if (std::string forced = EnvironmentVariable("TARVELOWEB_UI"); !forced.empty()) return forced;
#if defined(TW_HAVE_WINDOW) && defined(_WIN32)
    // Started by the suite, a shortcut or a scheduler: the window. From a prompt, or with its
    // output sent to a file or a pipe: the console, as on Linux without a display.
    if (!printsSomewhere) return "window";
#elif defined(TW_HAVE_WINDOW)
    (void)printsSomewhere;
    if (!EnvironmentVariable("DISPLAY").empty()) return "window";
#else
    (void)printsSomewhere;
#endif
    return "console";
}

int Main(const std::vector<std::string>& args, const std::string& programDir, FrontEnd& ui) {
    return Main(args, programDir, ui, WebDatabaseWrapper());
}

int Main(const std::vector<std::string>& args, const std::string& programDir, FrontEnd& ui,
         const WebDatabaseWrapper& wrap) {
    ui.DoEvents();
    RunContext context(PathFromUtf8(programDir), ui);  // run flags start at their defaults
    context.wrapWebDatabase = wrap;
    // Options (words beginning with "--") are taken out before the selectors are read.
    std::string commandLine;
    for (const auto& a : args) {
        if (a.rfind("--", 0) == 0) {
            if (a == "--dry-run") context.flags.Anteprima = true;
            else if (a == "--completa") context.flags.PubblicazioneCompleta = true;
            else ui.Warning("Opzione sconosciuta, ignorata: " + a);
            continue;
        }
        commandLine += (commandLine.empty() ? "" : " ") + a;
    }

    context.log = RunLog(context.programDir / RunLog::kFileName);
    context.log.Begin({commandLine,
                       std::to_string(TW_VERSION_MAJOR) + "." + std::to_string(TW_VERSION_MINOR) + "." +
                           std::to_string(TW_VERSION_PATCH),
                       LocalDatabaseTarget(context.programDir), CloudTarget(context.programDir),
                       UserSettingsTrace()});
    if (std::string warning = ReadablePasswordWarning(context.programDir); !warning.empty()) context.log.Warning(warning);

    // The window reads the command line when it loads, after the local database has opened.
    // An unattended run (XC) must be silent from the start, and a refused start is reported
    // as the command line asks; R publishes nothing, so leaves no error file either.
    RunFlags asked;
    if (ReadCommandLine(commandLine, asked) == CommandLineAction::EndAtOnce) asked.PubblicaTutto = false;
    if (!asked.MostraMessaggi) {
        context.flags.MostraMessaggi = false;
        context.flags.ModoSilenzioso = true;
        ui.Collapse();
    }

    int status = 0;
    try {
        CTarvelo root(context);
        frmMain form(root, ui, commandLine);
        bool unloaded = false;
        auto load = [&] { form.Form_Load(); };
        if (!root.Initialize(load, [&] {
                if (!unloaded) form.Form_Unload();
                unloaded = true;
            })) {
            // No local database configured; the message names the settings file.
            ReportStartFailure(asked, ui, context.programDir, root.TVDB().DS().StartFailure());
            status = 2;
        } else {
            if (form.IsLoaded()) form.Form_Activate();
            status = form.ExitStatus();
        }
        // errQuery.txt not written: a file beside the program, as the exit status tells.
        if (status == 0 && !root.TVDB().DS().WriteFailure().empty()) status = 1;
    } catch (const EndProgram& end) {
        status = end.status;
        if (!end.message.empty()) ReportStartFailure(asked, ui, context.programDir, end.message);
    } catch (const Error& e) {
        context.log.Error(e.what());
        ui.ReportStop(e.what());
        status = 5;
    }
    // A log that could not be written (or rotated) is a file beside the program not written.
    if (status == 0 && !context.log.WriteFailure().empty()) status = 1;
    context.log.End(status);
    if (!context.log.WriteFailure().empty()) {
        ui.Warning(context.log.WriteFailure());
        if (status == 0) status = 1;
    }
    return status;
}

}  // namespace tw
