// Where the program's text goes: standard output and standard error, and whether they are a
// terminal (a person watching: the progress line is repainted in place) or a file or pipe
// (one line per change).
//
// Linux: the streams are there from the start. Windows: the program is built for the GUI
// subsystem, so that no console window opens when the suite starts it. Streams handed over
// by the starter (redirected to a file or a pipe) are used as they are; a stream without a
// handle is joined to the console of the process that started the program, when it has one
// (a person typing the command). The console is switched to UTF-8 output and to terminal
// sequences for the run, and restored afterwards. Both streams write bytes as they are, as
// on Linux (no "\n" to "\r\n" translation).
#pragma once

namespace tw {

class StandardStreams {
public:
    // Sets the streams up; call once, first thing in main.
    StandardStreams();
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    // True when standard output or standard error leads somewhere: a terminal, a file or a
    // pipe. False on Windows when the program was started without a console and without
    // redirection (by the suite, a shortcut or a scheduler): text would go nowhere.
    bool Connected() const { return connected_; }

private:
    bool connected_ = true;
    unsigned outputCodePage_ = 0;  // Windows: the console's own, put back at the end
    unsigned long outputMode_ = 0, errorMode_ = 0;
    bool restoreOutputMode_ = false, restoreErrorMode_ = false;
};

// True when the stream is a terminal that takes the repaint of a line in place.
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

}  // namespace tw
