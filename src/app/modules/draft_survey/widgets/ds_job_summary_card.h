#pragma once
// The past job detail's summary of a draft survey job: its name, then one
// label and value row per summary line.

#include "modules/draft_survey/models/ds_job.h"

#include <QFrame>
#include <QWidget>

namespace tw {

// A label in a 110 px muted column beside its value, both at the top.
class SummaryRow : public QWidget {
  Q_OBJECT
 public:
  SummaryRow(const QString& label, const QString& value, QWidget* parent = nullptr);
};

class DsJobSummaryCard : public QFrame {
  Q_OBJECT
 public:
  DsJobSummaryCard(const DsJob& job, int surveyCount, QWidget* parent = nullptr);
};

}  // namespace tw
