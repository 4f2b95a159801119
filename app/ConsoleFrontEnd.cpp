/*
 * Console and silent implementations of FrontEnd for a run without a window. ConsoleFrontEnd keeps
 * the last text of each field and prints a field only when it changes. Field lines wait in held_
 * until Appear runs: on Show, or on the first message or progress. The progress line stays open
 * (open_) so it can be repainted, and EndLine closes it before any other output. Collapse makes
 * the front-end silent for the rest of the run and drops what was held, but errors still reach
 * standard error when it is a terminal.
 */
#include <cstdio>
#include <iostream>

#include "app/ConsoleFrontEnd.h"
#include "platform/Console.h"
#include "platform/Text.h"

namespace tw {
namespace {

const char* IconWord(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Critical: return "ERROR";
        case MsgIcon::Exclamation: return "WARNING";
        case MsgIcon::Question: return "QUESTION";
        case MsgIcon::Information: return "INFO";
    }
    // Reached only for a value outside the four named icons.
    return "";
}

// Every text the run gives to print may carry the school's data and a driver's words: its
// control characters are shown escaped (EscapeControls), never sent to the terminal.
// Message boxes break lines with a carriage return alone; a terminal would overwrite.
std::string Printable(std::string_view text) {
    std::string out = EscapeControls(text);
    // Runs after the escaping, on whatever carriage returns EscapeControls kept.
    for (char& c : out)
        if (c == '\r') c = '\n';
    return out;
}

class ConsoleFrontEnd : public FrontEnd {
public:
    ConsoleFrontEnd(bool outputIsTerminal, bool errorIsTerminal)
        : terminal_(outputIsTerminal), errorTerminal_(errorIsTerminal) {}
    // Closes a progress line still open, so the shell prompt starts on a new line.
    ~ConsoleFrontEnd() override { EndLine(); }

    void MsgBox(const std::string& text, MsgIcon icon, const std::string& title) override {
        if (silent_) return;
        Appear();
        // Ends the open progress line first so the message does not land after it.
        EndLine();
        std::cout << "[" << IconWord(icon) << "] " << Printable(title) << ": " << Printable(text) << std::endl;
    }
    MousePointer GetMousePointer() const override { return pointer_; }
    void SetMousePointer(MousePointer pointer) override { pointer_ = pointer; }
    void DoEvents() override {}

    void SetCaption(const std::string& text) override { Field("", text, caption_); }
    void SetSchoolCode(const std::string& text) override { Field("Scuola", text, code_); }
    void SetSchoolId(const std::string& text) override { Field("Id scuola", text, id_); }
    void SetServerLabel(const std::string& text) override { Field("Database WEB", text, server_); }
    void SetCycleCaption(const std::string& text) override { Field("", text, cycle_); }
    void SetProgress(const std::string& text) override {
        // The text is stored even while the progress is hidden, so ShowProgress(true) paints the
        // latest one.
        progress_ = EscapeControls(text);
        if (visible_) Paint();
    }
    void ShowProgress(bool visible) override {
        visible_ = visible;
        if (visible) Paint();
        else EndLine();
    }
    void Collapse() override {
        EndLine();
        silent_ = true;
        // Held field lines are dropped, so a collapsed run never prints them.
        held_.clear();
    }
    void Show() override { Appear(); }
    void Unload() override { held_.clear(); }  // never shown: its fields are not printed
    void ReportStop(const std::string& text) override { ToStandardError(text); }
    void Warning(const std::string& text) override { ToStandardError(text); }
    void ShowSummary(const std::string& text) override {
        if (silent_) return;
        EndLine();
        // Only escaped, not passed through Printable; no newline is added, so the text carries its
        // own line ends.
        std::cout << EscapeControls(text) << std::flush;
    }

private:
    void ToStandardError(const std::string& text) {
        // A silent run still writes to an interactive standard error, but not to a redirected one.
        if (silent_ && !errorTerminal_) return;
        EndLine();
        std::cerr << "tarveloweb: " << Printable(text) << std::endl;
    }
    // A field's line; held back until the window would be shown.
    void Field(const char* label, const std::string& text, std::string& last) {
        // The same text twice prints once; the first call with an empty text also prints nothing,
        // because every field starts empty.
        if (silent_ || text == last) return;
        last = text;
        // An empty label prints the bare text, as for the caption and the cycle caption.
        std::string line = EscapeControls(*label ? std::string(label) + ": " + text : text);
        if (!appeared_) {
            held_ += line + "\n";
            return;
        }
        EndLine();
        std::cout << line << std::endl;
    }
    void Appear() {
        if (appeared_ || silent_) return;
        appeared_ = true;
        std::cout << held_ << std::flush;
        held_.clear();
    }
    void Paint() {
        if (silent_) return;
        Appear();
        if (terminal_) {
            // One line, repainted in place.
            std::cout << "\r\033[K" << progress_ << std::flush;
            open_ = true;
        } else if (progress_ != printed_) {
            std::cout << progress_ << std::endl;
        }
        printed_ = progress_;
    }
    void EndLine() {
        if (open_) std::cout << std::endl;
        open_ = false;
    }

    bool terminal_;
    bool errorTerminal_;
    bool silent_ = false;
    bool appeared_ = false;
    bool visible_ = false;
    bool open_ = false;
    MousePointer pointer_ = MousePointer::Default;
    std::string held_;
    std::string caption_, code_, id_, server_, cycle_, progress_, printed_;
};

// Does nothing for every call, but still keeps the mouse pointer it was given, so GetMousePointer
// returns the last value set.
class SilentFrontEnd : public FrontEnd {
public:
    void MsgBox(const std::string&, MsgIcon, const std::string&) override {}
    MousePointer GetMousePointer() const override { return pointer_; }
    void SetMousePointer(MousePointer pointer) override { pointer_ = pointer; }
    void DoEvents() override {}
    void SetCaption(const std::string&) override {}
    void SetSchoolCode(const std::string&) override {}
    void SetSchoolId(const std::string&) override {}
    void SetProgress(const std::string&) override {}
    void ShowProgress(bool) override {}
    void SetCycleCaption(const std::string&) override {}
    void SetServerLabel(const std::string&) override {}
    void Collapse() override {}
    void ReportStop(const std::string&) override {}
    void Warning(const std::string&) override {}

private:
    MousePointer pointer_ = MousePointer::Default;
};

}  // namespace

std::unique_ptr<FrontEnd> MakeConsoleFrontEnd() {
    // Asks the platform whether both streams are terminals, then builds the console front-end.
    return MakeConsoleFrontEnd(StandardOutputIsTerminal(), StandardErrorIsTerminal());
}
std::unique_ptr<FrontEnd> MakeConsoleFrontEnd(bool outputIsTerminal, bool errorIsTerminal) {
    return std::make_unique<ConsoleFrontEnd>(outputIsTerminal, errorIsTerminal);
}
std::unique_ptr<FrontEnd> MakeSilentFrontEnd() { return std::make_unique<SilentFrontEnd>(); }

}  // namespace tw
