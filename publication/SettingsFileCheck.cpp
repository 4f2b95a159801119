#include "publication/SettingsFileCheck.h"

#include "localdb/CTarveloDS.h"
#include "platform/IniFile.h"
#include "platform/PrivateFile.h"
#include "platform/Text.h"

namespace tw {

std::string ReadablePasswordWarning(const std::filesystem::path& programDir) {
    const std::filesystem::path ini = programDir / CTarveloDS::kIniFile;
    // The file's own key: the environment variable that overrides it does not take it out of the file.
    if (TrimBlanks(GetPrivateProfileString(ini, "TarveloWeb", "Password")).empty()) return "";
    if (!ReadableByOthers(ini)) return "";
    const std::string name = ini.string();
    return "il file delle impostazioni " + name +
           " contiene la password del database WEB ([TarveloWeb] Password) ed è leggibile da altri utenti del "
           "sistema. Renderlo leggibile solo all'utente che avvia il programma (chmod 600 \"" + name +
           "\"), oppure togliere la password dal file e metterla nella variabile d'ambiente TARVELOWEB_PASSWORD.";
}

}  // namespace tw
