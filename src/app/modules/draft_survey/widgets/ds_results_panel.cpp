#include "modules/draft_survey/widgets/ds_results_panel.h"

#include "modules/draft_survey/presentation/ds_result_texts.h"
#include "shared/widgets/load_error_panel.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tw {
namespace {

// Survey labels inside these texts come from bundles and other computers.
QLabel* plainLabel(const QString& text, const QString& objectName, TextStyle style, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setObjectName(objectName);
  setTextStyle(label, style);
  return label;
}

// A name or figure of a result row: wrapped anywhere (a figure has no blanks
// to wrap at) and cut with "…" after a few lines, so no text, however long,
// pushes the row's other half or the panel out of the column.
constexpr int kRowTextLines = 3;
QLabel* rowLabel(const QString& text, const QString& objectName, TextStyle style) {
  auto* label = new ElidedTextLabel(QString(), kRowTextLines);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(objectName);
  setTextStyle(label, style);
  label->setFullText(text);
  return label;
}

void setBold(QLabel* label) {
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
}

// A label on the left taking the free width and a value on the right.
QWidget* pairRow(QLabel* name, QLabel* value, QMargins margins, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("resultRowWidget"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(margins);
  layout->setSpacing(12);
  name->setParent(row);
  value->setParent(row);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(name, 1);
  layout->addWidget(value, 0);
  return row;
}

QWidget* lineWidget(const DsResultLine& line, QWidget* parent) {
  const QColor muted = colors().onSurfaceVariant.isValid() ? colors().onSurfaceVariant : colors().onSurface;
  switch (line.kind) {
    case DsResultLineKind::Title: {
      QLabel* title = plainLabel(line.label, QStringLiteral("resultsTitleLabel"), TextStyle::Title, parent);
      title->setContentsMargins(0, 0, 0, 6);
      return title;
    }
    case DsResultLineKind::Result:
      return pairRow(rowLabel(line.label, QStringLiteral("resultNameLabel"), TextStyle::Small),
                     rowLabel(line.value, QStringLiteral("resultValueLabel"), TextStyle::Small), {}, parent);
    case DsResultLineKind::Category: {
      QLabel* name = rowLabel(line.label, QStringLiteral("categoryNameLabel"), TextStyle::Small);
      QLabel* value = rowLabel(line.value, QStringLiteral("categoryValueLabel"), TextStyle::Small);
      setTextColor(name, muted);
      setTextColor(value, muted);
      return pairRow(name, value, {16, 0, 0, 0}, parent);
    }
    case DsResultLineKind::Net:
    case DsResultLineKind::Headline: {
      const QString prefix = line.kind == DsResultLineKind::Net ? QStringLiteral("net") : QStringLiteral("headline");
      QLabel* name = rowLabel(line.label, prefix + QStringLiteral("NameLabel"), TextStyle::Title);
      QLabel* value = rowLabel(line.value, prefix + QStringLiteral("ValueLabel"), TextStyle::Title);
      setBold(name);
      setBold(value);
      return pairRow(name, value, {0, 2, 0, 2}, parent);
    }
    case DsResultLineKind::Hint: {
      QLabel* hint = plainLabel(line.label, QStringLiteral("hintLabel"), TextStyle::Small, parent);
      QFont font = hint->font();
      font.setItalic(true);
      hint->setFont(font);
      hint->setWordWrap(true);
      setTextColor(hint, muted);
      return hint;
    }
    case DsResultLineKind::Deviation: {
      QLabel* name = rowLabel(line.label, QStringLiteral("deviationNameLabel"), TextStyle::Small);
      QLabel* value = rowLabel(line.value, QStringLiteral("deviationValueLabel"), TextStyle::Small);
      setBold(value);
      setTextColor(value, line.color);
      return pairRow(name, value, {}, parent);
    }
    case DsResultLineKind::Divider: {
      auto* divider = new QFrame(parent);
      divider->setObjectName(QStringLiteral("dividerFrame"));
      divider->setFixedHeight(1);
      divider->setAttribute(Qt::WA_StyledBackground, true);
      divider->setStyleSheet(QStringLiteral("background: %1;").arg(colors().outlineVariant.name()));
      return divider;
    }
  }
  return nullptr;
}

}  // namespace

DsResultsPanel::DsResultsPanel(const DsResultsPanelInputs& inputs, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("resultsPanelFrame"));
  setCardStyle(this);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 14, 16, 16);
  column_->setSpacing(4);
  render(inputs);
}

void DsResultsPanel::render(const DsResultsPanelInputs& inputs) {
  while (QLayoutItem* item = column_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const DsResultLine& line : dsResultsPanelLines(inputs)) {
    if (line.kind == DsResultLineKind::Divider) column_->addSpacing(4);
    column_->addWidget(lineWidget(line, this));
    if (line.kind == DsResultLineKind::Divider) column_->addSpacing(4);
  }
}

QWidget* dsDeviationRow(const QString& label, std::optional<double> percent, double deviationMt, QWidget* parent) {
  return lineWidget(
      {DsResultLineKind::Deviation, label, dsDeviationText(percent, deviationMt), dsDeviationColor(deviationMt)},
      parent);
}

QWidget* dsContextLine(const QString& label, const QString& value, QWidget* parent) {
  QWidget* row = pairRow(rowLabel(label, QStringLiteral("contextNameLabel"), TextStyle::Small),
                         rowLabel(value, QStringLiteral("contextValueLabel"), TextStyle::Small), {0, 2, 0, 2}, parent);
  row->setObjectName(QStringLiteral("contextLineWidget"));
  return row;
}

}  // namespace tw
