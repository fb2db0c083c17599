// The yardstick of the start-up measurement: the least a Qt Widgets program
// does to put something on screen, one label in a 1280x820 window. With
// TIDEWICK_STARTUP_MARKER set it prints Tidewick's marks ("main",
// "application", "window-frame", and "hub-cards" when its label is first
// drawn), so scripts/startup-bench.sh reads both programs alike.

#include "core/utils/startup_marker.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace {

// Marks the label's first paint on the next event loop turn, once the
// drawing has gone to the screen (as Tidewick marks its hub's cards).
class FirstPaint final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      QTimer::singleShot(0, this, []() {
        tw::startup::mark("window-frame");
        tw::startup::mark("hub-cards");
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  tw::startup::mark("main");
  QApplication app(argc, argv);
  tw::startup::mark("application");
  QLabel label(QStringLiteral("Tidewick"));
  label.setAlignment(Qt::AlignCenter);
  label.resize(1280, 820);
  FirstPaint firstPaint;
  label.installEventFilter(&firstPaint);
  label.show();
  return app.exec();
}
