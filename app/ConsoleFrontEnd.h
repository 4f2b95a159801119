// The front-ends of a run without a window: the console and silent.
#pragma once

#include <memory>

#include "publication/FrontEnd.h"

namespace tw {

// Prints the progress on one terminal line (repainted in place when standard output is a
// terminal, one line per change otherwise) and message boxes as text; never waits. The
// caption, school code and id are printed when the window would be shown (Show, or a
// message or progress before it), so that a run that ends at once (R) prints nothing.
// Control characters in the texts are printed escaped ("\x1B"), line breaks kept.
std::unique_ptr<FrontEnd> MakeConsoleFrontEnd();
// The same, told whether standard output and standard error are terminals (tests).
std::unique_ptr<FrontEnd> MakeConsoleFrontEnd(bool outputIsTerminal, bool errorIsTerminal);
// Shows and prints nothing at all.
std::unique_ptr<FrontEnd> MakeSilentFrontEnd();

}  // namespace tw
