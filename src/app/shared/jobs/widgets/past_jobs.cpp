/*
 * Empties a job list's layout and adds the line for a list without jobs.
 */
#include "shared/jobs/widgets/past_jobs.h"

#include "shell/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tw {

void clearJobList(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      old->hide();
      old->setParent(nullptr);
      old->deleteLater();
    }
    // takeAt hands over the item, so it is deleted here; a spacer, such as the 48 px gap below,
    // has no widget and needs only this.
    delete item;
  }
}

void addNoPastJobsLabel(QWidget* host, QVBoxLayout* layout) {
  layout->addSpacing(48);
  auto* empty = new QLabel(QStringLiteral("No completed jobs yet."), host);
  empty->setObjectName(QStringLiteral("noPastJobsLabel"));
  empty->setAlignment(Qt::AlignCenter);
  setTextColor(empty, colors().onSurfaceVariant);
  layout->addWidget(empty);
}

}  // namespace tw
