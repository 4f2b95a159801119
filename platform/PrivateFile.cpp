#include "platform/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/Error.h"

namespace tw {
namespace {

constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;  // 0600

[[noreturn]] void Refuse(const char* what, const std::filesystem::path& file, const std::string& why) {
    throw Error(std::string(what) + " '" + file.string() + "': " + why);
}

// One open descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Closes it now, for the caller to hear of a failure (a full disk may be told only here).
    int Close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

// Opens `file` without following a symbolic link in its place. Never waits: a pipe put in
// its place with nobody reading it would otherwise hold the run for ever.
Descriptor OpenNoFollow(const char* what, const std::filesystem::path& file, int flags) {
    int fd;
    do {
        fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kPrivateMode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return Descriptor(fd);
    const int error = errno;
    struct stat link {};
    if (error == ELOOP && ::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        Refuse(what, file, "it is a symbolic link, which is not followed: remove it, the program writes a file of its own");
    Refuse(what, file, std::strerror(error));
}

// Refuses what is not a plain file with this one name, and narrows a file of ours that
// others may read or write.
void MakePrivate(const char* what, const std::filesystem::path& file, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) Refuse(what, file, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) Refuse(what, file, "it is not a plain file");
    // Another name of the same file may be anywhere, even where we must not write.
    if (st.st_nlink > 1) Refuse(what, file, "the file has another name (a hard link), so it is not written through");
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && st.st_uid == ::geteuid() && ::fchmod(fd, kPrivateMode) != 0)
        Refuse(what, file, std::string("cannot narrow its permissions to 0600: ") + std::strerror(errno));
}

}  // namespace

void WritePrivateFile(const std::filesystem::path& file, std::string_view bytes, FileWrite how) {
    const char* what = "Cannot write";
    // Not truncated on opening: only once it is known to be ours to write.
    Descriptor fd = OpenNoFollow(what, file, O_WRONLY | O_CREAT | (how == FileWrite::Append ? O_APPEND : 0));
    MakePrivate(what, file, fd.Get());
    if (how == FileWrite::Replace && ::ftruncate(fd.Get(), 0) != 0) Refuse(what, file, std::strerror(errno));
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd.Get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) Refuse(what, file, written < 0 ? std::strerror(errno) : "nothing could be written");
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    if (fd.Close() != 0) Refuse(what, file, std::strerror(errno));
}

void MovePrivateFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    const char* what = "Cannot rename";
    Descriptor fd = OpenNoFollow(what, from, O_RDONLY);
    MakePrivate(what, from, fd.Get());
    // rename() moves a name: it follows no link, neither at `from` nor at `to`.
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw Error(std::string(what) + " '" + from.string() + "' to '" + to.string() + "': " + std::strerror(errno));
}

bool ReadableByOthers(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    return (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

}  // namespace tw
