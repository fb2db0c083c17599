#include "shared/jobs/widgets/past_jobs.h"

#include "shared/widgets/load_error_panel.h"
#include "shell/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tw {

QWidget* makeLoadErrorPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("loadErrorPageWidget"));
  new QVBoxLayout(page);
  return page;
}

LoadErrorPanel* replaceLoadError(QWidget* page, const QString& error, std::function<void()> retry) {
  // Later: the Retry button that asked for this may still be running.
  for (QWidget* old : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
  auto* panel = new LoadErrorPanel(error, std::move(retry), page);
  page->layout()->addWidget(panel);
  return panel;
}

void clearJobList(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      old->hide();
      old->setParent(nullptr);
      old->deleteLater();
    }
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
