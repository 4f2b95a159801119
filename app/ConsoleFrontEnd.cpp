#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "app/FrontEnd.h"

namespace tw {
namespace {

const char* IconWord(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Critical: return "ERROR";
        case MsgIcon::Exclamation: return "WARNING";
        case MsgIcon::Question: return "QUESTION";
        case MsgIcon::Information: return "INFO";
    }
    return "";
}

class ConsoleFrontEnd : public FrontEnd {
public:
    ConsoleFrontEnd() : terminal_(isatty(STDOUT_FILENO) != 0) {}
    ~ConsoleFrontEnd() override { EndLine(); }

    void MsgBox(const std::string& text, MsgIcon icon, const std::string& title) override {
        if (silent_) return;
        EndLine();
        std::string shown = text;
        for (char& c : shown)
            if (c == '\r') c = '\n';
        std::cout << "[" << IconWord(icon) << "] " << title << ": " << shown << std::endl;
    }
    MousePointer GetMousePointer() const override { return pointer_; }
    void SetMousePointer(MousePointer pointer) override { pointer_ = pointer; }
    void DoEvents() override {}

    void SetCaption(const std::string& text) override {
        if (silent_ || text == caption_) return;
        caption_ = text;
        EndLine();
        std::cout << text << std::endl;
    }
    void SetSchoolCode(const std::string& text) override { Field("Scuola", text, code_); }
    void SetSchoolId(const std::string& text) override { Field("Id scuola", text, id_); }
    void SetServerLabel(const std::string& text) override { Field("Database WEB", text, server_); }
    void SetCycleCaption(const std::string& text) override { Field("", text, cycle_); }
    void SetProgress(const std::string& text) override {
        progress_ = text;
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
    }
    void ReportStop(const std::string& text) override {
        if (silent_) return;
        EndLine();
        std::cerr << "tarveloweb: " << text << std::endl;
    }
    void ShowSummary(const std::string& text) override {
        if (silent_) return;
        EndLine();
        std::cout << text << std::flush;
    }

private:
    void Field(const char* label, const std::string& text, std::string& last) {
        if (silent_ || text == last) return;
        last = text;
        EndLine();
        if (*label) std::cout << label << ": ";
        std::cout << text << std::endl;
    }
    void Paint() {
        if (silent_) return;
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
    bool silent_ = false;
    bool visible_ = false;
    bool open_ = false;
    MousePointer pointer_ = MousePointer::Default;
    std::string caption_, code_, id_, server_, cycle_, progress_, printed_;
};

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

private:
    MousePointer pointer_ = MousePointer::Default;
};

}  // namespace

std::unique_ptr<FrontEnd> MakeConsoleFrontEnd() { return std::make_unique<ConsoleFrontEnd>(); }
std::unique_ptr<FrontEnd> MakeSilentFrontEnd() { return std::make_unique<SilentFrontEnd>(); }

}  // namespace tw
