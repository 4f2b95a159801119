// A modal message box of the window front-end: the title, an icon that says what kind of
// message it is, the text and an OK button. Needs the toolkit's display to be open.
#pragma once

#include <string>

#include "platform/View.h"

namespace tw::gui {

// Shows the message and returns when the user has closed it (OK, Enter, Escape or the
// window's close box). Line breaks in the text may be "\r", "\n" or "\r\n".
void ShowMessageDialog(const std::string& text, MsgIcon icon, const std::string& title);

}  // namespace tw::gui
