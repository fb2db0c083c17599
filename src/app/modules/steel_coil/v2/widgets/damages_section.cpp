#include "modules/steel_coil/v2/widgets/damages_section.h"

#include "modules/steel_coil/v2/constants/steel_coil_issue_catalog.h"
#include "modules/steel_coil/v2/utils/issue_labels.h"
#include "shared/widgets/flow_layout.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw::coil {

DamagesSection::DamagesSection(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("damagesSection"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);

  empty_ = new QLabel(QStringLiteral("No damages selected"), this);
  empty_->setObjectName(QStringLiteral("noDamagesLabel"));
  QFont italic = empty_->font();
  italic.setItalic(true);
  empty_->setFont(italic);
  setTextColor(empty_, colors().outline);
  layout->addWidget(empty_);

  chips_ = new QWidget(this);
  chips_->setObjectName(QStringLiteral("damageChipsWidget"));
  flow_ = new FlowLayout(chips_, 6);
  layout->addWidget(chips_);

  edit_ = new QPushButton(this);
  edit_->setObjectName(QStringLiteral("editDamagesButton"));
  edit_->setIcon(Icons::icon(QStringLiteral("add"), colors().primary));
  setButtonStyle(edit_, ButtonStyle::Outlined);
  edit_->setFixedHeight(48);
  layout->addWidget(edit_);
  connect(edit_, &QPushButton::clicked, this, [this]() {
    if (onEdit_) onEdit_();
  });
  setIssues({});
}

QColor DamagesSection::colorFor(const SelectedIssue& issue) { return colorForIssue(issue.id); }

void DamagesSection::setIssues(const QList<SelectedIssue>& issues) {
  while (QLayoutItem* item = flow_->takeAt(0)) {
    if (QWidget* chip = item->widget()) chip->deleteLater();
    delete item;
  }
  for (const SelectedIssue& issue : issues) flow_->addWidget(makeChip(issue));
  empty_->setVisible(issues.isEmpty());
  chips_->setVisible(!issues.isEmpty());
  edit_->setText(issues.isEmpty() ? QStringLiteral("Add damages") : QStringLiteral("Edit damages"));
  chips_->updateGeometry();
}

QWidget* DamagesSection::makeChip(const SelectedIssue& issue) {
  auto* chip = new QFrame(chips_);
  chip->setObjectName(QStringLiteral("issueChipFrame"));
  chip->setProperty("issueId", issue.id);
  const QColor color = colorFor(issue);
  chip->setStyleSheet(
      QStringLiteral("QFrame#issueChipFrame { background: %1; border-radius: 14px; }").arg(color.name(QColor::HexRgb)));
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(12, 4, 6, 4);
  row->setSpacing(4);
  auto* text = new QLabel(displayLabelForIssue(issue), chip);
  text->setObjectName(QStringLiteral("issueChipLabel"));
  text->setTextFormat(Qt::PlainText);
  QFont font = text->font();
  font.setPointSizeF(12);
  text->setFont(font);
  text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  row->addWidget(text);
  auto* close = new QToolButton(chip);
  close->setObjectName(QStringLiteral("removeIssueButton"));
  close->setIcon(Icons::icon(QStringLiteral("close"), Qt::white));
  close->setIconSize(QSize(16, 16));
  close->setAutoRaise(true);
  close->setToolTip(QStringLiteral("Remove"));
  close->setCursor(Qt::PointingHandCursor);
  close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"));
  row->addWidget(close);
  const QString id = issue.id;
  connect(close, &QToolButton::clicked, this, [this, id]() {
    if (onRemove_) onRemove_(id);
  });
  return chip;
}

}  // namespace tw::coil
