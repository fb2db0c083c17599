#include "modules/draft_survey/widgets/ds_job_summary_card.h"

#include "modules/draft_survey/presentation/ds_job_summary.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tw {

SummaryRow::SummaryRow(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
  setObjectName(label.toLower() + QStringLiteral("SummaryRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(0);
  auto* key = new QLabel(label, this);
  key->setObjectName(QStringLiteral("keyLabel"));
  key->setFixedWidth(110);
  setTextColor(key, colors().onSurfaceVariant);
  auto* text = new QLabel(value, this);
  text->setObjectName(QStringLiteral("valueLabel"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(key, 0, Qt::AlignTop);
  row->addWidget(text, 1, Qt::AlignTop);
}

DsJobSummaryCard::DsJobSummaryCard(const DsJob& job, int surveyCount, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("dsJobSummaryCard"));
  setCardStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(0);
  auto* name = new QLabel(job.name, this);
  name->setObjectName(QStringLiteral("jobNameLabel"));
  name->setTextFormat(Qt::PlainText);
  name->setWordWrap(true);
  setTextStyle(name, TextStyle::Title);
  layout->addWidget(name);
  layout->addSpacing(12);
  for (const DsJobSummaryLine& line : dsJobSummaryLines(job, surveyCount)) {
    layout->addWidget(new SummaryRow(line.label, line.value, this));
  }
}

}  // namespace tw
