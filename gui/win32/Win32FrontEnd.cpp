// The window front-end on Windows: the main window of Win32MainWindow, message boxes of the
// system (MessageBoxW), the hourglass as the window's pointer, and the thread's pending
// window messages handled between the run's steps.
#include <windows.h>

#include <chrono>
#include <optional>

#include "gui/WindowFrontEnd.h"
#include "gui/win32/Win32MainWindow.h"
#include "gui/win32/WideText.h"
#include "platform/Error.h"
#include "platform/Text.h"

namespace tw {
namespace {

using win32::Control;
using win32::Widen;
using win32::WindowsLineBreaks;

UINT IconStyle(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Critical: return MB_ICONERROR;
        case MsgIcon::Question: return MB_ICONQUESTION;
        case MsgIcon::Exclamation: return MB_ICONWARNING;
        case MsgIcon::Information: return MB_ICONINFORMATION;
    }
    return 0;
}

// A console, as opposed to a file, a pipe or the null device: what "a terminal" is on Windows.
bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

// Writes "tarveloweb: " and the text as one or more lines on standard error: on a console
// always, on a file or a pipe only when `evenWithoutConsole`. A program started without
// standard error (from the desktop) has nowhere to write, and a failed write has no further
// place to be told.
void WriteStandardError(const std::string& text, bool evenWithoutConsole) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    const bool console = IsConsole(error);
    if (!console && !evenWithoutConsole) return;
    const std::string line = WindowsLineBreaks("tarveloweb: " + EscapeControls(text) + "\n");
    DWORD written = 0;
    if (console) {
        const std::wstring wide = Widen(line);
        WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

class Win32FrontEnd : public FrontEnd {
public:
    ~Win32FrontEnd() override { Unload(); }

    void MsgBox(const std::string& text, MsgIcon icon, const std::string& title) override {
        if (collapsed_) return;
        // Owned by the main window when it is shown, so that the window waits (no drag)
        // until the message is closed, as it does for any dialog of its own.
        const HWND owner = window_.IsShown() ? window_.Handle() : nullptr;
        const UINT style = MB_OK | IconStyle(icon) | (owner ? MB_APPLMODAL : MB_TASKMODAL) | MB_SETFOREGROUND;
        // Control characters of the texts are shown escaped, here as on the console.
        if (MessageBoxW(owner, Widen(WindowsLineBreaks(EscapeControls(text))).c_str(), Widen(EscapeControls(title)).c_str(),
                        style) == 0)
            ToStandardError(title + ": " + text);  // no box could be shown: the message is not lost
    }
    MousePointer GetMousePointer() const override { return pointer_; }
    void SetMousePointer(MousePointer pointer) override {
        pointer_ = pointer;
        ApplyPointer();
    }
    void DoEvents() override {
        // The run asks for this hundreds of thousands of times (inside the price grid): changed
        // controls are painted at once, pointer and drag messages taken often enough for the hand.
        const auto now = std::chrono::steady_clock::now();
        if (!changed_ && now - lastCheck_ < kEventInterval) return;
        lastCheck_ = now;
        changed_ = false;
        win32::ProcessPendingMessages();
    }

    void SetCaption(const std::string& text) override {
        window_.SetCaption(EscapeControls(text));
        changed_ = true;
    }
    void SetSchoolCode(const std::string& text) override { SetText(Control::txtCodiceScuola, text); }
    void SetSchoolId(const std::string& text) override { SetText(Control::TxtIdscuola, text); }
    void SetProgress(const std::string& text) override { SetText(Control::Text1, text); }
    void ShowProgress(bool visible) override {
        window_.ShowControl(Control::Text1, visible);
        changed_ = true;
    }
    void SetCycleCaption(const std::string& text) override { SetText(Control::Label3, text); }
    void SetServerLabel(const std::string& text) override { SetText(Control::lblserver, text); }

    void Layout() override {
        if (collapsed_) return;  // a window of no size has no room for the frame
        window_.PlaceFrameAndTitle();
        changed_ = true;
    }
    void Collapse() override {
        // The window is never shown: nothing of it can be seen, not even for a moment.
        collapsed_ = true;
        window_.Collapse();
    }
    void Show() override {
        if (collapsed_ || window_.IsShown()) return;
        window_.Show();
        ApplyPointer();
        win32::ProcessPendingMessages();
    }
    void Unload() override {
        if (!window_.IsShown()) return;
        window_.Hide();
        shownPointer_.reset();
        win32::ProcessPendingMessages();
    }
    void ReportStop(const std::string& text) override { ToStandardError(text); }
    void Warning(const std::string& text) override { ToStandardError(text); }
    bool SummaryInFinalMessage() const override { return !collapsed_; }

private:
    void SetText(Control control, const std::string& text) {
        window_.SetText(control, EscapeControls(text));
        changed_ = true;
    }

    // An unattended run (collapsed) writes there only for a person at a console.
    void ToStandardError(const std::string& text) { WriteStandardError(text, !collapsed_); }

    void ApplyPointer() {
        // The queries set the pointer around every price they read: only a change goes to
        // the window.
        if (!window_.IsShown() || shownPointer_ == pointer_) return;
        window_.SetPointer(pointer_);
        shownPointer_ = pointer_;
    }

    static constexpr std::chrono::milliseconds kEventInterval{20};

    win32::MainWindow window_;
    std::chrono::steady_clock::time_point lastCheck_{};
    bool changed_ = false;  // a control changed since the last look at the queue
    bool collapsed_ = false;
    MousePointer pointer_ = MousePointer::Default;
    std::optional<MousePointer> shownPointer_;  // none until the window is shown
};

}  // namespace

std::unique_ptr<FrontEnd> MakeWindowFrontEnd() {
    try {
        return std::make_unique<Win32FrontEnd>();
    } catch (const Error& e) {
        // No window on this desktop (a service, a locked-down session): the caller falls back to
        // the console, which shows the run as well.
        WriteStandardError(e.what(), true);
        return nullptr;
    }
}

}  // namespace tw
