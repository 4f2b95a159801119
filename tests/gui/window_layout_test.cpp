// Geometry of the main window without a display: the frame and title strip at load, the
// collapse of an unattended run, the design of the controls, the title drag and label texts.
#include <gtest/gtest.h>

#include <vector>

#include "gui/WindowLayout.h"

namespace tw {
namespace {

TEST(WindowLayout, TwipsToPixelsRoundsToNearestPixel) {
    struct Case { int twips; int pixels; };
    const Case cases[] = {{0, 0}, {7, 0}, {8, 1}, {15, 1}, {22, 1}, {23, 2}, {30, 2},
                          {1440, 96}, {-15, -1}, {-8, -1}, {-7, 0}};
    for (const Case& c : cases) EXPECT_EQ(TwipsToPixels(c.twips), c.pixels) << c.twips << " twips";
}

TEST(WindowLayout, FrameAndTitleStripFollowTheWindowSize) {
    struct Case { int w, h, titoloH; Rect form, titolo; };
    const Case cases[] = {
        {520, 196, 24, {0, 0, 520, 195}, {0, 0, 520, 24}},
        {300, 100, 30, {0, 0, 300, 99}, {0, 0, 300, 30}},
        {1, 1, 1, {0, 0, 1, 0}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormAtLoad(c.w, c.h), c.form) << c.w << "x" << c.h;
        EXPECT_EQ(TitoloAtLoad(c.w, c.titoloH), c.titolo) << c.w << "x" << c.h;
    }
}

TEST(WindowLayout, CollapsedWindowHasNoSizeAtTheTopLeftCorner) {
    EXPECT_EQ(CollapsedWindow(), (Rect{0, 0, 0, 0}));
}

TEST(WindowLayout, DesignedControlsLieInsideTheFrameWithoutOverlapping) {
    const MainWindowDesign d;
    EXPECT_EQ(d.window, (Rect{0, 0, MainWindowDesign::kWidth, MainWindowDesign::kHeight}));
    // Below the title strip and inside the frame as placed at load.
    const Rect form = FormAtLoad(d.window.w, d.window.h);
    const std::vector<std::pair<const char*, Rect>> controls = {
        {"BannerLogo", d.BannerLogo}, {"lblserver", d.lblserver},
        {"Label1", d.Label1},         {"txtCodiceScuola", d.txtCodiceScuola},
        {"Label2", d.Label2},         {"TxtIdscuola", d.TxtIdscuola},
        {"Label3", d.Label3},         {"Text1", d.Text1},
    };
    for (const auto& [name, r] : controls) {
        EXPECT_GT(r.w, 0) << name;
        EXPECT_GT(r.h, 0) << name;
        EXPECT_GE(r.y, d.Titolo.Bottom()) << name;
        EXPECT_GT(r.x, form.x) << name;
        EXPECT_LT(r.Right(), form.Right()) << name;
        EXPECT_LT(r.Bottom(), form.Bottom()) << name;
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Rect& a = controls[i].second;
            const Rect& b = controls[j].second;
            const bool apart = a.Right() <= b.x || b.Right() <= a.x || a.Bottom() <= b.y || b.Bottom() <= a.y;
            EXPECT_TRUE(apart) << controls[i].first << " overlaps " << controls[j].first;
        }
    // The progress line is the widest control: a line such as
    // "Inizio procedura creazione spazio WEB 12:34:56" must fit.
    for (const auto& [name, r] : controls) EXPECT_LE(r.w, d.Text1.w) << name;
}

TEST(TitleDrag, LeftButtonMovesTopThenLeftByTheDistanceFromTheOrigin) {
    TitleDrag drag;
    drag.MouseDown(TitleDrag::kLeftButton, 40, 10);
    struct Case { int x, y; WindowPosition from, to; };
    const Case cases[] = {
        {40, 10, {100, 200}, {100, 200}},  // no movement
        {45, 13, {100, 200}, {103, 205}},
        {30, 2, {100, 200}, {92, 190}},    // up and left
        {40, 10, {0, 0}, {0, 0}},
        {0, 0, {5, 5}, {-5, -35}},         // the window may leave the screen
    };
    for (const Case& c : cases) {
        const auto moved = drag.MouseMove(TitleDrag::kLeftButton, c.x, c.y, c.from);
        ASSERT_TRUE(moved.has_value()) << c.x << "," << c.y;
        EXPECT_EQ(*moved, c.to) << c.x << "," << c.y;
    }
}

TEST(TitleDrag, FollowingThePointerKeepsTheOriginRelativeToTheStrip) {
    // The strip moves with the window: after each move the pointer is again at the origin
    // relative to the strip, and a further pointer step moves the window by that step only.
    TitleDrag drag;
    drag.MouseDown(1, 50, 8);
    WindowPosition window{300, 400};
    int screenX = 400 + 50, screenY = 300 + 8;
    for (int step = 0; step < 5; ++step) {
        screenX += 7;
        screenY -= 3;
        const auto moved = drag.MouseMove(1, screenX - window.left, screenY - window.top, window);
        ASSERT_TRUE(moved.has_value());
        window = *moved;
    }
    EXPECT_EQ(window, (WindowPosition{300 - 15, 400 + 35}));
}

TEST(TitleDrag, OtherButtonsDoNothing) {
    TitleDrag drag;
    drag.MouseDown(1, 10, 10);
    for (int button : {0, 2, 3, 4, 5}) {
        EXPECT_FALSE(drag.MouseMove(button, 30, 30, {100, 100}).has_value()) << button;
    }
    // A press of another button keeps the origin of the last left press.
    drag.MouseDown(2, 90, 90);
    drag.MouseDown(4, 70, 70);
    EXPECT_EQ(drag.MouseMove(1, 12, 15, {100, 100}), (WindowPosition{105, 102}));
}

TEST(WindowText, LabelsShowTextLiterally) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"", ""},
        {"ATTENZIONE !\rAggiornamento fallito", "ATTENZIONE !\nAggiornamento fallito"},
        {"a\r\nb\nc\r", "a\nb\nc\n"},
        {"scuola@cloud.sqlite", "scuola@@cloud.sqlite"},
        {"@@", "@@@@"},
        {"Città è già", "Città è già"},
    };
    for (const Case& c : cases) EXPECT_EQ(LiteralLabel(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tw
