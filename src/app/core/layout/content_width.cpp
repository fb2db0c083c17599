#include "core/layout/content_width.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tw {

ContentWidth::ContentWidth(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  setObjectName(QStringLiteral("contentWidth"));
  child_->setParent(this);
  setSizePolicy(QSizePolicy::Expanding, child_->sizePolicy().verticalPolicy());
}

QSize ContentWidth::sizeHint() const {
  const QSize hint = child_->sizeHint();
  return {std::min(hint.width(), kMaxWidth), hint.height()};
}

QSize ContentWidth::minimumSizeHint() const {
  const QSize hint = child_->minimumSizeHint();
  return {std::min(hint.width(), kMaxWidth), hint.height()};
}

bool ContentWidth::hasHeightForWidth() const { return child_->hasHeightForWidth(); }

int ContentWidth::heightForWidth(int width) const { return child_->heightForWidth(std::min(width, kMaxWidth)); }

bool ContentWidth::event(QEvent* event) {
  // The child's size hint changed (its content grew or shrank): pass it on
  // to the layout holding this wrapper, which has no layout of its own.
  if (event->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::event(event);
}

void ContentWidth::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = std::min(width(), kMaxWidth);
  child_->setGeometry((width() - w) / 2, 0, w, height());
}

QList<QWidget*> twoColumnRows(const QList<QWidget*>& controls, bool wide) {
  if (!wide) return controls;
  QList<QWidget*> rows;
  for (qsizetype i = 0; i < controls.size(); i += 2) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("twoColumnRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(controls[i], 1, Qt::AlignTop);
    if (i + 1 < controls.size()) {
      layout->addWidget(controls[i + 1], 1, Qt::AlignTop);
    } else {
      auto* empty = new QWidget;
      empty->setObjectName(QStringLiteral("emptyCell"));
      layout->addWidget(empty, 1, Qt::AlignTop);
    }
    rows << row;
  }
  return rows;
}

void setTwoColumnRows(QVBoxLayout* layout, const QList<QWidget*>& controls, bool wide) {
  QWidget* owner = layout->parentWidget();
  for (QWidget* control : controls) control->setParent(owner);
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* row = item->widget(); row && !controls.contains(row)) row->deleteLater();
    delete item;
  }
  for (QWidget* row : twoColumnRows(controls, wide)) layout->addWidget(row);
  for (QWidget* control : controls) control->show();
}

}  // namespace tw
