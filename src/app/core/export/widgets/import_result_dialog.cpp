#include "core/export/widgets/import_result_dialog.h"

#include "shell/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

ImportResultTexts importResultTexts(const ImportResult& result) {
  ImportResultTexts texts;
  texts.counts << QStringLiteral("Created: %1").arg(result.created)
               << QStringLiteral("Replaced: %1").arg(result.replaced)
               << QStringLiteral("Skipped: %1").arg(result.skipped)
               << QStringLiteral("Not available on this app: %1").arg(result.unavailableTotal());
  if (result.photosMissing == 1) {
    texts.photosMissing = QStringLiteral("1 photo was not in the file.");
  } else if (result.photosMissing > 1) {
    texts.photosMissing = QStringLiteral("%1 photos were not in the file.").arg(result.photosMissing);
  }
  int listable = 0;
  for (const ImportedJob& job : result.jobs) {
    if (job.outcome != ImportOutcome::created && job.outcome != ImportOutcome::replaced) continue;
    ++listable;
    if (texts.jobLines.size() < ImportResultDialog::kMaxListedJobs) {
      texts.jobLines << (job.outcome == ImportOutcome::replaced ? job.name + QStringLiteral(" (replaced)") : job.name);
    }
  }
  if (listable > ImportResultDialog::kMaxListedJobs) {
    texts.jobLines << QStringLiteral("and %1 more").arg(listable - ImportResultDialog::kMaxListedJobs);
  }
  return texts;
}

ImportResultDialog::ImportResultDialog(const ImportResult& result, QWidget* parent) : KitDialog(parent) {
  setObjectName(QStringLiteral("importResultDialog"));
  setWindowTitle(QStringLiteral("Import finished"));
  const ImportResultTexts texts = importResultTexts(result);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 16);
  auto* title = new QLabel(QStringLiteral("Import finished"));
  title->setObjectName(QStringLiteral("titleLabel"));
  setTextStyle(title, TextStyle::Title);
  layout->addWidget(title);

  auto* column = new QWidget;
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 8, 0, 8);
  columnLayout->setSpacing(4);
  for (const QString& line : texts.counts) {
    auto* label = new QLabel(line);
    label->setObjectName(QStringLiteral("countLabel"));
    columnLayout->addWidget(label);
  }
  if (!texts.photosMissing.isEmpty()) {
    columnLayout->addSpacing(8);
    auto* missing = new QLabel(texts.photosMissing);
    missing->setObjectName(QStringLiteral("photosMissingLabel"));
    setTextStyle(missing, TextStyle::Small);
    columnLayout->addWidget(missing);
  }
  if (!texts.jobLines.isEmpty()) {
    columnLayout->addSpacing(16);
    for (const QString& line : texts.jobLines) {
      auto* label = new QLabel(line);
      label->setObjectName(QStringLiteral("jobLineLabel"));
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);  // a long job name wraps inside the dialog
      setTextStyle(label, TextStyle::Small);
      columnLayout->addWidget(label);
    }
  }
  // The counts and lines show whole; only a list taller than the window
  // scrolls.
  auto* scroll = new DialogTextArea(column);
  scroll->setObjectName(QStringLiteral("resultScrollArea"));
  layout->addWidget(scroll, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("closeButton"));
  setButtonStyle(close, ButtonStyle::Text);
  connect(close, &QPushButton::clicked, this, [this] { finishWith(QVariant()); });
  buttons->addWidget(close);
  layout->addLayout(buttons);
  setMinimumWidth(320);
  setMaximumWidth(560);
}

QCoro::Task<> showImportResultDialog(const QWidget* context, ImportResult result) {
  DialogBuilder builder = [result](const RouteContext&) { return new ImportResultDialog(result); };
  co_await showDialog(context, builder);
}

}  // namespace tw
