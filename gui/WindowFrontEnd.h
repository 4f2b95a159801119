// The window front-end: the main window with its controls, message boxes as modal dialogs,
// the hourglass as the window's pointer and pending events processed between steps. Drawn
// with FLTK on Linux (gui/) and with the Win32 API on Windows (gui/win32/); one of the two is
// built, never both.
#pragma once

#include <memory>

#include "publication/FrontEnd.h"

namespace tw {

// Builds the (not yet shown) main window. Returns nullptr when no window can be made (no
// display to open), so that the caller can fall back to the console.
std::unique_ptr<FrontEnd> MakeWindowFrontEnd();

}  // namespace tw
