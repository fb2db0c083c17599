#include "shell/desktop_input.h"

#include "shell/arriving_text.h"
#include "shell/focus_mark.h"
#include "shell/focus_return.h"
#include "shell/type_ahead.h"
#include "shell/window_keyboard.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QErrorMessage>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWizard>

namespace tw {
namespace {

// The text a button or buddy label was last given by this filter: a text that
// differs from it was set anew and is escaped again.
constexpr const char* kLiteralTextProperty = "twLiteralText";

// Drop-downs, spin boxes (dates and times included) and sliders; not the
// scroll bars, which are there to take the wheel.
bool takesWheelOnlyWithFocus(const QObject* object) {
  if (qobject_cast<const QScrollBar*>(object)) return false;
  return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
         qobject_cast<const QAbstractSlider*>(object);
}

bool holdsFocus(const QWidget* control) {
  const QWidget* focused = QApplication::focusWidget();
  return focused && (focused == control || control->isAncestorOf(focused));
}

// Hands the wheel to the nearest scrolling parent, which scrolls as if the
// control were not there.
void scrollParentInstead(QWidget* control, QWheelEvent* wheel) {
  for (QWidget* w = control->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    if (!area) continue;
    QWidget* viewport = area->viewport();
    QWheelEvent handed(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                       wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       wheel->source(), wheel->pointingDevice());
    QCoreApplication::sendEvent(viewport, &handed);
    return;
  }
}

bool isEnterKey(const QKeyEvent& key) {
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

bool isPlainText(const QLabel& label) {
  return label.textFormat() == Qt::PlainText ||
         (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text()));
}

// Qt's own dialogs write their texts with mnemonics ("File &name:", "&Open"):
// they keep them.
bool inQtDialog(const QWidget* widget) {
  const QWidget* window = widget->window();
  return qobject_cast<const QFileDialog*>(window) || qobject_cast<const QMessageBox*>(window) ||
         qobject_cast<const QInputDialog*>(window) || qobject_cast<const QColorDialog*>(window) ||
         qobject_cast<const QFontDialog*>(window) || qobject_cast<const QProgressDialog*>(window) ||
         qobject_cast<const QErrorMessage*>(window) || qobject_cast<const QWizard*>(window);
}

bool bringsIntoView(Qt::FocusReason reason) {
  return reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Scrolls area so that widget (inside its column) shows whole with a margin,
// or its top when it is taller than the view. True when it shows whole. A
// widget already shown whole moves nothing: what the pointer is on stays.
bool scrollToShow(QScrollArea* area, const QWidget* widget) {
  constexpr int kMargin = 16;
  const QRect r(widget->mapTo(area->widget(), QPoint(0, 0)), widget->size());
  const QSize view = area->viewport()->size();
  const auto follow = [](QScrollBar* bar, int from, int to, int span) {
    int value = bar->value();
    if (from >= value && to <= value + span) return true;
    if (to - from + 2 * kMargin > span) {
      value = from - kMargin;
    } else if (from - kMargin < value) {
      value = from - kMargin;
    } else if (to + kMargin > value + span) {
      value = to + kMargin - span;
    }
    bar->setValue(value);
    return from >= bar->value() && to <= bar->value() + span;
  };
  const bool across = follow(area->horizontalScrollBar(), r.left(), r.right() + 1, view.width());
  const bool down = follow(area->verticalScrollBar(), r.top(), r.bottom() + 1, view.height());
  return across && down;
}

// Whether a scroll area around widget shows none of it.
bool isOutOfSight(const QWidget* widget) {
  for (const QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
    const auto* area = qobject_cast<const QScrollArea*>(w);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(widget)) continue;
    const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    if (!area->viewport()->rect().intersects(shown)) return true;
  }
  return false;
}

// Scrolls every scroll area around widget so that it shows whole, the inner
// ones first. True when it does in each.
bool bringIntoView(QWidget* widget) {
  bool whole = true;
  for (QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(w);
    if (!area || !area->widget() || (area->widget() != widget && !area->widget()->isAncestorOf(widget))) continue;
    whole = scrollToShow(area, widget) && whole;
  }
  return whole;
}

// Escapes the text of a button or buddy label that was set since the last
// look; the widget keeps the escaped text it was given.
template <typename W>
void keepAmpersandsLiteral(W* widget) {
  const QString text = widget->text();
  if (!text.contains(QLatin1Char('&'))) return;
  if (widget->property(kLiteralTextProperty).toString() == text) return;
  const QString literal = withLiteralAmpersands(text);
  widget->setProperty(kLiteralTextProperty, literal);
  widget->setText(literal);
}

class DesktopInput final : public QObject {
 public:
  explicit DesktopInput(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("desktopInput")); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Polish: polish(watched); break;
      case QEvent::Paint:
        // A text set after the widget was first shown is caught before it is
        // drawn.
        literalTexts(watched);
        break;
      case QEvent::Wheel:
        if (takesWheelOnlyWithFocus(watched)) {
          auto* control = static_cast<QWidget*>(watched);
          if (!holdsFocus(control)) {
            scrollParentInstead(control, static_cast<QWheelEvent*>(event));
            event->accept();
            return true;
          }
        }
        break;
      case QEvent::KeyPress:
        if (pressFocusedButton(watched, static_cast<QKeyEvent*>(event))) return true;
        break;
      case QEvent::FocusOut:
        // A control disabled while it has the focus (a button whose work is
        // running) hands it to the next control; that one is only minding it.
        if (watched->isWidgetType() && !static_cast<QWidget*>(watched)->isEnabled() &&
            static_cast<QFocusEvent*>(event)->reason() == Qt::TabFocusReason) {
          busy_ = static_cast<QWidget*>(watched);
          mindingNext_ = true;
          // Qt hands it on at once, or not at all.
          QTimer::singleShot(0, this, [this]() { mindingNext_ = false; });
        }
        break;
      case QEvent::FocusIn:
        if (mindingNext_ && watched->isWidgetType()) {
          // Minding the focus for a busy control moves no page: what the
          // pointer is on stays put.
          mindingNext_ = false;
          break;
        }
        if (watched == busy_) {
          // The busy control takes its focus back (shell/focus_return.h)
          // where it stands.
          busy_ = nullptr;
          break;
        }
        // A control that gets the focus inside a scroll area is scrolled into
        // view, wherever the focus came from: Tab, the title bar, the program
        // giving it back. Not from a click (what the pointer is on stays put),
        // nor when the window or a popup hands back the focus it had (the
        // page stays as the surveyor scrolled it).
        // A window handing back a focus that lies wholly out of sight (the
        // program gave it while a dialog had the keyboard) shows it too:
        // typing must not go where it cannot be seen.
        if (watched->isWidgetType() && (bringsIntoView(static_cast<QFocusEvent*>(event)->reason()) ||
                                        (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason &&
                                         isOutOfSight(static_cast<QWidget*>(watched))))) {
          auto* widget = static_cast<QWidget*>(watched);
          // Once more when a control built this turn has been laid out.
          if (!bringIntoView(widget) || !widget->testAttribute(Qt::WA_Moved)) {
            QTimer::singleShot(0, widget, [widget]() {
              if (widget->hasFocus()) bringIntoView(widget);
            });
          }
        }
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static void polish(QObject* watched) {
    if (takesWheelOnlyWithFocus(watched)) {
      auto* control = static_cast<QWidget*>(watched);
      if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
    }
    literalTexts(watched);
  }

  static void literalTexts(QObject* watched) {
    if (!watched->isWidgetType() || inQtDialog(static_cast<QWidget*>(watched))) return;
    if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
      keepAmpersandsLiteral(button);
    } else if (auto* label = qobject_cast<QLabel*>(watched); label && label->buddy() && isPlainText(*label)) {
      keepAmpersandsLiteral(label);
    }
  }

  static bool pressFocusedButton(QObject* watched, QKeyEvent* key) {
    if (!isEnterKey(*key) || key->isAutoRepeat()) return false;
    if (!qobject_cast<QPushButton*>(watched) && !qobject_cast<QToolButton*>(watched)) return false;
    auto* button = static_cast<QAbstractButton*>(watched);
    if (!button->hasFocus() || !button->isEnabled() || !button->isVisible()) return false;
    key->accept();
    button->click();
    return true;
  }

  QPointer<QWidget> busy_;    // disabled while it had the focus
  bool mindingNext_ = false;  // the next FocusIn is that of the control minding it
};

QPointer<DesktopInput>& installed() {
  static QPointer<DesktopInput> filter;
  return filter;
}

}  // namespace

void installDesktopInput(QApplication& app) {
  if (installed()) return;
  installed() = new DesktopInput(&app);
  app.installEventFilter(installed());
  installFocusReturn(app);
  installFocusMark(app);
  installArrivingTextRule(app);
  installTypeAhead(app);
  // After the type-ahead: the native filter installed last sees a key first,
  // before the type-ahead may take it.
  installWindowKeyboard(app);
}

bool isDesktopInputInstalled() { return !installed().isNull(); }

void focusAsTabDoes(QWidget* control, Qt::FocusReason reason) {
  if (!control) return;
  control->setFocus(reason);
  QWidget* field = control->focusProxy() ? control->focusProxy() : control;
  if (auto* line = qobject_cast<QLineEdit*>(field)) {
    line->selectAll();
  } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
    spin->selectAll();
  }
}

QString withLiteralAmpersands(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return out;
}

QString drawnMnemonicText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;  // a lone "&" is the mark of a mnemonic
    }
    out += text[i];
  }
  return out;
}

QString shownText(const QAbstractButton& button) { return drawnMnemonicText(button.text()); }

QString shownText(const QLabel& label) {
  return label.buddy() && isPlainText(label) ? drawnMnemonicText(label.text()) : label.text();
}

}  // namespace tw
