// Geometry of the main window, kept apart from the toolkit so that it can be checked without
// a display: where every control sits, the frame and title strip placed at load, the
// collapse of an unattended run, and the window drag by the title strip.
//
// Units are screen pixels. The window's measures were first given in twips; one pixel is
// 15 twips at 96 dpi, the scale used here, so "15 twips" is one pixel.
#pragma once

#include <optional>
#include <string>

namespace tw {

constexpr int kTwipsPerPixel = 15;

// Twips to whole pixels at 96 dpi, rounded to the nearest pixel (halves away from zero).
int TwipsToPixels(int twips);

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
    bool operator==(const Rect&) const = default;
};

// A colour as red, green and blue, 0 to 255 each.
struct Rgb {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
};

// The window and its controls as designed, before the load handler moves the frame and the
// title strip.
struct MainWindowDesign {
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 196;
    // The same colours whichever toolkit draws the window.
    static constexpr Rgb kTitleColor{0x1E, 0x4F, 0x8F};  // title strip, frame, web database name
    static constexpr Rgb kBackground{0xF1, 0xF4, 0xF8};

    Rect window{0, 0, kWidth, kHeight};
    Rect Titolo{0, 0, kWidth, 24};         // title strip; dragging it moves the window
    Rect Form{0, 0, kWidth, kHeight};      // frame around the window
    Rect BannerLogo{14, 36, 64, 64};
    Rect lblserver{92, 34, 414, 20};       // web database name
    Rect Label1{92, 60, 120, 24};          // fixed caption of txtCodiceScuola
    Rect txtCodiceScuola{214, 60, 140, 24};
    Rect Label2{92, 88, 120, 24};          // fixed caption of TxtIdscuola
    Rect TxtIdscuola{214, 88, 140, 24};
    Rect Label3{14, 118, 492, 22};         // cycle caption
    Rect Text1{14, 144, 492, 26};          // progress line, shown only while a cycle runs
};

// The frame at load: at 0,0, the window's width, the window's height less 15 twips.
Rect FormAtLoad(int windowWidth, int windowHeight);
// The title strip at load: at 0,0 with the window's width; its height is kept.
Rect TitoloAtLoad(int windowWidth, int titoloHeight);
// An unattended run puts the window at the top-left corner with no size at all.
Rect CollapsedWindow();

struct WindowPosition {
    int top = 0;
    int left = 0;
    bool operator==(const WindowPosition&) const = default;
};

// Moves the window by its title strip. Positions are those of the pointer relative to the
// strip, which moves with the window: once the window has followed the pointer, the pointer
// is back at the origin relative to the strip, so the origin is taken at mouse-down only.
// Buttons are numbered as a mask: 1 left, 2 right, 4 middle.
class TitleDrag {
public:
    static constexpr int kLeftButton = 1;

    // Stores the drag origin when the left button went down; other buttons do nothing.
    void MouseDown(int button, int x, int y);
    // While the left button alone is held, the window's new place: top moved by the vertical
    // distance from the origin, left by the horizontal one. Nothing for other buttons.
    std::optional<WindowPosition> MouseMove(int button, int x, int y, WindowPosition current) const;

private:
    int originX_ = 0;
    int originY_ = 0;
};

// A text as a label or message shows it literally: line breaks "\r\n" and a lone "\r"
// become "\n", and "@", which the toolkit reads as the start of a symbol, is doubled.
std::string LiteralLabel(const std::string& text);

}  // namespace tw
