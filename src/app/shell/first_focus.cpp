#include "shell/first_focus.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace tw {
namespace {

class FirstFocus final : public QObject {
 public:
  FirstFocus(QWidget* screen, QWidget* target) : QObject(screen), target_(target) { screen->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      watched->removeEventFilter(this);
      if (target_ && target_->isVisible() && target_->isEnabled()) target_->setFocus(Qt::OtherFocusReason);
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QWidget> target_;
};

}  // namespace

void focusWhenFirstShown(QWidget* screen, QWidget* target) {
  if (screen && target) new FirstFocus(screen, target);
}

}  // namespace tw
