#include "gui/MainWindow.h"

#include <FL/Fl.H>

#include "gui/BannerLogo.xpm"

namespace tw::gui {
namespace {

Fl_Color Colour(Rgb c) { return fl_rgb_color(c.r, c.g, c.b); }

const Fl_Color kTitleColor = Colour(MainWindowDesign::kTitleColor);
const Fl_Color kBackground = Colour(MainWindowDesign::kBackground);

// Mouse buttons as a mask, 1 left, 2 right, 4 middle, the way TitleDrag counts them.
int PressedButton() {
    switch (Fl::event_button()) {
        case FL_LEFT_MOUSE: return 1;
        case FL_RIGHT_MOUSE: return 2;
        case FL_MIDDLE_MOUSE: return 4;
    }
    return 0;
}

int HeldButtons() {
    int mask = 0;
    if (Fl::event_state(FL_BUTTON1)) mask |= 1;
    if (Fl::event_state(FL_BUTTON3)) mask |= 2;
    if (Fl::event_state(FL_BUTTON2)) mask |= 4;
    return mask;
}

Fl_Box* Label(const Rect& r, Fl_Font font = FL_HELVETICA, int size = FL_NORMAL_SIZE) {
    auto* box = new Fl_Box(r.x, r.y, r.w, r.h);
    box->box(FL_NO_BOX);
    box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    box->labelfont(font);
    box->labelsize(size);
    return box;
}

Fl_Output* TextBox(const Rect& r) {
    auto* out = new Fl_Output(r.x, r.y, r.w, r.h);
    out->color(FL_WHITE);
    // Shown, never typed into: the run keeps the values it publishes with.
    out->clear_visible_focus();
    return out;
}

void IgnoreClose(Fl_Widget*, void*) {
    // Escape or a window manager's close would hide the window while the run goes on
    // unseen: the window closes only when the run ends.
}

}  // namespace

TitleStrip::TitleStrip(const Rect& r) : Fl_Box(r.x, r.y, r.w, r.h) {}

int TitleStrip::handle(int event) {
    switch (event) {
        case FL_PUSH:
        case FL_DRAG:
        case FL_RELEASE: {
            Fl_Window* win = window();
            // Positions relative to this strip where the window is now, so that a move
            // not yet carried out by the display is not counted twice.
            const int x = Fl::event_x_root() - (win->x() + this->x());
            const int y = Fl::event_y_root() - (win->y() + this->y());
            // The last move of the pointer may reach the window only with the release (the
            // toolkit merges the moves that wait between two looks at the queue): the window
            // goes where the left button was let go.
            const int buttons = event == FL_RELEASE && PressedButton() == TitleDrag::kLeftButton
                                    ? TitleDrag::kLeftButton
                                    : HeldButtons();
            if (event == FL_PUSH) {
                drag_.MouseDown(PressedButton(), x, y);
            } else if (auto moved = drag_.MouseMove(buttons, x, y, {win->y(), win->x()})) {
                win->position(moved->left, moved->top);
            }
            return 1;
        }
    }
    return Fl_Box::handle(event);
}

MainWindow::MainWindow()
    : Fl_Double_Window(MainWindowDesign::kWidth, MainWindowDesign::kHeight) {
    const MainWindowDesign d;
    border(0);
    color(kBackground);
    callback(IgnoreClose);

    logo_ = std::make_unique<Fl_Pixmap>(kBannerLogoXpm);
    BannerLogo = new Fl_Box(d.BannerLogo.x, d.BannerLogo.y, d.BannerLogo.w, d.BannerLogo.h);
    BannerLogo->box(FL_NO_BOX);
    BannerLogo->image(logo_.get());

    lblserver = Label(d.lblserver, FL_HELVETICA_ITALIC);
    lblserver->labelcolor(kTitleColor);
    Label1 = Label(d.Label1);
    Label1->label("Codice scuola");
    txtCodiceScuola = TextBox(d.txtCodiceScuola);
    Label2 = Label(d.Label2);
    Label2->label("Id scuola WEB");
    TxtIdscuola = TextBox(d.TxtIdscuola);
    Label3 = Label(d.Label3, FL_HELVETICA_BOLD);
    Text1 = TextBox(d.Text1);
    Text1->hide();

    Titolo = new TitleStrip(d.Titolo);
    Titolo->box(FL_FLAT_BOX);
    Titolo->color(kTitleColor);
    Titolo->labelcolor(FL_WHITE);
    Titolo->labelfont(FL_HELVETICA_BOLD);
    Titolo->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);

    // Last, so that the frame is drawn over the edges of the other controls.
    Form = new Fl_Box(d.Form.x, d.Form.y, d.Form.w, d.Form.h);
    Form->box(FL_BORDER_FRAME);
    Form->color(kTitleColor);
    end();
}

MainWindow::~MainWindow() {
    // The logo goes with this object; its box must not draw it any more.
    BannerLogo->image(nullptr);
}

void MainWindow::SetLabel(Fl_Widget& widget, const std::string& text) {
    widget.copy_label(LiteralLabel(text).c_str());
    if (widget.window()) widget.window()->redraw();
}

}  // namespace tw::gui
