#include "shared/widgets/form_fields.h"

#include "shell/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace tw {

QLabel* makeFieldLabel(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  setTextStyle(label, TextStyle::Label);
  setTextColor(label, colors().onSurfaceVariant);
  label->setBuddy(buddy);
  return label;
}

QLineEdit* makeLineField(const QString& objectName, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(objectName);
  edit->setMinimumHeight(40);
  return edit;
}

QComboBox* makeChoiceField(const QString& objectName, const QStringList& items, int current, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(objectName);
  box->addItems(items);
  box->setCurrentIndex(current);
  box->setMinimumHeight(40);
  return box;
}

QLabel* makeErrorLine(const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, TextStyle::Small);
  setTextColor(label, colors().error);
  label->hide();
  keepRoomWhenHidden(label);
  return label;
}

namespace {

// The height a label of line's font takes for one line of text, as QLabel
// measures it (a line's bounding box can be a pixel taller than the font's
// line spacing).
int oneLineHeight(const QWidget* line) {
  const QRect box =
      line->fontMetrics().boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignLeft | Qt::TextWordWrap, QStringLiteral("X"));
  const QMargins margins = line->contentsMargins();
  int height = box.height() + margins.top() + margins.bottom();
  if (const auto* label = qobject_cast<const QLabel*>(line)) height += 2 * label->margin();
  return height;
}

}  // namespace

void keepRoomWhenHidden(QWidget* line, bool keep) {
  QSizePolicy policy = line->sizePolicy();
  if (policy.retainSizeWhenHidden() == keep) return;
  policy.setRetainSizeWhenHidden(keep);
  line->setSizePolicy(policy);
  // An empty line still keeps the height of one line of its text.
  line->setMinimumHeight(keep ? oneLineHeight(line) : 0);
}

}  // namespace tw
