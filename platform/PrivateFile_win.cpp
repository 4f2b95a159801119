// Windows: the files are written as the program always wrote them, an ordinary create,
// replace or append through the C++ library, wherever the name leads; who may read them is
// decided by the folder's permissions (its ACLs), not by permission bits.
#include "platform/PrivateFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/Error.h"

namespace tw {

void WritePrivateFile(const std::filesystem::path& file, std::string_view bytes, FileWrite how) {
    std::ofstream out(file, std::ios::binary | (how == FileWrite::Append ? std::ios::app : std::ios::trunc));
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) throw Error("Cannot write '" + file.string() + "': " + std::strerror(errno));
}

void MovePrivateFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);  // replaces `to`
    if (ec) throw Error("Cannot rename '" + from.string() + "' to '" + to.string() + "': " + ec.message());
}

// The permission bits of a Windows file say nothing of who may read it: no warning is given.
bool ReadableByOthers(const std::filesystem::path&) { return false; }

}  // namespace tw
