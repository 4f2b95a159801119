#include "platform/FileLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/Error.h"

namespace tw {
namespace {

// Far beyond the pages a database file will ever have.
constexpr off_t kLockBase = off_t{1} << 40;

}  // namespace

FileByteLock::~FileByteLock() { Release(); }

FileByteLock::FileByteLock(FileByteLock&& other) noexcept : file_(std::exchange(other.file_, kNone)) {}

FileByteLock& FileByteLock::operator=(FileByteLock&& other) noexcept {
    if (this != &other) {
        Release();
        file_ = std::exchange(other.file_, kNone);
    }
    return *this;
}

bool FileByteLock::TryLock(const std::filesystem::path& file, int64_t key) {
    Release();
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw Error("Cannot open '" + file.string() + "' to lock it: " + std::strerror(errno));
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockBase + static_cast<off_t>(key);
    lock.l_len = 1;
    // Open-file-description locks: unlike process locks they are not dropped when the
    // database library closes another descriptor of the same file.
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        int error = errno;
        ::close(fd);
        if (error == EAGAIN || error == EACCES) return false;
        throw Error("Cannot lock '" + file.string() + "': " + std::strerror(error));
    }
    file_ = fd;
    return true;
}

void FileByteLock::Release() {
    if (file_ != kNone) ::close(static_cast<int>(file_));
    file_ = kNone;
}

}  // namespace tw
