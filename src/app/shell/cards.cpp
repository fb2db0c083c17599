#include "shell/cards.h"

#include "shell/theme.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace tw {

QFrame* makeCard(const QString& objectName, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(objectName);
  setCardStyle(frame);
  return frame;
}

QFrame* makeCardWith(QWidget* content, const QString& objectName, QWidget* parent) {
  QFrame* frame = makeCard(objectName, parent);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  return frame;
}

QLabel* makeSectionLabel(const QString& text, const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  setTextStyle(label, TextStyle::Label);
  setTextColor(label, colors().primary);
  label->setContentsMargins(4, 12, 4, 0);
  return label;
}

}  // namespace tw
