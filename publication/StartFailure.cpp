/*
 * Builds the texts that say where the cloud and local databases are, puts a driver's reason on one
 * line, and records a start that was refused. The folder-only CloudTarget reads [TarveloWeb] Nome
 * from the settings file, loads the web settings it names, and describes them through the other
 * overload. ReportStartFailure hands the text to the front end when messages are off, and appends
 * it to SiteUpdateErr.txt when the run publishes everything or shows no messages.
 */
#include "publication/StartFailure.h"

#include "localdb/CTarveloDS.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "publication/FrontEnd.h"
#include "publication/LogFiles.h"

namespace tw {

std::string CloudTarget(const WebDatabaseSettings& settings, const std::filesystem::path& programDir) {
    if (settings.Embedded()) {
#ifdef TW_HAVE_SQLITE
        std::filesystem::path file(settings.databaseName);
        // A relative name is joined to the program's folder and an absolute one is kept, so
        // "web.db" with the folder /opt/tw gives "file /opt/tw/web.db".
        return "file " + (file.is_absolute() ? file : programDir / file).string();
#else
        // No embedded cloud file in this build: the cloud needs a server.
        (void)programDir;
        return "nessun server ([TarveloWeb] Server vuoto)";
#endif
    }
    // Only the server name is trimmed. The password is never added, whatever the settings hold.
    std::string text = "server " + TrimBlanks(settings.server) + ", database " + settings.databaseName;
    if (!settings.user.empty()) text += ", utente " + settings.user;
    if (!settings.driver.empty()) text += ", driver " + settings.driver;
    return text;
}

std::string CloudTarget(const std::filesystem::path& programDir) {
    std::string name = GetPrivateProfileString(programDir / CTarveloDS::kIniFile, "TarveloWeb", "Nome");
    return CloudTarget(ReadWebDatabaseSettings(programDir, name), programDir);
}

std::string LocalDatabaseTarget(const std::filesystem::path& programDir) {
    std::string connection = GetPrivateProfileString(programDir / CTarveloDS::kIniFile, "DataBase", "Nome");
    if (TrimBlanks(connection).empty()) return "(non configurato)";
    return LocalDatabaseDescription(connection, programDir);
}

std::string OneLine(const std::string& reason) {
    std::string out;
    for (char c : reason) {
        bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        // Leading blanks are dropped and each run of blanks becomes one space, so "a\r\n  b" gives
        // "a b".
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    // A trailing run of blanks leaves exactly one space, which is removed here, so the result
    // never ends in a space.
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void ReportStartFailure(const RunFlags& flags, FrontEnd& ui, const std::filesystem::path& programDir,
                        const std::string& text) {
    if (!flags.MostraMessaggi) ui.ReportStop(text);
    // When messages are shown and the run is not a full publication, nothing is written: the
    // message box is the only trace.
    if (!flags.PubblicaTutto && flags.MostraMessaggi) return;
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone carriage return becomes CRLF and an existing CRLF is copied unchanged, so every
        // line in the file ends the same way. The whole text then gets one more CRLF.
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) lines += "\r\n";
        else lines += text[i];
    }
    // A file that cannot be written is said on standard error; the status already says the
    // run did not start.
    LogFiles(programDir).Write("SiteUpdateErr.txt", lines + "\r\n");
}

}  // namespace tw
