/*
 * Writes and removes the run's files in one folder. A failure is printed on standard error with
 * the escaped path and reason, and it sets failed_, which then stays set.
 */
#include "publication/LogFiles.h"

#include <iostream>
#include <system_error>

#include "platform/Error.h"
#include "platform/PrivateFile.h"
#include "platform/Text.h"

namespace tw {

bool LogFiles::Write(const std::string& name, const std::string& text) {
    const std::filesystem::path file = folder_ / name;
    try {
        WritePrivateFile(file, EscapeControls(text), FileWrite::Replace);
        return true;
    } catch (const Error& e) {
        std::cerr << "TarveloWEB: impossibile scrivere " << EscapeControls(file.string()) << ": "
                  << EscapeControls(e.what()) << "\n";
    }
    failed_ = true;
    return false;
}

bool LogFiles::Remove(const std::string& name) {
    const std::filesystem::path file = folder_ / name;
    std::error_code ec;
    // The error_code overload does not throw, and a missing file gives no error, so it counts as
    // removed.
    std::filesystem::remove(file, ec);
    if (!ec) return true;
    std::cerr << "TarveloWEB: impossibile cancellare " << EscapeControls(file.string()) << ": " << ec.message() << "\n";
    failed_ = true;
    return false;
}

}  // namespace tw
