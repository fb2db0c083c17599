#pragma once
// The options that only print: "--help" (or "-h") and "--version" (or "-v").
// Answered at the very start of the program, before anything needs a display.

#include <cstdio>
#include <optional>
#include <string>

namespace tw {

// What "--help" prints: the usage and every option the program takes.
std::string commandLineHelpText();

// What "--version" prints: "Tidewick 0.1.0 (1)", the version and the build.
std::string commandLineVersionText();

// When the arguments ask for the help or the version (the first such option
// wins; the name after "--open-route" is no option), prints it to `out` and
// answers the exit status 0. Otherwise answers none and the program starts.
std::optional<int> answerPrintingOptions(int argc, const char* const* argv, std::FILE* out = stdout);

}  // namespace tw
