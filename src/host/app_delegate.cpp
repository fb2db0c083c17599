#include "app_delegate.h"

#include <QGuiApplication>

namespace tw {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {
  QGuiApplication::setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed());
}

}  // namespace tw
