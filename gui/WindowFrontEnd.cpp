#include "gui/WindowFrontEnd.h"

#include <unistd.h>

#include <FL/Fl.H>
#include <FL/x.H>

#include <chrono>
#include <iostream>
#include <optional>

#include "gui/MainWindow.h"
#include "gui/MessageDialog.h"
#include "platform/Text.h"

namespace tw {
namespace {

using gui::MainWindow;

// Opens the display once for the process. The toolkit's own opening ends the program when
// there is no display, so the display is opened here first and handed over.
bool OpenDisplay() {
    static const bool opened = [] {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return false;
        fl_open_display(display);
        Fl::scheme("gtk+");
        return true;
    }();
    return opened;
}

class WindowFrontEnd : public FrontEnd {
public:
    WindowFrontEnd() : window_(std::make_unique<MainWindow>()) {}
    ~WindowFrontEnd() override { Unload(); }

    void MsgBox(const std::string& text, MsgIcon icon, const std::string& title) override {
        if (collapsed_) return;
        gui::ShowMessageDialog(EscapeControls(text), icon, EscapeControls(title));
    }
    MousePointer GetMousePointer() const override { return pointer_; }
    void SetMousePointer(MousePointer pointer) override {
        pointer_ = pointer;
        ApplyPointer();
    }
    void DoEvents() override {
        // The run asks for this hundreds of thousands of times (inside the price grid), and
        // each check is a round trip to the display: changed controls are painted at once,
        // pointer and drag events are taken often enough for the hand.
        const auto now = std::chrono::steady_clock::now();
        if (!Fl::damage() && now - lastCheck_ < kEventInterval) return;
        lastCheck_ = now;
        Fl::check();
    }

    // Control characters of the texts are shown escaped, here as on the console.
    void SetCaption(const std::string& text) override {
        const std::string shown = EscapeControls(text);
        window_->copy_label(shown.c_str());  // the window's title, as the desktop lists it
        MainWindow::SetLabel(*window_->Titolo, " " + shown);
    }
    void SetSchoolCode(const std::string& text) override { window_->txtCodiceScuola->value(EscapeControls(text).c_str()); }
    void SetSchoolId(const std::string& text) override { window_->TxtIdscuola->value(EscapeControls(text).c_str()); }
    void SetProgress(const std::string& text) override { window_->Text1->value(EscapeControls(text).c_str()); }
    void ShowProgress(bool visible) override {
        if (visible) window_->Text1->show();
        else window_->Text1->hide();
        window_->redraw();
    }
    void SetCycleCaption(const std::string& text) override { MainWindow::SetLabel(*window_->Label3, EscapeControls(text)); }
    void SetServerLabel(const std::string& text) override {
        MainWindow::SetLabel(*window_->lblserver, EscapeControls(text));
    }

    void Layout() override {
        if (collapsed_) return;  // a window of no size has no room for the frame
        const Rect form = FormAtLoad(window_->w(), window_->h());
        const Rect titolo = TitoloAtLoad(window_->w(), window_->Titolo->h());
        window_->Form->resize(form.x, form.y, form.w, form.h);
        window_->Titolo->resize(titolo.x, titolo.y, titolo.w, titolo.h);
    }
    void Collapse() override {
        // The window is never mapped: nothing of it can be seen, not even for a moment.
        collapsed_ = true;
        if (window_->shown()) window_->hide();
    }
    void Show() override {
        if (collapsed_ || window_->shown()) return;
        window_->position((Fl::w() - window_->w()) / 2, (Fl::h() - window_->h()) / 2);
        window_->show();
        ApplyPointer();
        Fl::check();
    }
    void Unload() override {
        if (!window_->shown()) return;
        window_->hide();
        shownPointer_.reset();
        Fl::check();
    }
    void ReportStop(const std::string& text) override { ToStandardError(text); }
    void Warning(const std::string& text) override { ToStandardError(text); }

private:
    // An unattended run (collapsed) writes there only for a person at a terminal.
    void ToStandardError(const std::string& message) {
        if (collapsed_ && !isatty(STDERR_FILENO)) return;
        std::string text = EscapeControls(message);
        for (char& c : text)
            if (c == '\r') c = '\n';
        std::cerr << "tarveloweb: " << text << std::endl;
    }
    bool SummaryInFinalMessage() const override { return !collapsed_; }

    void ApplyPointer() {
        // The queries set the pointer around every price they read: only a change goes to
        // the display.
        if (!window_->shown() || shownPointer_ == pointer_) return;
        window_->cursor(pointer_ == MousePointer::Hourglass ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
        shownPointer_ = pointer_;
        Fl::flush();
    }

    static constexpr std::chrono::milliseconds kEventInterval{20};

    std::unique_ptr<MainWindow> window_;
    std::chrono::steady_clock::time_point lastCheck_{};
    bool collapsed_ = false;
    MousePointer pointer_ = MousePointer::Default;
    std::optional<MousePointer> shownPointer_;  // none until the window is shown
};

}  // namespace

std::unique_ptr<FrontEnd> MakeWindowFrontEnd() {
    if (!OpenDisplay()) return nullptr;
    return std::make_unique<WindowFrontEnd>();
}

}  // namespace tw
