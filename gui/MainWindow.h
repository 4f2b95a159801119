// The toolkit's side of the main window: a small borderless window with its controls, named
// as the run knows them, and the title strip that moves the window when dragged. Owned by the
// window front-end; the window owns its controls.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Pixmap.H>

#include <memory>
#include <string>

#include "gui/WindowLayout.h"

namespace tw::gui {

// The title strip: a label that moves its window while dragged with the left button.
class TitleStrip : public Fl_Box {
public:
    TitleStrip(const Rect& r);
    int handle(int event) override;

private:
    TitleDrag drag_;
};

class MainWindow : public Fl_Double_Window {
public:
    MainWindow();
    ~MainWindow() override;

    // Sets a label's text; the toolkit keeps its own copy, shown literally.
    static void SetLabel(Fl_Widget& widget, const std::string& text);

    TitleStrip* Titolo;
    Fl_Box* Form;
    Fl_Box* BannerLogo;
    Fl_Box* lblserver;
    Fl_Box* Label1;
    Fl_Output* txtCodiceScuola;
    Fl_Box* Label2;
    Fl_Output* TxtIdscuola;
    Fl_Box* Label3;
    Fl_Output* Text1;

private:
    std::unique_ptr<Fl_Pixmap> logo_;
};

}  // namespace tw::gui
