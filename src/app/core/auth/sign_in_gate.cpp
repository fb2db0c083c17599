#include "core/auth/sign_in_gate.h"

#include "core/auth/auth_service.h"

namespace tw {

SignedInCheck programSignedInCheck() {
  return [] { return AuthService::instance().isSignedIn(); };
}

}  // namespace tw
