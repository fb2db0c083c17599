#include "screen_shots.h"

#include "test_env.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace tw::test {

QPixmap grabWithOverlays(QWidget* shell) {
  QWidget* window = shell->window();
  // On a real display the screen itself shows how the windows stack.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    if (QScreen* screen = window->screen()) {
      const QRect frame = window->geometry();
      return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    }
  }
  QPixmap picture = window->grab();
  QPainter painter(&picture);
  const QPoint origin = window->geometry().topLeft();
  // Dialogs and sheets first, then the small windows over them (the notice).
  QList<QWidget*> dialogs;
  QList<QWidget*> others;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == window || !top->isVisible() || !top->geometry().intersects(window->geometry())) continue;
    (qobject_cast<QDialog*>(top) ? dialogs : others).append(top);
  }
  for (QWidget* top : dialogs + others) painter.drawPixmap(top->geometry().topLeft() - origin, top->grab());
  return picture;
}

QString saveScreenShotAsIs(QWidget* widget, const QString& name) {
  const QString dir = qEnvironmentVariable("TW_SCREENSHOT_DIR");
  if (dir.isEmpty()) return {};
  QDir().mkpath(dir);
  const QString path = QStringLiteral("%1/%2_%3x%4.png").arg(dir, name).arg(widget->width()).arg(widget->height());
  return widget->grab().save(path) ? path : QString();
}

QStringList saveScreenShots(QWidget* shell, const QString& name, const std::function<void()>& prepare) {
  const QString dir = qEnvironmentVariable("TW_SCREENSHOT_DIR");
  if (dir.isEmpty()) return {};
  QDir().mkpath(dir);
  QStringList written;
  for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
    shell->window()->resize(size);
    shell->window()->show();
    processEvents(10);
    if (prepare) {
      prepare();
      processEvents(10);
    }
    const QString path = QStringLiteral("%1/%2_%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height());
    if (grabWithOverlays(shell).save(path)) written << path;
  }
  return written;
}

}  // namespace tw::test
