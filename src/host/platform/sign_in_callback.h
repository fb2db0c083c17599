#pragma once
// The two ends of a browser sign-in's return to the program on Linux.
//
// The browser's final redirect to "tidewick://…" starts the program a second
// time with that address as its argument (packaging/tidewick.desktop). That
// start hands the address to the running program and ends; the running
// program listens from its start and passes what arrives to the sign-in that
// waits for it.

#include <memory>

namespace tw {

class SingleInstanceForwarder;

// When the arguments carry a "tidewick:" address: forwards it to the running
// program and answers the exit status (0 handed over, 1 nobody waiting).
// Otherwise answers -1 and the program starts normally.
int forwardSignInCallback(int argc, char** argv);

// Listens for forwarded callbacks and delivers them to the sign-in inbox.
std::unique_ptr<SingleInstanceForwarder> listenForSignInCallbacks();

}  // namespace tw
