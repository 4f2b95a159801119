#include "gui/win32/Win32MainWindow.h"

#include <windowsx.h>

#include <algorithm>

#include "gui/BannerLogo.xpm"
#include "gui/win32/WideText.h"
#include "platform/Error.h"

namespace tw::win32 {
namespace {

COLORREF ToColorRef(Rgb c) { return RGB(c.r, c.g, c.b); }

const Rgb kWhite{0xFF, 0xFF, 0xFF};
const Rgb kBlack{0x00, 0x00, 0x00};

// Controls take the design's own rectangle; the window's size is the design's too.
const MainWindowDesign kDesign;

std::string SystemReason(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length && text ? std::wstring(text, length) : std::wstring();
    if (text) LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) wide.pop_back();
    return "error " + std::to_string(code) + (wide.empty() ? "" : ", " + Narrow(wide));
}

// The system's font for message text, in the given weight and slant.
GdiObject<HFONT> MessageFont(LONG weight, bool italic) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    LOGFONTW face{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        face = metrics.lfMessageFont;
    } else {
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(face), &face);
    }
    face.lfWeight = weight;
    face.lfItalic = italic ? TRUE : FALSE;
    return GdiObject<HFONT>(CreateFontIndirectW(&face));
}

// One of the system's pointers. The IDC_ names are integers made into pointers, narrow or
// wide as UNICODE is defined or not: either way they name the same pointer.
template <class Id>
HCURSOR SystemCursor(Id id) {
    return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(id));
}

bool IsTextBox(Control control) {
    return control == Control::txtCodiceScuola || control == Control::TxtIdscuola || control == Control::Text1;
}

// Mouse buttons as a mask, 1 left, 2 right, 4 middle, the way TitleDrag counts them.
int HeldButtons(WPARAM keys) {
    int mask = 0;
    if (keys & MK_LBUTTON) mask |= 1;
    if (keys & MK_RBUTTON) mask |= 2;
    if (keys & MK_MBUTTON) mask |= 4;
    return mask;
}

// A text box's one line in the middle of its height, as a label's is. Only a multi-line
// edit control lets its text rectangle be set; it never gets a second line here (no Enter
// reaches a read-only box, and the texts it is given have none).
void CentreLineVertically(HWND edit, HFONT font) {
    const HDC dc = GetDC(edit);
    if (!dc) return;
    const HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    const bool measured = GetTextMetricsW(dc, &metrics) != FALSE;
    SelectObject(dc, previous);
    ReleaseDC(edit, dc);
    if (!measured) return;
    RECT area;
    GetClientRect(edit, &area);
    const LONG spare = area.bottom - area.top - metrics.tmHeight;
    if (spare <= 0) return;
    area.top += spare / 2;
    area.bottom = area.top + metrics.tmHeight;
    area.left += 2;
    area.right -= 2;
    SendMessageW(edit, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&area));
}

bool Contains(const Rect& r, int x, int y) { return x >= r.x && x < r.Right() && y >= r.y && y < r.Bottom(); }

// Registers the window class once per process; later windows reuse it.
void RegisterMainWindowClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, kMainWindowClass, &existing)) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = SystemCursor(IDC_ARROW);
    wc.hbrBackground = nullptr;  // the window paints all of itself
    wc.lpszClassName = kMainWindowClass;
    if (!RegisterClassExW(&wc)) throw Error("The main window's class was refused: " + SystemReason(GetLastError()));
}

}  // namespace

Rect DesignedRect(Control control) {
    switch (control) {
        case Control::lblserver: return kDesign.lblserver;
        case Control::Label1: return kDesign.Label1;
        case Control::txtCodiceScuola: return kDesign.txtCodiceScuola;
        case Control::Label2: return kDesign.Label2;
        case Control::TxtIdscuola: return kDesign.TxtIdscuola;
        case Control::Label3: return kDesign.Label3;
        case Control::Text1: return kDesign.Text1;
    }
    return {};
}

const char* ControlName(Control control) {
    switch (control) {
        case Control::lblserver: return "lblserver";
        case Control::Label1: return "Label1";
        case Control::txtCodiceScuola: return "txtCodiceScuola";
        case Control::Label2: return "Label2";
        case Control::TxtIdscuola: return "TxtIdscuola";
        case Control::Label3: return "Label3";
        case Control::Text1: return "Text1";
    }
    return "";
}

void ProcessPendingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

MainWindow::MainWindow()
    : font_(MessageFont(FW_NORMAL, false)),
      boldFont_(MessageFont(FW_BOLD, false)),
      italicFont_(MessageFont(FW_NORMAL, true)),
      background_(CreateSolidBrush(ToColorRef(MainWindowDesign::kBackground))),
      titleBrush_(CreateSolidBrush(ToColorRef(MainWindowDesign::kTitleColor))),
      textBoxBrush_(CreateSolidBrush(ToColorRef(kWhite))),
      logo_(DecodeXpm(kBannerLogoXpm, MainWindowDesign::kBackground)),
      titolo_(kDesign.Titolo),
      form_(kDesign.Form) {
    if (!font_ || !boldFont_ || !italicFont_ || !background_ || !titleBrush_ || !textBoxBrush_)
        throw Error("The main window's fonts and colours could not be made: " + SystemReason(GetLastError()));
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterMainWindowClass(instance, &MainWindow::Procedure);
    // A pop-up window has neither border nor caption; WS_EX_APPWINDOW keeps it on the task bar.
    const HWND made = CreateWindowExW(WS_EX_APPWINDOW, kMainWindowClass, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                                      kDesign.window.w, kDesign.window.h, nullptr, nullptr, instance, this);
    if (!made) throw Error("The main window could not be made: " + SystemReason(GetLastError()));

    try {
        MakeControls(instance);
    } catch (...) {
        DestroyWindow(window_);
        throw;
    }
}

void MainWindow::MakeControls(HINSTANCE instance) {
    for (Control control : kControls) {
        const Rect r = DesignedRect(control);
        const bool textBox = IsTextBox(control);
        // Text boxes show values, they are never typed into: read-only and out of the tab order.
        const DWORD style = WS_CHILD | (control == Control::Text1 ? 0 : WS_VISIBLE) |
                            (textBox ? ES_READONLY | ES_AUTOHSCROLL | ES_LEFT | ES_MULTILINE
                                     : SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE);
        const HWND child = CreateWindowExW(textBox ? WS_EX_CLIENTEDGE : 0, textBox ? L"EDIT" : L"STATIC", L"", style,
                                           r.x, r.y, r.w, r.h, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control)),
                                           instance, nullptr);
        if (!child)
            throw Error(std::string("The control ") + ControlName(control) + " could not be made: " + SystemReason(GetLastError()));
        const HFONT font = control == Control::lblserver ? italicFont_.get()
                           : control == Control::Label3  ? boldFont_.get()
                                                         : font_.get();
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (textBox) CentreLineVertically(child, font);
    }
    SetText(Control::Label1, "Codice scuola");
    SetText(Control::Label2, "Id scuola WEB");
}

MainWindow::~MainWindow() {
    if (window_) DestroyWindow(window_);
}

HWND MainWindow::Child(Control control) const { return GetDlgItem(window_, static_cast<int>(control)); }

void MainWindow::SetCaption(const std::string& text) {
    const std::wstring wide = Widen(text);
    SetWindowTextW(window_, wide.c_str());
    caption_ = L" " + wide;
    InvalidateRect(window_, nullptr, FALSE);
}

void MainWindow::SetText(Control control, const std::string& text) {
    SetWindowTextW(Child(control), Widen(WindowsLineBreaks(text)).c_str());
}

void MainWindow::ShowControl(Control control, bool visible) { ShowWindow(Child(control), visible ? SW_SHOWNA : SW_HIDE); }

void MainWindow::PlaceFrameAndTitle() {
    RECT client;
    GetClientRect(window_, &client);
    form_ = FormAtLoad(client.right, client.bottom);
    titolo_ = TitoloAtLoad(client.right, titolo_.h);
    InvalidateRect(window_, nullptr, FALSE);
}

void MainWindow::Collapse() {
    const Rect r = CollapsedWindow();
    ShowWindow(window_, SW_HIDE);
    SetWindowPos(window_, nullptr, r.x, r.y, r.w, r.h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

void MainWindow::Show() {
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT placed;
    GetWindowRect(window_, &placed);
    const int w = placed.right - placed.left;
    const int h = placed.bottom - placed.top;
    SetWindowPos(window_, nullptr, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2,
                 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    UpdateWindow(window_);
}

void MainWindow::Hide() { ShowWindow(window_, SW_HIDE); }

bool MainWindow::IsShown() const { return IsWindowVisible(window_) != FALSE; }

void MainWindow::SetPointer(MousePointer pointer) {
    pointer_ = pointer;
    if (!IsShown()) return;
    // The system asks for the pointer only when the mouse moves: ask it now for the window
    // under the mouse, if it is this one or one of its controls.
    POINT at;
    if (!GetCursorPos(&at)) return;
    const HWND under = WindowFromPoint(at);
    if (under == window_ || IsChild(window_, under))
        SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->Handle(message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT paints every pixel
        case WM_PAINT:
            Paint();
            return 0;
        case WM_CTLCOLORSTATIC: {
            // Labels on the window's background, read-only text boxes white.
            const HDC dc = reinterpret_cast<HDC>(wParam);
            const auto control = static_cast<Control>(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
            if (IsTextBox(control)) {
                SetTextColor(dc, ToColorRef(kBlack));
                SetBkColor(dc, ToColorRef(kWhite));
                return reinterpret_cast<LRESULT>(textBoxBrush_.get());
            }
            SetTextColor(dc, ToColorRef(control == Control::lblserver ? MainWindowDesign::kTitleColor : kBlack));
            SetBkColor(dc, ToColorRef(MainWindowDesign::kBackground));
            return reinterpret_cast<LRESULT>(background_.get());
        }
        case WM_SETCURSOR:
            if (pointer_ == MousePointer::Hourglass && LOWORD(lParam) == HTCLIENT) {
                SetCursor(SystemCursor(IDC_WAIT));
                return TRUE;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: {
            if (!Contains(titolo_, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) break;
            const int button = message == WM_LBUTTONDOWN ? 1 : message == WM_RBUTTONDOWN ? 2 : 4;
            const POINT at = PointerOnStrip();
            drag_.MouseDown(button, at.x, at.y);
            if (button == TitleDrag::kLeftButton) {
                // Held until the button is let go, so that a quick hand that leaves the strip
                // still drags the window.
                dragging_ = true;
                SetCapture(window_);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (dragging_) DragTo(HeldButtons(wParam));
            return 0;
        case WM_LBUTTONUP:
            if (dragging_) {
                // The window goes where the left button was let go, even when the moves before
                // it were merged away.
                DragTo(TitleDrag::kLeftButton);
                ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            dragging_ = false;
            return 0;
        case WM_CLOSE:
            // Alt+F4 would hide the window while the run goes on unseen: the window closes only
            // when the run ends.
            return 0;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

POINT MainWindow::PointerOnStrip() const {
    // The pointer where the message was made, against the strip where the window is now: a
    // move already carried out is not counted twice.
    const DWORD at = GetMessagePos();
    POINT origin{titolo_.x, titolo_.y};
    ClientToScreen(window_, &origin);
    return POINT{GET_X_LPARAM(at) - origin.x, GET_Y_LPARAM(at) - origin.y};
}

void MainWindow::DragTo(int buttons) {
    RECT placed;
    GetWindowRect(window_, &placed);
    const POINT at = PointerOnStrip();
    if (const auto moved = drag_.MouseMove(buttons, at.x, at.y, {placed.top, placed.left}))
        SetWindowPos(window_, nullptr, moved->left, moved->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::Paint() {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window_, &paint);
    RECT client;
    GetClientRect(window_, &client);
    FillRect(dc, &client, background_.get());

    const Rect& logo = kDesign.BannerLogo;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = logo_.width;
    info.bmiHeader.biHeight = -logo_.height;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, logo.x, logo.y, static_cast<DWORD>((std::min)(logo.w, logo_.width)),
                      static_cast<DWORD>((std::min)(logo.h, logo_.height)), 0, 0, 0, static_cast<UINT>(logo_.height),
                      logo_.pixels.data(), &info, DIB_RGB_COLORS);

    RECT strip{titolo_.x, titolo_.y, titolo_.Right(), titolo_.Bottom()};
    FillRect(dc, &strip, titleBrush_.get());
    const HGDIOBJ previous = SelectObject(dc, boldFont_.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToColorRef(kWhite));
    DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &strip,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, previous);

    // Last, so that the frame is drawn over the edge of the strip.
    RECT frame{form_.x, form_.y, form_.Right(), form_.Bottom()};
    FrameRect(dc, &frame, titleBrush_.get());
    EndPaint(window_, &paint);
}

}  // namespace tw::win32
