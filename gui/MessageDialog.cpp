#include "gui/MessageDialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "gui/WindowLayout.h"

namespace tw::gui {
namespace {

constexpr int kIconSize = 40;
constexpr int kMargin = 14;
constexpr int kButtonW = 86;
constexpr int kButtonH = 28;

// The kind of message drawn as a symbol: a white cross on red for errors, an exclamation
// mark on yellow for warnings, a letter on blue for information and questions.
class MessageIcon : public Fl_Widget {
public:
    MessageIcon(int x, int y, MsgIcon icon) : Fl_Widget(x, y, kIconSize, kIconSize), icon_(icon) {}

    void draw() override {
        fl_push_clip(x(), y(), w(), h());
        fl_color(parent() ? parent()->color() : FL_BACKGROUND_COLOR);
        fl_rectf(x(), y(), w(), h());
        switch (icon_) {
            case MsgIcon::Critical:
                fl_color(fl_rgb_color(0xC6, 0x28, 0x28));
                fl_pie(x(), y(), w(), h(), 0, 360);
                fl_color(FL_WHITE);
                fl_line_style(FL_SOLID | FL_CAP_ROUND, 5);
                fl_line(x() + 12, y() + 12, x() + w() - 13, y() + h() - 13);
                fl_line(x() + w() - 13, y() + 12, x() + 12, y() + h() - 13);
                fl_line_style(0);
                break;
            case MsgIcon::Exclamation:
                fl_color(fl_rgb_color(0xF2, 0xB8, 0x22));
                fl_polygon(x() + w() / 2, y() + 1, x() + w() - 1, y() + h() - 2, x() + 1, y() + h() - 2);
                Letter("!", FL_BLACK, 4);
                break;
            case MsgIcon::Information:
                Disc(fl_rgb_color(0x1E, 0x5A, 0xA8));
                Letter("i", FL_WHITE, 0);
                break;
            case MsgIcon::Question:
                Disc(fl_rgb_color(0x1E, 0x5A, 0xA8));
                Letter("?", FL_WHITE, 0);
                break;
        }
        fl_pop_clip();
    }

private:
    void Disc(Fl_Color color) {
        fl_color(color);
        fl_pie(x(), y(), w(), h(), 0, 360);
    }
    void Letter(const char* text, Fl_Color color, int dy) {
        fl_color(color);
        fl_font(FL_HELVETICA_BOLD, 26);
        fl_draw(text, x(), y() + dy, w(), h(), FL_ALIGN_CENTER);
    }

    MsgIcon icon_;
};

void CloseDialog(Fl_Widget* widget, void*) {
    Fl_Window* window = widget->as_window() ? widget->as_window() : widget->window();
    if (window) window->hide();
}

}  // namespace

void ShowMessageDialog(const std::string& text, MsgIcon icon, const std::string& title) {
    const std::string shown = LiteralLabel(text);

    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    int textW = 440;  // wrap width: long messages become several lines
    int textH = 0;
    fl_measure(shown.c_str(), textW, textH, 1);
    textW = std::max(textW, 160);
    textH = std::max(textH, kIconSize);

    const int w = kMargin + kIconSize + kMargin + textW + kMargin;
    const int h = kMargin + textH + kMargin + kButtonH + kMargin;

    Fl_Double_Window dialog(w, h);
    dialog.copy_label(title.c_str());
    dialog.callback(CloseDialog);  // the close box and Escape close it like OK
    new MessageIcon(kMargin, kMargin, icon);
    auto* message = new Fl_Box(kMargin + kIconSize + kMargin, kMargin, textW, textH);
    message->copy_label(shown.c_str());
    message->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_WRAP);
    auto* ok = new Fl_Return_Button(w - kMargin - kButtonW, h - kMargin - kButtonH, kButtonW, kButtonH, "OK");
    ok->callback(CloseDialog);
    dialog.end();
    dialog.set_modal();
    dialog.position((Fl::w() - w) / 2, (Fl::h() - h) / 2);
    dialog.show();
    while (dialog.shown()) Fl::wait();
}

}  // namespace tw::gui
