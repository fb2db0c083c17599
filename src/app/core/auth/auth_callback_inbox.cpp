#include "core/auth/auth_callback_inbox.h"

namespace tw {

AuthCallbackInbox& AuthCallbackInbox::shared() {
  static AuthCallbackInbox* inbox = new AuthCallbackInbox();
  return *inbox;
}

}  // namespace tw
