#include "platform/sign_in_callback.h"

#include "core/auth/auth_callback_inbox.h"
#include "core/auth/single_instance_forwarder.h"

#include <QCoreApplication>

#include <cstdio>

namespace tw {

int forwardSignInCallback(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const std::optional<QString> callback = SingleInstanceForwarder::callbackArgument(arguments);
  if (!callback) return -1;
  QCoreApplication forwarding(argc, argv);
  if (SingleInstanceForwarder::forward(SingleInstanceForwarder::defaultServerName(), *callback)) return 0;
  std::fprintf(stderr, "No running Tidewick is waiting for this sign-in. Start Tidewick and sign in again.\n");
  return 1;
}

std::unique_ptr<SingleInstanceForwarder> listenForSignInCallbacks() {
  auto forwarder = std::make_unique<SingleInstanceForwarder>();
  QObject::connect(forwarder.get(), &SingleInstanceForwarder::callbackReceived, &AuthCallbackInbox::shared(),
                   &AuthCallbackInbox::deliver);
  forwarder->listen();
  return forwarder;
}

}  // namespace tw
