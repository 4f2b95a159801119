// What the data layers and the run ask of the user interface: message boxes, the mouse
// pointer, and letting pending window events be processed during long work. The window,
// the console and the silent front-ends implement it; the run flags, not the front-end,
// decide whether a message is shown at all.
#pragma once

#include <string>

namespace tw {

enum class MsgIcon { Critical, Question, Exclamation, Information };
enum class MousePointer { Default, Hourglass };

class View {
public:
    virtual ~View() = default;
    // Shows a message with an OK button and waits until it is closed (a console prints it).
    virtual void MsgBox(const std::string& text, MsgIcon icon, const std::string& title) = 0;
    virtual MousePointer GetMousePointer() const = 0;
    virtual void SetMousePointer(MousePointer pointer) = 0;
    // Lets pending window events be processed (repaint, drag) during long work.
    virtual void DoEvents() = 0;
};

// Shows nothing; remembers the pointer so that callers can restore it.
class SilentView : public View {
public:
    void MsgBox(const std::string&, MsgIcon, const std::string&) override {}
    MousePointer GetMousePointer() const override { return pointer_; }
    void SetMousePointer(MousePointer pointer) override { pointer_ = pointer; }
    void DoEvents() override {}

private:
    MousePointer pointer_ = MousePointer::Default;
};

// Shows the hourglass for the lifetime of the object and puts the previous pointer back.
class HourglassScope {
public:
    explicit HourglassScope(View& view) : view_(view), saved_(view.GetMousePointer()) {
        view_.SetMousePointer(MousePointer::Hourglass);
    }
    ~HourglassScope() { view_.SetMousePointer(saved_); }
    HourglassScope(const HourglassScope&) = delete;
    HourglassScope& operator=(const HourglassScope&) = delete;

private:
    View& view_;
    MousePointer saved_;
};

}  // namespace tw
