#include "app/Main.h"

#include <cstdlib>

#include "app/FrontEnd.h"
#include "app/RunContext.h"
#include "app/frmMain.h"
#include "localdb/CTarvelo.h"
#include "platform/Error.h"

namespace tw {

std::string ChosenFrontEnd() {
    const char* forced = std::getenv("TARVELOWEB_UI");
    if (forced && *forced) return forced;
#ifdef TW_HAVE_FLTK
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return "window";
#endif
    return "console";
}

int Main(const std::vector<std::string>& args, const std::string& programDir, FrontEnd& ui) {
    return Main(args, programDir, ui, WebDatabaseWrapper());
}

int Main(const std::vector<std::string>& args, const std::string& programDir, FrontEnd& ui,
         const WebDatabaseWrapper& wrap) {
    ui.DoEvents();
    RunContext context(programDir, ui);  // run flags start at their defaults
    context.wrapWebDatabase = wrap;
    std::string commandLine;
    for (const auto& a : args) commandLine += (commandLine.empty() ? "" : " ") + a;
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
            return 2;  // no local database configured
        }
        if (form.IsLoaded()) form.Form_Activate();
        status = form.ExitStatus();
    } catch (const EndProgram& end) {
        status = end.status;
    } catch (const Error& e) {
        ui.ReportStop(e.what());
        status = 5;
    }
    return status;
}

}  // namespace tw
