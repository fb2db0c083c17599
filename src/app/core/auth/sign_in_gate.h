#pragma once
// The check behind write actions that need a signed-in account: whether the
// account service holds an access token. Screens take it injected so a test
// can be signed in or out without an account server.

#include <functional>

namespace tw {

using SignedInCheck = std::function<bool()>;

// Asks AuthService::instance() at every call.
SignedInCheck programSignedInCheck();

}  // namespace tw
