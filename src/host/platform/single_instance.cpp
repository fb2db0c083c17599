#include "platform/single_instance.h"

#include "app/already_running_dialog.h"
#include "app/app_routes.h"
#include "core/auth/auth_callback_inbox.h"
#include "core/auth/single_instance_forwarder.h"
#include "core/utils/app_paths.h"
#include "main_desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>

#include <cstdio>

namespace tw {
namespace {

QString noPrivateFolderText() {
  return QStringLiteral(
      "Tidewick found no folder of yours alone (XDG_RUNTIME_DIR or its private temporary folder) to reach the running "
      "program through.");
}

}  // namespace

int forwardSignInCallback(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const std::optional<QString> callback = SingleInstanceForwarder::callbackArgument(arguments);
  if (!callback) return -1;
  QCoreApplication forwarding(argc, argv);
  const QString serverName = SingleInstanceForwarder::defaultServerName();
  const auto handed = SingleInstanceForwarder::handOver(serverName, StartRequest{QString(), *callback});
  if (handed == SingleInstanceForwarder::HandOver::Delivered) return 0;
  if (serverName.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(noPrivateFolderText()));
  } else if (handed == SingleInstanceForwarder::HandOver::NotOurs) {
    std::fprintf(stderr, "The program listening for this sign-in is not yours; the sign-in was not handed to it.\n");
  } else {
    std::fprintf(stderr, "No running Tidewick is waiting for this sign-in. Start Tidewick and sign in again.\n");
  }
  return 1;
}

int handToRunningProgram(const QStringList& arguments, const QString& documentsFolder) {
  StartRequest request;
  request.route = openRouteArgument(arguments);
  // Said here as a first start says it; the running program says it too.
  if (!request.route.isEmpty() && !appRouteTable().contains(request.route)) {
    std::fprintf(stderr, "Unknown route: %s\n", qPrintable(request.route));
  }
  const QString serverName = SingleInstanceForwarder::serverNameFor(documentsFolder);
  const auto handed = SingleInstanceForwarder::handOver(serverName, request);
  if (handed == SingleInstanceForwarder::HandOver::Delivered) return 0;
  // Said to hang only when it listens and does not answer. Nothing was asked
  // when there is no private folder, when what listens there is not this
  // user's own, or when nothing listens at all: the running program holds
  // the folder (this start found its lock) but could not listen for later
  // starts (its private runtime folder unusable to it), and it is as
  // responsive as ever.
  const auto why = handed == SingleInstanceForwarder::HandOver::NoAnswer ? AlreadyRunningDialog::Why::NoAnswer
                                                                         : AlreadyRunningDialog::Why::NoHandOver;
  if (serverName.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(noPrivateFolderText()));
  std::fprintf(stderr, "%s\n", qPrintable(AlreadyRunningDialog::text(documentsFolder, why)));
  AlreadyRunningDialog dialog(documentsFolder, why);
  // Nothing else runs in this start: the dialog is all it shows.
  dialog.exec();
  return kAlreadyRunningExitCode;
}

std::unique_ptr<SingleInstanceForwarder> listenForLaterStarts(QMainWindow* window, const QString& documentsFolder) {
  auto forwarder = std::make_unique<SingleInstanceForwarder>(SingleInstanceForwarder::serverNameFor(documentsFolder));
  QObject::connect(forwarder.get(), &SingleInstanceForwarder::callbackReceived, &AuthCallbackInbox::shared(),
                   &AuthCallbackInbox::deliver);
  QPointer<QMainWindow> guard(window);
  QObject::connect(forwarder.get(), &SingleInstanceForwarder::routeRequested, window,
                   [guard](const QString& route) { openRequestedRoute(guard, route); });
  QObject::connect(forwarder.get(), &SingleInstanceForwarder::activationRequested, window, [guard]() {
    if (!guard) return;
    if (guard->isMinimized()) guard->setWindowState(guard->windowState() & ~Qt::WindowMinimized);
    guard->show();
    guard->raise();
    guard->activateWindow();
    // An open question stays over the window and keeps the keyboard: it is
    // what the window waits for.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
      modal->raise();
      modal->activateWindow();
    }
  });
  forwarder->listen();
  return forwarder;
}

}  // namespace tw
