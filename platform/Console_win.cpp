#include "platform/Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace tw {
namespace {

// A handle that leads somewhere: a console, a file or a pipe.
bool Usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

bool ConsoleMode(HANDLE handle, DWORD& mode) {
    return Usable(handle) && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

// The stream joined to the console this process attached to.
void JoinConsole(FILE* stream, DWORD which) {
    if (!std::freopen("CONOUT$", "w", stream)) return;
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    if (handle != -1) SetStdHandle(which, reinterpret_cast<HANDLE>(handle));
}

// Terminal sequences on, so that a line can be repainted in place; the mode before, to
// restore, or false when the stream is no console or the console cannot take them.
bool TerminalSequences(DWORD which, unsigned long& before) {
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (!ConsoleMode(handle, mode)) return false;
    before = mode;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return false;  // nothing to restore
    return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool IsTerminal(DWORD which) {
    DWORD mode = 0;
    return ConsoleMode(GetStdHandle(which), mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

StandardStreams::StandardStreams() {
    const bool output = Usable(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool error = Usable(GetStdHandle(STD_ERROR_HANDLE));
    // A GUI-subsystem program gets no console of its own; one typed at a prompt may join the
    // prompt's. Streams redirected by the starter stay where they were sent.
    if ((!output || !error) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!output) JoinConsole(stdout, STD_OUTPUT_HANDLE);
        if (!error) JoinConsole(stderr, STD_ERROR_HANDLE);
    }
    connected_ = Usable(GetStdHandle(STD_OUTPUT_HANDLE)) || Usable(GetStdHandle(STD_ERROR_HANDLE));
    // The same bytes as on Linux, whatever the stream is.
    if (_fileno(stdout) >= 0) _setmode(_fileno(stdout), _O_BINARY);
    if (_fileno(stderr) >= 0) _setmode(_fileno(stderr), _O_BINARY);
    DWORD mode = 0;
    if (ConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), mode) || ConsoleMode(GetStdHandle(STD_ERROR_HANDLE), mode)) {
        // The program's texts are UTF-8 (accented Italian, the driver's words).
        outputCodePage_ = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
    }
    restoreOutputMode_ = TerminalSequences(STD_OUTPUT_HANDLE, outputMode_);
    restoreErrorMode_ = TerminalSequences(STD_ERROR_HANDLE, errorMode_);
}

StandardStreams::~StandardStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (restoreOutputMode_) SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), outputMode_);
    if (restoreErrorMode_) SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), errorMode_);
    if (outputCodePage_ != 0) SetConsoleOutputCP(outputCodePage_);
}

bool StandardOutputIsTerminal() { return IsTerminal(STD_OUTPUT_HANDLE); }
bool StandardErrorIsTerminal() { return IsTerminal(STD_ERROR_HANDLE); }

}  // namespace tw
