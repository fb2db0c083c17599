#include "shell/tab_order.h"

#include <QLayout>
#include <QList>
#include <QWidget>

namespace tw {
namespace {

void collect(QLayout* layout, QList<QWidget*>& out) {
  if (!layout) return;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (QLayout* inner = item->layout()) {
      collect(inner, out);
    } else if (QWidget* widget = item->widget()) {
      if (widget->isHidden()) continue;
      if (widget->focusPolicy() & Qt::TabFocus) out << widget;
      collect(widget->layout(), out);
    }
  }
}

}  // namespace

void orderTabsByLayout(QLayout* layout) {
  QList<QWidget*> chain;
  collect(layout, chain);
  for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace tw
