// The main window drawn with the Win32 API: a borderless window with the controls the run
// knows by name, at the places app/WindowLayout gives. The title strip, the frame and the
// logo are drawn by the window itself (they are not windows, as a label, a shape and an
// image are not in the original form); the labels and text boxes are child windows, each
// with the id of its Control. Dragging the title strip with the left button moves the
// window. One object per window; it owns the window, its fonts and brushes.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

#include "gui/WindowLayout.h"
#include "gui/win32/XpmImage.h"
#include "platform/View.h"

namespace tw::win32 {

// The child windows, with the id each carries (GetDlgCtrlID).
enum class Control : int {
    lblserver = 101,
    Label1,
    txtCodiceScuola,
    Label2,
    TxtIdscuola,
    Label3,
    Text1,
};
constexpr Control kControls[] = {Control::lblserver, Control::Label1,      Control::txtCodiceScuola,
                                 Control::Label2,    Control::TxtIdscuola, Control::Label3,
                                 Control::Text1};

// Where the design puts a control, and its name as the run knows it.
Rect DesignedRect(Control control);
const char* ControlName(Control control);

// The window class's name: a window of this program can be found by it (FindWindowW).
constexpr wchar_t kMainWindowClass[] = L"TarveloWEB.MainWindow";

// Lets every window message waiting for this thread be handled now (repaint, drag).
void ProcessPendingMessages();

struct GdiDeleter {
    void operator()(HGDIOBJ object) const {
        if (object) DeleteObject(object);
    }
};
template <class Handle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiDeleter>;

class MainWindow {
public:
    // Makes the window, hidden. Throws tw::Error with the system's reason when Windows
    // refuses to make it.
    MainWindow();
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Handle() const { return window_; }

    // The window's title (as the task bar lists it) and the text of the title strip.
    void SetCaption(const std::string& text);
    // A child's text, shown literally (no "&" mnemonics, line breaks as the system draws them).
    void SetText(Control control, const std::string& text);
    void ShowControl(Control control, bool visible);
    // Puts the frame and the title strip in place for the window's present size.
    void PlaceFrameAndTitle();
    // Top-left corner of the screen, no size; hidden.
    void Collapse();
    // Centred in the screen's work area, shown and painted.
    void Show();
    void Hide();
    bool IsShown() const;
    // The pointer over the window and its controls; changed at once when it is over them.
    void SetPointer(MousePointer pointer);

private:
    void MakeControls(HINSTANCE instance);
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    // The pointer of the message being handled, relative to the title strip as it is now.
    POINT PointerOnStrip() const;
    void DragTo(int buttons);
    HWND Child(Control control) const;

    HWND window_ = nullptr;
    GdiObject<HFONT> font_;
    GdiObject<HFONT> boldFont_;
    GdiObject<HFONT> italicFont_;
    GdiObject<HBRUSH> background_;
    GdiObject<HBRUSH> titleBrush_;
    GdiObject<HBRUSH> textBoxBrush_;
    XpmImage logo_;
    std::wstring caption_;  // drawn on the title strip
    Rect titolo_;
    Rect form_;
    TitleDrag drag_;
    bool dragging_ = false;  // the left button went down on the strip and is held
    MousePointer pointer_ = MousePointer::Default;
};

}  // namespace tw::win32
