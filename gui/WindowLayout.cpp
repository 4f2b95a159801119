#include "gui/WindowLayout.h"

namespace tw {

int TwipsToPixels(int twips) {
    const int half = kTwipsPerPixel / 2;
    return twips >= 0 ? (twips + half) / kTwipsPerPixel : -((-twips + half) / kTwipsPerPixel);
}

Rect FormAtLoad(int windowWidth, int windowHeight) {
    return Rect{0, 0, windowWidth, windowHeight - TwipsToPixels(15)};
}

Rect TitoloAtLoad(int windowWidth, int titoloHeight) { return Rect{0, 0, windowWidth, titoloHeight}; }

Rect CollapsedWindow() { return Rect{0, 0, 0, 0}; }

void TitleDrag::MouseDown(int button, int x, int y) {
    if (button != kLeftButton) return;
    originX_ = x;
    originY_ = y;
}

std::optional<WindowPosition> TitleDrag::MouseMove(int button, int x, int y,
                                                   WindowPosition current) const {
    if (button != kLeftButton) return std::nullopt;
    WindowPosition moved = current;
    moved.top += y - originY_;
    moved.left += x - originX_;
    return moved;
}

std::string LiteralLabel(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '@') {
            out += "@@";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace tw
