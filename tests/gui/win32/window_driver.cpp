// Drives the Win32 window front-end the way the run does, and checks from outside (by the
// window's class, title and control ids) what the system shows. Run under Wine by
// tests/gui/win32_window_try.sh, which also looks at the window from the X display.
//
//   window_driver checks                    the pure helpers (XPM decoding, texts)
//   window_driver show SECONDS              shows the window as during a run, checks it, then
//                                           pumps messages until the file "stop" appears in the
//                                           current folder or SECONDS have passed
//   window_driver message ICON TITLE        shows the window and a message box (ICON: critical,
//                                           question, exclamation, information); prints
//                                           "closed" once the box is closed
//   window_driver collapse SECONDS          an unattended run: collapses, then does what a run
//                                           does (Show, MsgBox, ReportStop...) for SECONDS
// Prints "ok: ..." and "FAIL: ..." lines on standard output; the exit status is the number of
// failed checks.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gui/BannerLogo.xpm"
#include "gui/WindowFrontEnd.h"
#include "gui/WindowLayout.h"
#include "gui/win32/WideText.h"
#include "gui/win32/Win32MainWindow.h"
#include "gui/win32/XpmImage.h"
#include "platform/Error.h"

namespace {

using namespace tw;
using win32::Control;

// Prints one line per check and counts the failed ones.
class Report {
public:
    void Check(bool passed, const std::string& what) {
        std::printf("%s: %s\n", passed ? "ok" : "FAIL", what.c_str());
        std::fflush(stdout);
        if (!passed) ++failures_;
    }
    int Failures() const { return failures_; }

private:
    int failures_ = 0;
};

std::string Show(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

// A text with its line breaks written out, for a line of the report.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    return out;
}

std::string Hex(const std::wstring& text) {
    std::string out;
    char buffer[8];
    for (wchar_t c : text) {
        std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

// --- checks: the pure helpers -----------------------------------------------------------

void CheckHelpers(Report& report) {
    struct Breaks { const char* in; const char* out; };
    const Breaks breaks[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\rb", "a\r\nb"},             // message boxes break lines with a carriage return alone
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},           // already right: not doubled
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        {"a\n\rb", "a\r\n\r\nb"},       // a line feed then a carriage return: two breaks
        {"end\r", "end\r\n"},
    };
    for (const Breaks& c : breaks) {
        const std::string got = win32::WindowsLineBreaks(c.in);
        report.Check(got == c.out, "WindowsLineBreaks of \"" + Escaped(c.in) + "\" gives \"" + Escaped(got) + "\"");
    }

    struct Wide { const char* utf8; std::wstring utf16; };
    const Wide wide[] = {
        {"", L""},
        {"DEMO", L"DEMO"},
        {"Citt\xC3\xA0", L"Citt\u00E0"},                            // two bytes
        {"6 giorni \xE2\x80\x93 gruppo 5", L"6 giorni \u2013 gruppo 5"},  // three bytes
        {"\xF0\x9F\x8E\xBF", L"\U0001F3BF"},                         // four bytes: a surrogate pair
        {"a\xFF" "b", L"a\uFFFDb"},                                  // not UTF-8: shown, not refused
    };
    for (const Wide& c : wide) {
        const std::wstring got = win32::Widen(c.utf8);
        report.Check(got == c.utf16, "Widen gives " + Hex(got) + "for " + Hex(c.utf16));
        if (c.utf16.find(L'\uFFFD') == std::wstring::npos)
            report.Check(win32::Narrow(got) == c.utf8, "Narrow gives the UTF-8 back for " + Hex(c.utf16));
    }

    // The logo as it is built into the program.
    const Rgb background = MainWindowDesign::kBackground;
    const std::uint32_t backgroundRgb = (background.r << 16) | (background.g << 8) | background.b;
    const auto logo = win32::DecodeXpm(kBannerLogoXpm, background);
    report.Check(logo.width == 64 && logo.height == 64 && logo.pixels.size() == 64u * 64u, "the logo is 64x64");
    report.Check(logo.pixels[0] == backgroundRgb, "the logo's transparent corner takes the background");
    report.Check(logo.pixels[32 * 64 + 32] == 0xA9B8CC, "the logo's middle pixel is #A9B8CC (\"h\")");

    // Small pictures: every colour form, several characters per pixel, and the faults.
    const char* const small[] = {"3 2 4 2", ".. c None", "#a c #F00", "#b c #00Ff00 m black", "cc s x c #00000000FFFF",
                                 "..#a#b", "cc#b.."};
    const auto decoded = win32::DecodeXpm(small, Rgb{1, 2, 3});
    const std::vector<std::uint32_t> expected = {0x010203, 0xFF0000, 0x00FF00, 0x0000FF, 0x00FF00, 0x010203};
    report.Check(decoded.width == 3 && decoded.height == 2 && decoded.pixels == expected,
          "a 3x2 picture with two characters a pixel and #RGB, #RRGGBB, #RRRRGGGGBBBB and None");

    struct Bad { std::vector<const char*> xpm; const char* says; };
    const Bad bad[] = {
        {{"2 1 1"}, "line 1: expected"},
        {{"2 1 1 1", ". c #FFF"}, "needs 3 lines"},
        {{"2 1 1 1", ". c white", ".."}, "line 2: colour \"white\""},
        {{"2 1 1 1", ". c #GG0000", ".."}, "line 2: colour \"#GG0000\""},
        {{"2 1 1 1", ". m #FFFFFF", ".."}, "line 2: no colour"},
        {{"2 1 2 1", ". c #FFF", ". c #000", ".."}, "line 3: key \".\" defined twice"},
        {{"2 1 1 1", ". c #FFF", "."}, "line 3: row of 1 characters, 2 needed"},
        {{"2 1 1 1", ". c #FFF", ".x"}, "line 3: pixel key \"x\""},
    };
    for (const Bad& c : bad) {
        std::string said = "(nothing)";
        try {
            win32::DecodeXpm(c.xpm.data(), c.xpm.size(), background);
        } catch (const Error& e) {
            said = e.what();
        }
        report.Check(said.find(c.says) != std::string::npos, "a bad XPM is refused with \"" + said + "\"");
    }
}

// --- show: the window as during a run ----------------------------------------------------

struct Expected {
    Control control;
    Rect rect;
    std::wstring text;
};

RECT ScreenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// A child's rectangle in the coordinates of its parent's client area.
Rect ChildRect(HWND parent, HWND child) {
    RECT r = ScreenRect(child);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Pumps the front-end's messages for a while, as a run between two steps.
void Pump(FrontEnd& ui, std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        ui.DoEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The pointer the system shows while the pending messages are handled, once it is `expected`
// or after 5 s (a loaded machine is slow to pass the mouse's move on).
HCURSOR ShownPointer(FrontEnd& ui, HCURSOR expected) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    HCURSOR shown = GetCursor();
    while (shown != expected && std::chrono::steady_clock::now() < end) {
        Pump(ui, std::chrono::milliseconds(50));
        shown = GetCursor();
    }
    return shown;
}

int ShowWindowAsInARun(Report& report, int seconds) {
    auto ui = MakeWindowFrontEnd();
    report.Check(ui != nullptr, "the window front-end is made");
    if (!ui) return report.Failures();
    const MainWindowDesign d;
    const std::string caption = "Tarvelo WEB 1.0.0";
    // The order of the load handler: caption, school code, collapse (not here), layout,
    // school id, shown; then the cycle.
    ui->SetCaption(caption);
    ui->SetSchoolCode("DEMO");
    ui->Layout();
    ui->SetSchoolId(" 1");
    report.Check(FindWindowW(win32::kMainWindowClass, win32::Widen(caption).c_str()) != nullptr &&
              !IsWindowVisible(FindWindowW(win32::kMainWindowClass, nullptr)),
          "the window is made hidden, before Show");
    ui->Show();
    ui->SetServerLabel("cloud.sqlite");
    ui->SetMousePointer(MousePointer::Hourglass);
    ui->SetCycleCaption("Pubblicazione WEB in Corso.....CICLO 1");
    ui->Warning("Opzione sconosciuta, ignorata: --prova");
    report.Check(ui->SummaryInFinalMessage(), "the final message carries the summaries");
    ui->DoEvents();

    const HWND main = FindWindowW(win32::kMainWindowClass, win32::Widen(caption).c_str());
    report.Check(main != nullptr, "a window titled \"" + caption + "\" is found by its class");
    if (!main) return report.Failures();
    report.Check(IsWindowVisible(main) != FALSE, "the window is visible after Show");
    const RECT placed = ScreenRect(main);
    const Rect size{0, 0, placed.right - placed.left, placed.bottom - placed.top};
    report.Check(size.w == d.window.w && size.h == d.window.h, "the window is " + Show(size) + ", designed " + Show(d.window));
    const LONG_PTR style = GetWindowLongPtrW(main, GWL_STYLE);
    report.Check((style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME)) == 0, "the window has no border nor caption");
    RECT client{};
    GetClientRect(main, &client);
    report.Check(client.right == d.window.w && client.bottom == d.window.h, "the whole window is client area");
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    report.Check(std::abs(placed.left - (screenW - d.window.w) / 2) <= 1 && std::abs(placed.top - (screenH - d.window.h) / 2) <= 60,
          "the window is centred: at " + std::to_string(placed.left) + "," + std::to_string(placed.top));

    // Text1 is shown only while a cycle runs.
    const HWND text1 = GetDlgItem(main, static_cast<int>(Control::Text1));
    report.Check(text1 && !IsWindowVisible(text1), "Text1 is hidden before the cycle");
    ui->ShowProgress(true);
    ui->SetProgress("Aggiunto il Corso :Collettivo sci adulti \xE2\x80\x93 6 giorni \xE2\x80\x93 gruppo 5");
    ui->DoEvents();
    report.Check(text1 && IsWindowVisible(text1), "Text1 is shown while the cycle runs");
    ui->ShowProgress(false);
    report.Check(text1 && !IsWindowVisible(text1), "Text1 is hidden again between two cycles");
    ui->ShowProgress(true);

    const Expected expected[] = {
        {Control::lblserver, d.lblserver, L"cloud.sqlite"},
        {Control::Label1, d.Label1, L"Codice scuola"},
        {Control::txtCodiceScuola, d.txtCodiceScuola, L"DEMO"},
        {Control::Label2, d.Label2, L"Id scuola WEB"},
        {Control::TxtIdscuola, d.TxtIdscuola, L" 1"},
        {Control::Label3, d.Label3, L"Pubblicazione WEB in Corso.....CICLO 1"},
        {Control::Text1, d.Text1, L"Aggiunto il Corso :Collettivo sci adulti \u2013 6 giorni \u2013 gruppo 5"},
    };
    for (const Expected& e : expected) {
        const std::string name = win32::ControlName(e.control);
        const HWND child = GetDlgItem(main, static_cast<int>(e.control));
        report.Check(child != nullptr, name + " is a control of the window");
        if (!child) continue;
        const Rect at = ChildRect(main, child);
        report.Check(at == e.rect, name + " is at " + Show(at) + ", designed " + Show(e.rect));
        const std::wstring text = TextOf(child);
        report.Check(text == e.text, name + " shows its text" + (text == e.text ? "" : ", not " + Hex(text)));
    }
    report.Check(TextOf(main) == win32::Widen(caption), "the window's title is the caption");
    // A label shows "&" as it is and breaks lines as the system does.
    ui->SetCycleCaption("A & B\rC");
    report.Check(TextOf(GetDlgItem(main, static_cast<int>(Control::Label3))) == L"A & B\r\nC", "Label3 shows \"A & B\", a line break, \"C\"");
    ui->SetCycleCaption("Pubblicazione WEB in Corso.....CICLO 1");

    // The hourglass over the window's background; the arrow once the run puts it back.
    const POINT background{placed.left + (d.txtCodiceScuola.Right() + d.window.w) / 2, placed.top + d.txtCodiceScuola.y + 4};
    const HCURSOR wait = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
    const HCURSOR arrow = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    SetCursorPos(background.x, background.y);
    report.Check(ShownPointer(*ui, wait) == wait, "the pointer over the window is the hourglass during the run");
    // The run changes the pointer while the mouse stays still: the change shows at once.
    ui->SetMousePointer(MousePointer::Default);
    report.Check(ShownPointer(*ui, arrow) == arrow, "the pointer is the arrow again once the run puts it back");
    ui->SetMousePointer(MousePointer::Hourglass);
    report.Check(ShownPointer(*ui, wait) == wait, "the hourglass comes back without a move of the mouse");
    SetCursorPos(0, 0);

    // A close request (Alt+F4) does not hide the window while the run goes on.
    SendMessageW(main, WM_CLOSE, 0, 0);
    report.Check(IsWindow(main) && IsWindowVisible(main), "a close request leaves the window shown");

    std::printf("shown at %ld,%ld\n", placed.left, placed.top);
    std::fflush(stdout);
    // The run goes on: the progress line changes (every 3 s, so that a picture taken at once
    // is always the same) while the messages are processed.
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    long shownGroup = 5;
    while (std::chrono::steady_clock::now() < end && !std::filesystem::exists("stop")) {
        const long group = 5 + std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count() / 3;
        if (group != shownGroup) {
            ui->SetProgress("Aggiunto il Corso :Collettivo sci adulti \xE2\x80\x93 6 giorni \xE2\x80\x93 gruppo " + std::to_string(group));
            shownGroup = group;
        }
        ui->DoEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const RECT last = ScreenRect(main);
    std::printf("ended at %ld,%ld\n", last.left, last.top);
    ui->Unload();
    report.Check(!IsWindowVisible(main), "the window is hidden once unloaded");
    ui.reset();
    report.Check(FindWindowW(win32::kMainWindowClass, nullptr) == nullptr, "the window is gone with its front-end");
    return report.Failures();
}

// --- message: a message box over the window ------------------------------------------------

int ShowMessage(Report& report, const std::string& iconName, const std::string& title) {
    const std::pair<const char*, MsgIcon> icons[] = {{"critical", MsgIcon::Critical},
                                                     {"question", MsgIcon::Question},
                                                     {"exclamation", MsgIcon::Exclamation},
                                                     {"information", MsgIcon::Information}};
    MsgIcon icon = MsgIcon::Information;
    bool known = false;
    for (const auto& [name, value] : icons)
        if (iconName == name) icon = value, known = true;
    report.Check(known, "the icon \"" + iconName + "\" is known");
    auto ui = MakeWindowFrontEnd();
    report.Check(ui != nullptr, "the window front-end is made");
    if (!ui) return report.Failures();
    ui->SetCaption("Tarvelo WEB 1.0.0");
    ui->Layout();
    ui->Show();
    std::printf("showing\n");
    std::fflush(stdout);
    ui->MsgBox("Aggiornamento Shop-On Line eseguito con successo !\r\rRiepilogo: t_corsi 12 righe, citt\xC3\xA0", icon, title);
    std::printf("closed\n");
    std::fflush(stdout);
    return report.Failures();
}

// --- collapse: an unattended run ----------------------------------------------------------

int CollapsedRun(Report& report, int seconds) {
    auto ui = MakeWindowFrontEnd();
    report.Check(ui != nullptr, "the window front-end is made");
    if (!ui) return report.Failures();
    ui->SetCaption("Tarvelo WEB 1.0.0");
    ui->SetSchoolCode("DEMO");
    ui->Collapse();
    ui->Layout();
    ui->SetSchoolId(" 1");
    ui->Show();
    ui->SetMousePointer(MousePointer::Hourglass);
    ui->ShowProgress(true);
    ui->SetProgress("Aggiunto il Corso :Collettivo");
    const HWND main = FindWindowW(win32::kMainWindowClass, nullptr);
    report.Check(main != nullptr && !IsWindowVisible(main), "the collapsed window is not shown, even after Show");
    if (main) {
        const RECT r = ScreenRect(main);
        const Rect at{r.left, r.top, r.right - r.left, r.bottom - r.top};
        report.Check(at == CollapsedWindow(), "the collapsed window is at " + Show(at));
    }
    const auto before = std::chrono::steady_clock::now();
    ui->MsgBox("Nessun messaggio in un aggiornamento non presidiato", MsgIcon::Critical, "TarveloWEB");
    report.Check(std::chrono::steady_clock::now() - before < std::chrono::seconds(1), "a message box returns at once, unseen");
    report.Check(!ui->SummaryInFinalMessage(), "no summaries for a final message nobody sees");
    ui->ReportStop("Interrotto: errore di prova");
    ui->Warning("Opzione sconosciuta, ignorata: --prova");
    Pump(*ui, std::chrono::seconds(seconds));
    ui->Unload();
    return report.Failures();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    Report report;
    try {
        if (args.size() == 1 && args[0] == "checks") {
            CheckHelpers(report);
            return report.Failures();
        }
        if (args.size() == 2 && args[0] == "show") return ShowWindowAsInARun(report, std::stoi(args[1]));
        if (args.size() == 3 && args[0] == "message") return ShowMessage(report, args[1], args[2]);
        if (args.size() == 2 && args[0] == "collapse") return CollapsedRun(report, std::stoi(args[1]));
    } catch (const std::exception& e) {
        report.Check(false, std::string("stopped on: ") + e.what());
        return report.Failures();
    }
    std::fprintf(stderr, "usage: window_driver checks | show SECONDS | message ICON TITLE | collapse SECONDS\n");
    return 100;
}
