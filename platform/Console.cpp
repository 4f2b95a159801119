#include "platform/Console.h"

#include <unistd.h>

namespace tw {

StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace tw
