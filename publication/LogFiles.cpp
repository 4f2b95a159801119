#include "publication/LogFiles.h"

#include <fstream>
#include <iostream>
#include <system_error>

namespace tw {

bool LogFiles::Write(const std::string& name, const std::string& text) {
    const std::filesystem::path file = folder_ / name;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (out) return true;
    }
    std::cerr << "TarveloWEB: impossibile scrivere " << file.string() << "\n";
    failed_ = true;
    return false;
}

bool LogFiles::Remove(const std::string& name) {
    const std::filesystem::path file = folder_ / name;
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (!ec) return true;
    std::cerr << "TarveloWEB: impossibile cancellare " << file.string() << ": " << ec.message() << "\n";
    failed_ = true;
    return false;
}

}  // namespace tw
