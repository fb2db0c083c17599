#include "shared/widgets/batch_progress_dialog.h"

#include "shared/models/batch_progress.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

BatchProgressDialog::BatchProgressDialog(const QString& title, const QString& unitLabel,
                                         BatchProgressNotifier* progress, std::function<void()> onCancel,
                                         QWidget* parent)
    : KitDialog(parent), unitLabel_(unitLabel), progress_(progress), onCancel_(std::move(onCancel)) {
  setObjectName(QStringLiteral("batchProgressDialog"));
  setWindowTitle(title);
  setDismissible(false);
  setMinimumWidth(360);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 20);
  layout->setSpacing(0);
  auto* heading = new QLabel(title, this);
  heading->setObjectName(QStringLiteral("titleLabel"));
  setTextStyle(heading, TextStyle::Headline);
  setTextColor(heading, colors().onSurface);
  layout->addWidget(heading);
  layout->addSpacing(16);
  line_ = new QLabel(this);
  line_->setObjectName(QStringLiteral("progressLabel"));
  setTextStyle(line_, TextStyle::Body);
  setTextColor(line_, colors().onSurfaceVariant);
  layout->addWidget(line_);
  layout->addSpacing(12);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("progressBar"));
  bar_->setTextVisible(false);
  bar_->setFixedHeight(4);
  layout->addWidget(bar_);
  layout->addSpacing(20);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  setButtonStyle(cancel_, ButtonStyle::Text);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  connect(cancel_, &QPushButton::clicked, this, [this]() {
    if (onCancel_) onCancel_();
  });
  if (progress_) {
    connect(progress_, &BatchProgressNotifier::changed, this, &BatchProgressDialog::render);
    render(progress_->value());
  }
}

void BatchProgressDialog::render(const BatchProgress& progress) {
  line_->setText(QStringLiteral("%1 %2 of %3").arg(unitLabel_).arg(progress.completed()).arg(progress.total()));
  if (progress.total() > 0) {
    bar_->setRange(0, progress.total());
    bar_->setValue(std::clamp(progress.completed(), 0, progress.total()));
  } else {
    bar_->setRange(0, 1);  // an empty bar, not a busy one
    bar_->setValue(0);
  }
  if (progress.cancelRequested()) {
    cancel_->setText(QStringLiteral("Cancelling…"));
    cancel_->setEnabled(false);
  } else {
    cancel_->setText(QStringLiteral("Cancel"));
    cancel_->setEnabled(true);
  }
}

}  // namespace tw
