// A lock on one byte of a file, held by this process until released or until the process
// ends, whatever becomes of it: the kernel drops it with the process (a killed run leaves
// nothing behind). Locks of different bytes do not meet, so one file can hold a lock per
// school. The byte is far past any data, so it never meets the database's own locks.
// Linux: an open-file-description lock (fcntl); Windows: LockFileEx.
#pragma once

#include <cstdint>
#include <filesystem>

namespace tw {

class FileByteLock {
public:
    FileByteLock() = default;
    ~FileByteLock();
    FileByteLock(FileByteLock&& other) noexcept;
    FileByteLock& operator=(FileByteLock&& other) noexcept;
    FileByteLock(const FileByteLock&) = delete;
    FileByteLock& operator=(const FileByteLock&) = delete;

    // Takes the lock of byte `key` of `file` without waiting: true when it is now held, false
    // when another holder has it. Raises Error when the file cannot be opened.
    bool TryLock(const std::filesystem::path& file, int64_t key);
    void Release();
    bool Held() const { return file_ != kNone; }

private:
    // The file's descriptor (Linux) or handle (Windows, whose invalid handle is -1 too).
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t file_ = kNone;
};

}  // namespace tw
