// The window front-end: the main window drawn with FLTK, message boxes as modal dialogs,
// the hourglass as the window's cursor and pending events processed by the toolkit.
#pragma once

#include <memory>

#include "app/FrontEnd.h"

namespace tw {

// Opens the display and builds the (not yet shown) main window. Returns nullptr when no
// display can be opened, so that the caller can fall back to the console.
std::unique_ptr<FrontEnd> MakeWindowFrontEnd();

}  // namespace tw
