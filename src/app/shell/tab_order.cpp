#include "shell/tab_order.h"

#include "core/layout/content_width.h"

#include <QApplication>
#include <QBoxLayout>
#include <QChildEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace tw {
namespace {

void collectWidget(QWidget* widget, QList<QWidget*>& out);

// A layout's items as they stand on the screen: a grid's and a form's row by
// row, a box's in its direction.
QList<QLayoutItem*> itemsInReadingOrder(QLayout* layout) {
  QList<QLayoutItem*> items;
  struct Placed {
    int row;
    int column;
    QLayoutItem* item;
  };
  std::vector<Placed> placed;
  if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    for (int i = 0; i < grid->count(); ++i) {
      int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
      grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
      placed.push_back({row, column, grid->itemAt(i)});
    }
  } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
    for (int i = 0; i < form->count(); ++i) {
      int row = 0;
      QFormLayout::ItemRole role = QFormLayout::LabelRole;
      form->getItemPosition(i, &row, &role);
      placed.push_back({row, static_cast<int>(role), form->itemAt(i)});
    }
  } else {
    for (int i = 0; i < layout->count(); ++i) items << layout->itemAt(i);
    if (auto* box = qobject_cast<QBoxLayout*>(layout);
        box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop)) {
      std::reverse(items.begin(), items.end());
    }
    return items;
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  for (const Placed& p : placed) items << p.item;
  return items;
}

void collectLayout(QLayout* layout, QList<QWidget*>& out) {
  if (!layout) return;
  for (QLayoutItem* item : itemsInReadingOrder(layout)) {
    if (!item) continue;
    if (QLayout* inner = item->layout()) {
      collectLayout(inner, out);
    } else if (QWidget* widget = item->widget()) {
      collectWidget(widget, out);
    }
  }
}

// Set on a scroll area that Tab passes over while its column holds stops.
constexpr const char* kPassedOverProperty = "twTabPassesOver";

// A scroll area is a Tab stop of its own (Qt's default) only while its column
// holds none: a page of text is then scrolled from the keyboard, and a form's
// fields, with their marks, bring themselves into view instead of an unmarked
// stop before them.
void collectScrollArea(QScrollArea* scroll, QList<QWidget*>& out) {
  QList<QWidget*> column;
  collectWidget(scroll->widget(), column);
  const bool passedOver = scroll->property(kPassedOverProperty).toBool();
  if (!column.isEmpty() && scroll->focusPolicy() == Qt::StrongFocus) {
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setProperty(kPassedOverProperty, true);
  } else if (column.isEmpty() && passedOver) {
    scroll->setFocusPolicy(Qt::StrongFocus);
    scroll->setProperty(kPassedOverProperty, false);
  }
  if (scroll->focusPolicy() & Qt::TabFocus) out << scroll;
  out << column;
}

// A control whose focus proxy is a child of its own (a port field and its
// text box).
QWidget* innerProxy(const QWidget* widget) {
  QWidget* proxy = widget->focusProxy();
  return proxy && widget->isAncestorOf(proxy) ? proxy : nullptr;
}

void collectWidget(QWidget* widget, QList<QWidget*>& out) {
  if (widget->isWindow()) return;
  // The kit's width keeper places its one child without a layout.
  if (auto* width = qobject_cast<ContentWidth*>(widget)) {
    if (width->child()) collectWidget(width->child(), out);
    return;
  }
  // A scroll area's column is its own widget, not an item of a layout.
  if (auto* scroll = qobject_cast<QScrollArea*>(widget); scroll && scroll->widget()) {
    collectScrollArea(scroll, out);
    return;
  }
  if (QWidget* proxy = innerProxy(widget)) {
    // Qt stops at the control wherever it stands in the chain (for its
    // proxy's sake), hands the focus to the proxy and goes on from the proxy:
    // the control is chained right before its children, or Tab comes back to
    // it and round again.
    if (widget->focusPolicy() == Qt::NoFocus) widget->setFocusPolicy(proxy->focusPolicy());
    out << widget;
  } else if (widget->focusPolicy() & Qt::TabFocus) {
    out << widget;
  }
  collectLayout(widget->layout(), out);
}

void chain(const QList<QWidget*>& widgets) {
  // Qt's setTabOrder moves a control with a proxy inside it together with
  // the part of the chain it takes for the control's children, which is
  // wrong while the chain is out of order; without its proxy the control is
  // moved alone, right before its proxy. Given back its proxy, Qt puts the
  // control before its first child widget: the proxy, for such a control of
  // the kit (PortField).
  struct Lifted {
    QWidget* widget;
    QWidget* proxy;
  };
  QList<Lifted> lifted;
  for (QWidget* widget : widgets) {
    if (QWidget* proxy = innerProxy(widget)) {
      lifted.append(Lifted{widget, proxy});
      widget->setFocusProxy(nullptr);
    }
  }
  for (qsizetype i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets[i - 1], widgets[i]);
  for (const Lifted& l : lifted) l.widget->setFocusProxy(l.proxy);
}

// The Tab stops of root in reading order.
QList<QWidget*> tabStopsIn(QWidget* root) {
  QList<QWidget*> widgets;
  if (auto* scroll = qobject_cast<QScrollArea*>(root); scroll && scroll->widget()) {
    collectScrollArea(scroll, widgets);
  } else {
    collectLayout(root->layout(), widgets);
  }
  return widgets;
}

// Watches every widget of the application for changes under a kept root and
// lays that root's order again once the changes of this turn are done.
class TabOrderKeeper final : public QObject {
 public:
  explicit TabOrderKeeper(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("tabOrderKeeper")); }

  static TabOrderKeeper& instance() {
    static QPointer<TabOrderKeeper> keeper;
    if (!keeper) {
      keeper = new TabOrderKeeper(QCoreApplication::instance());
      QCoreApplication::instance()->installEventFilter(keeper);
    }
    return *keeper;
  }

  void keep(QWidget* root) {
    if (roots_.contains(root)) return;
    roots_.insert(root);
    connect(root, &QObject::destroyed, this, [this](QObject* gone) {
      roots_.remove(gone);
      laid_.remove(gone);
    });
    schedule(root);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded:
      case QEvent::ChildRemoved:
        if (!static_cast<QChildEvent*>(event)->child()->isWidgetType()) break;
        [[fallthrough]];
      case QEvent::LayoutRequest:
        if (!roots_.isEmpty() && watched->isWidgetType()) {
          if (QWidget* root = rootOf(static_cast<QWidget*>(watched))) schedule(root);
        }
        break;
      default: break;
    }
    return false;
  }

 private:
  QWidget* rootOf(QWidget* widget) const {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
      if (roots_.contains(w)) return w;
      if (w->isWindow()) break;
    }
    return nullptr;
  }

  void schedule(QWidget* root) {
    for (const QPointer<QWidget>& p : pending_) {
      if (p == root) return;
    }
    pending_ << QPointer<QWidget>(root);
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &TabOrderKeeper::layPending, Qt::QueuedConnection);
  }

  void layPending() {
    scheduled_ = false;
    const QList<QPointer<QWidget>> roots = std::move(pending_);
    pending_.clear();
    for (const QPointer<QWidget>& root : roots) {
      if (root) layAgain(root);
    }
  }

  // Chains root's stops unless they stand as they were last laid: a label's
  // new text asks for a layout on every keystroke, and chaining a long form
  // again each time is wasted work.
  void layAgain(QWidget* root) {
    const QList<QWidget*> widgets = tabStopsIn(root);
    QList<QPointer<QWidget>>& laid = laid_[root];
    if (laid.size() == widgets.size() &&
        std::equal(widgets.cbegin(), widgets.cend(), laid.cbegin(),
                   [](const QWidget* now, const QPointer<QWidget>& before) { return now == before.data(); })) {
      return;
    }
    chain(widgets);
    laid = QList<QPointer<QWidget>>(widgets.cbegin(), widgets.cend());
  }

  QSet<const QObject*> roots_;
  QHash<const QObject*, QList<QPointer<QWidget>>> laid_;
  QList<QPointer<QWidget>> pending_;
  bool scheduled_ = false;
};

}  // namespace

void orderTabsByLayout(QLayout* layout) {
  QList<QWidget*> widgets;
  collectLayout(layout, widgets);
  chain(widgets);
}

void orderTabsIn(QWidget* root) {
  if (root) chain(tabStopsIn(root));
}

void keepTabOrder(QWidget* root) {
  if (root && QCoreApplication::instance()) TabOrderKeeper::instance().keep(root);
}

}  // namespace tw
