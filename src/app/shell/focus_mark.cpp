#include "shell/focus_mark.h"

#include "shell/pressable_row.h"
#include "shell/theme.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace tw {
namespace {

// A ring drawn outside a control stands clear of its edge: a gap of the
// background, then the ring's 2 px, so it shows on a control of any colour (a
// green swatch against a primary ring) and apart from the control's own edge.
constexpr int kOutsideGap = 3;
constexpr int kRingWidth = 2;
constexpr int kFieldRadius = 8;

class FocusRing final : public QWidget {
 public:
  explicit FocusRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("focusMarkWidget"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }
  void setRadius(double radius) {
    radius_ = radius;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFocusRing(painter, rect(), radius_);
  }

 private:
  double radius_ = kFieldRadius;
};

bool isInnerField(const QWidget* widget) {
  return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// Drawn inside the control: fields and scroll areas, whose edge is the mark's
// place (the text fields' ring stands there too).
bool ringInside(const QWidget* widget) {
  return isInnerField(widget) || qobject_cast<const QAbstractScrollArea*>(widget);
}

bool drawsOwnMark(const QWidget* widget) {
  if (widget->property(kOwnFocusMarkProperty).toBool()) return true;
  if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
      qobject_cast<const QPlainTextEdit*>(widget))
    return true;
  if (qobject_cast<const QPushButton*>(widget) && widget->property("twStyle").isValid()) return true;
  if (qobject_cast<const QToolButton*>(widget) && widget->property("twIconButton").toBool()) return true;
  return qobject_cast<const PressableRow*>(widget) != nullptr;
}

// The control that shows the focus of focused: the box around the text part
// of a drop-down or spin box, else the control itself; null when it marks
// itself or is no control (a page holding the focus for a while).
QWidget* markedControl(QWidget* focused) {
  if (!focused || focused->isWindow()) return nullptr;
  const Qt::WindowType type = focused->window()->windowType();
  if (type == Qt::Popup || type == Qt::ToolTip) return nullptr;
  if (qobject_cast<QLineEdit*>(focused) && isInnerField(focused->parentWidget())) return focused->parentWidget();
  if (focused->focusPolicy() == Qt::NoFocus || drawsOwnMark(focused)) return nullptr;
  return focused;
}

class FocusMark final : public QObject {
 public:
  explicit FocusMark(QApplication* app) : QObject(app) {
    setObjectName(QStringLiteral("focusMark"));
    connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(markedControl(now)); });
  }

  static QPointer<FocusMark>& installed() {
    static QPointer<FocusMark> instance;
    return instance;
  }

  QWidget* shown() const { return ring_ && ring_->isVisible() ? ring_.data() : nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == target_) {
      switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange: place(); break;
        default: break;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void follow(QWidget* control) {
    if (target_ == control) return;
    if (target_) target_->removeEventFilter(this);
    target_ = control;
    if (target_) target_->installEventFilter(this);
    place();
  }

  void place() {
    if (placing_) return;
    placing_ = true;
    QWidget* host = nullptr;
    if (target_ && target_->isVisible()) host = ringInside(target_) ? target_.data() : target_->parentWidget();
    if (!host) {
      if (ring_) ring_->hide();
      placing_ = false;
      return;
    }
    if (!ring_) ring_ = new FocusRing(host);
    if (ring_->parentWidget() != host) ring_->setParent(host);
    if (host == target_) {
      ring_->setGeometry(target_->rect());
      ring_->setRadius(qobject_cast<QAbstractScrollArea*>(target_.data()) && !isInnerField(target_) ? 4 : kFieldRadius);
    } else {
      constexpr int out = kOutsideGap + kRingWidth;
      ring_->setGeometry(target_->geometry().adjusted(-out, -out, out, out));
      // The ring's middle line runs round the control's corners at the same
      // distance all along.
      const QVariant own = target_->property(kFocusRingRadiusProperty);
      ring_->setRadius((own.isValid() ? own.toDouble() : 4.0) + kOutsideGap + kRingWidth / 2.0);
    }
    ring_->show();
    ring_->raise();
    placing_ = false;
  }

  QPointer<QWidget> target_;
  QPointer<FocusRing> ring_;
  bool placing_ = false;
};

}  // namespace

void installFocusMark(QApplication& app) {
  if (FocusMark::installed()) return;
  FocusMark::installed() = new FocusMark(&app);
}

QWidget* shownFocusMark() {
  const FocusMark* mark = FocusMark::installed();
  return mark ? mark->shown() : nullptr;
}

}  // namespace tw
