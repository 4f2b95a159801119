// What the process was started with: its command-line arguments and its environment, as
// UTF-8 on every platform (Windows hands them over in UTF-16 through its "W" calls; the
// narrow ones would give the code page's approximation of a name beyond it).
#pragma once

#include <string>
#include <vector>

namespace tw {

// The arguments after the program's name. `argc` and `argv` are main's; Windows reads the
// process's own command line instead, split by the platform's rules.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The value of an environment variable; empty when it is not set.
std::string EnvironmentVariable(const std::string& name);

}  // namespace tw
