#include "platform/command_line.h"

#include <cstring>

namespace tw {

std::string commandLineHelpText() {
  return "Usage: tidewick [--open-route <name>] [tidewick://<address>]\n"
         "\n"
         "Tidewick, the marine cargo surveyor's workbench: draft surveys, stowage plans,\n"
         "steel coil and hold condition inspections, and their reports.\n"
         "\n"
         "Options:\n"
         "  --open-route <name>   Open the screen of a route over the hub once the hub\n"
         "                        shows, for example /coil, /hold-condition or\n"
         "                        /debug/logs; an unknown name is reported and the hub\n"
         "                        stays.\n"
         "  tidewick://<address>  A browser sign-in's return address: handed to the\n"
         "                        running Tidewick, which completes the sign-in.\n"
         "  -v, --version         Print the version and exit.\n"
         "  -h, --help            Print this help and exit.\n";
}

std::string commandLineVersionText() {
  return std::string("Tidewick ") + TIDEWICK_VERSION + " (" + TIDEWICK_BUILD_NUMBER + ")\n";
}

std::optional<int> answerPrintingOptions(int argc, const char* const* argv, std::FILE* out) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--open-route") == 0) {
      ++i;  // its route name
      continue;
    }
    std::string text;
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      text = commandLineHelpText();
    } else if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-v") == 0) {
      text = commandLineVersionText();
    } else {
      continue;
    }
    std::fputs(text.c_str(), out);
    std::fflush(out);
    return 0;
  }
  return std::nullopt;
}

}  // namespace tw
