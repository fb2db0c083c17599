#include "visibility_checks.h"

#include <QLabel>
#include <QWidget>

namespace tw::test {
namespace {

QRect globalRect(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

QString describe(const QWidget* widget) {
  QString name = widget->objectName();
  if (const auto* label = qobject_cast<const QLabel*>(widget))
    name += QStringLiteral(" \"") + label->text().left(60) + '"';
  return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

QString rectText(const QRect& r) {
  return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

::testing::AssertionResult wholeOnScreen(const QWidget* widget, const QWidget* hostWindow) {
  if (!widget) return ::testing::AssertionFailure() << "no widget";
  if (!widget->isVisible()) return ::testing::AssertionFailure() << describe(widget).toStdString() << " is hidden";
  const QRect own = globalRect(widget);
  // Up to the widget's own window (a dialog's window stands on its own).
  for (const QWidget* inner = widget; !inner->isWindow() && inner->parentWidget(); inner = inner->parentWidget()) {
    const QWidget* around = inner->parentWidget();
    if (!globalRect(around).contains(own)) {
      return ::testing::AssertionFailure()
             << describe(widget).toStdString() << " " << rectText(own).toStdString() << " reaches out of "
             << describe(around).toStdString() << " " << rectText(globalRect(around)).toStdString();
    }
  }
  if (hostWindow && !globalRect(hostWindow->window()).contains(own)) {
    return ::testing::AssertionFailure() << describe(widget).toStdString() << " " << rectText(own).toStdString()
                                         << " reaches out of the window "
                                         << rectText(globalRect(hostWindow->window())).toStdString();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult wholeAcross(const QWidget* widget, const QWidget* hostWindow) {
  if (!widget) return ::testing::AssertionFailure() << "no widget";
  if (!widget->isVisible()) return ::testing::AssertionFailure() << describe(widget).toStdString() << " is hidden";
  const QRect own = globalRect(widget);
  const auto across = [&own](const QRect& around) {
    return own.left() >= around.left() && own.right() <= around.right();
  };
  for (const QWidget* inner = widget; !inner->isWindow() && inner->parentWidget(); inner = inner->parentWidget()) {
    const QWidget* around = inner->parentWidget();
    if (!across(globalRect(around))) {
      return ::testing::AssertionFailure()
             << describe(widget).toStdString() << " " << rectText(own).toStdString() << " reaches out across "
             << describe(around).toStdString() << " " << rectText(globalRect(around)).toStdString();
    }
  }
  if (hostWindow && !across(globalRect(hostWindow->window()))) {
    return ::testing::AssertionFailure() << describe(widget).toStdString() << " " << rectText(own).toStdString()
                                         << " reaches out across the window "
                                         << rectText(globalRect(hostWindow->window())).toStdString();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult everyLabelWhole(const QWidget* root, const QWidget* hostWindow) {
  int checked = 0;
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    ++checked;
    if (::testing::AssertionResult shown = wholeOnScreen(label, hostWindow); !shown) return shown;
    const bool fits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                        : label->width() >= label->sizeHint().width() &&
                                              label->height() >= label->sizeHint().height();
    if (!fits) {
      return ::testing::AssertionFailure()
             << describe(label).toStdString() << " is " << rectText(label->geometry()).toStdString()
             << ", too small for its text (height for its width " << label->heightForWidth(label->width()) << ", hint "
             << label->sizeHint().width() << "x" << label->sizeHint().height() << ")";
    }
  }
  if (checked == 0) return ::testing::AssertionFailure() << "no visible label under " << describe(root).toStdString();
  return ::testing::AssertionSuccess();
}

}  // namespace tw::test
