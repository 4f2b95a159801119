#include "platform/FileLock.h"

#include <windows.h>

#include <utility>

#include "platform/Error.h"
#include "platform/WindowsError.h"

namespace tw {
namespace {

// Far beyond the pages a database file will ever have (and beyond the bytes SQLite locks).
constexpr std::uint64_t kLockBase = std::uint64_t{1} << 40;

HANDLE AsHandle(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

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
    // Shared with every other user of the file: the database engine keeps it open too.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw Error("Cannot open '" + file.string() + "' to lock it: " + WindowsErrorText(GetLastError()));
    const std::uint64_t offset = kLockBase + static_cast<std::uint64_t>(key);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return false;
        throw Error("Cannot lock '" + file.string() + "': " + WindowsErrorText(error));
    }
    // Closing the handle (or the end of the process) drops the lock.
    file_ = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

void FileByteLock::Release() {
    if (file_ != kNone) CloseHandle(AsHandle(file_));
    file_ = kNone;
}

}  // namespace tw
