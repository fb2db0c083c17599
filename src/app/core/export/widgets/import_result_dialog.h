#pragma once
// The dialog that reports what a bundle import did: counts per outcome,
// photos the file lacked, and the names of the jobs created or replaced.

#include "core/export/bundle/job_bundle_importer.h"
#include "shell/kit_dialog.h"

#include <QStringList>

namespace tw {

// The texts the dialog shows, apart from its widgets.
struct ImportResultTexts {
  QStringList counts;     // "Created: 2", "Replaced: 1", "Skipped: 0", "Not available on this app: 1"
  QString photosMissing;  // "" when no photo was missing
  QStringList jobLines;   // at most 20 names, then "and N more"
};

ImportResultTexts importResultTexts(const ImportResult& result);

class ImportResultDialog : public KitDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxListedJobs = 20;
  explicit ImportResultDialog(const ImportResult& result, QWidget* parent = nullptr);
};

// Opens the dialog as a route over context's window; completes when it closes.
QCoro::Task<> showImportResultDialog(const QWidget* context, ImportResult result);

}  // namespace tw
