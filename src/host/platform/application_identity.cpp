#include "platform/application_identity.h"

#include <QGuiApplication>

namespace tw {

QIcon applicationIcon() {
  // The sizes of packaging/icons/hicolor, built in under ":/app-icon".
  QIcon builtIn;
  for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
    builtIn.addFile(QStringLiteral(":/app-icon/hicolor/%1x%1/apps/tidewick.png").arg(size), QSize(size, size));
  }
  return QIcon::fromTheme(QString::fromLatin1(kDesktopFileName), builtIn);
}

void applyApplicationIdentity() {
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
  QGuiApplication::setWindowIcon(applicationIcon());
}

}  // namespace tw
