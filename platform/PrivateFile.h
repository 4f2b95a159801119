// The files the program writes beside itself (its run log, its reports): they hold the
// school's data and its errors, so they are for the account that runs the program alone,
// and they are never written through a link that someone else put in their place.
//
// Linux: a file is opened without following a symbolic link and created with mode 0600; an
// existing file of ours with wider permissions is narrowed to 0600; a symbolic link, or
// anything that is not a plain file with one name (a folder, a pipe, a hard link to another
// file), is refused. Windows: an ordinary create, replace or append, as the program always
// did; who may read the file is the folder's permissions' business.
#pragma once

#include <filesystem>
#include <string_view>

namespace tw {

enum class FileWrite { Replace, Append };

// Writes `bytes` to `file`: in place of what it held, or after it. Raises Error naming the
// file and the reason when it cannot (a symbolic link in its place, no permission, a full disk).
void WritePrivateFile(const std::filesystem::path& file, std::string_view bytes, FileWrite how);

// Renames the plain file `from` to `to`, replacing what `to` was (a symbolic link there is
// replaced, never followed), and narrows it as a write would. A symbolic link at `from` is
// neither followed nor moved: Error, as for any failure, naming the file.
void MovePrivateFile(const std::filesystem::path& from, const std::filesystem::path& to);

// True when the permissions of `file` let its group or others read it. Always false on
// Windows, and when the file cannot be examined (a missing file is nobody's secret).
bool ReadableByOthers(const std::filesystem::path& file);

}  // namespace tw
