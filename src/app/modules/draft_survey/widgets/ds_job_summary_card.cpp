#include "modules/draft_survey/widgets/ds_job_summary_card.h"

#include "modules/draft_survey/presentation/ds_job_summary.h"
#include "shared/jobs/widgets/past_job_detail.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tw {

DsSummaryRow::DsSummaryRow(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
  setObjectName(label.toLower() + QStringLiteral("DsSummaryRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(0);
  QLabel* key = makeSummaryKey(label, this);
  key->setObjectName(QStringLiteral("keyLabel"));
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
  layout->addWidget(makeJobNameHeading(job.name, this));
  layout->addSpacing(12);
  for (const DsJobSummaryRow& line : dsJobSummaryLines(job, surveyCount)) {
    layout->addWidget(new DsSummaryRow(line.label, line.value, this));
  }
}

}  // namespace tw
