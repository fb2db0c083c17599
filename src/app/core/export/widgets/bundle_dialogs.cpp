#include "core/export/widgets/bundle_dialogs.h"

#include "core/async/tasks.h"
#include "shell/kit_dialog.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tw {

std::optional<double> BundleProgress::fraction() const {
  if (!done || !total || *total <= 0) return std::nullopt;
  return std::clamp(static_cast<double>(*done) / static_cast<double>(*total), 0.0, 1.0);
}

void BundleProgressValue::set(BundleProgress value) {
  value_ = std::move(value);
  emit changed();
}

QString formatApproxBytes(long long bytes) {
  constexpr long long kMiB = 1048576;
  constexpr long long kGiB = 1073741824;
  if (bytes >= kGiB) return QString::number(static_cast<double>(bytes) / kGiB, 'f', 1) + QStringLiteral(" GB");
  if (bytes < kMiB) return QStringLiteral("under 1 MB");
  return QString::number(std::llround(static_cast<double>(bytes) / kMiB)) + QStringLiteral(" MB");
}

QString bundleJobCountText(int count) {
  return count == 1 ? QStringLiteral("1 job") : QString::number(count) + QStringLiteral(" jobs");
}

QString backupConfirmMessage(long long photoBytes, int jobCount) {
  return QStringLiteral("Back up ") + bundleJobCountText(jobCount) + QStringLiteral(" (about ") +
         formatApproxBytes(photoBytes) +
         QStringLiteral(
             ")?\n\nEvery job on this device, with its photos, goes into one file. Generated reports are "
             "not included.");
}

QString backupSummaryCounts(int existing, int fresh, int unavailable) {
  return QStringLiteral("%1 new, %2 already on this device, %3 not available on this app")
      .arg(fresh)
      .arg(existing)
      .arg(unavailable);
}

namespace {

struct DialogButton {
  QString label;
  QString objectName;
  ButtonStyle style;
  QVariant answer;  // invalid: closes without an answer
};

QLabel* plainLabel(const QString& text, const QString& objectName, TextStyle style = TextStyle::Body) {
  auto* label = new QLabel(text);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, style);
  return label;
}

// A dialog of the bundle flows: an optional title, a column of content and a
// row of buttons at the right, each answering its value.
class BundleDialog : public KitDialog {
 public:
  BundleDialog(const QString& objectName, const QString& title) {
    setObjectName(objectName);
    setWindowTitle(title);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(24, 24, 24, 20);
    layout_->setSpacing(0);
    if (!title.isEmpty()) {
      auto* heading = plainLabel(title, QStringLiteral("titleLabel"), TextStyle::Headline);
      heading->setWordWrap(false);  // the titles are short; one line keeps the dialog's height right
      setTextColor(heading, colors().onSurface);
      layout_->addWidget(heading);
      layout_->addSpacing(16);
    }
    content_ = new QVBoxLayout;
    content_->setSpacing(0);
    layout_->addLayout(content_);
    // Wide enough that titles and the choices' notes stay on few lines.
    setMinimumWidth(440);
    setMaximumWidth(560);
  }

  QVBoxLayout* content() const { return content_; }

  void addButtons(const std::vector<DialogButton>& buttons) {
    layout_->addSpacing(20);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (const DialogButton& spec : buttons) {
      auto* button = new QPushButton(spec.label, this);
      button->setObjectName(spec.objectName);
      setButtonStyle(button, spec.style);
      const QVariant answer = spec.answer;
      connect(button, &QPushButton::clicked, this, [this, answer]() { finishWith(answer); });
      row->addWidget(button);
    }
    layout_->addLayout(row);
  }

 private:
  QVBoxLayout* layout_;
  QVBoxLayout* content_;
};

// The progress dialog: the label, a 16 px gap and the bar, redrawn whenever
// its value changes.
class BundleProgressDialog : public KitDialog {
 public:
  explicit BundleProgressDialog(std::shared_ptr<BundleProgressValue> value) : value_(std::move(value)) {
    setObjectName(QStringLiteral("bundleProgressDialog"));
    setDismissible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    label_ = plainLabel(QString(), QStringLiteral("progressLabel"));
    layout->addWidget(label_);
    layout->addSpacing(16);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progressBar"));
    bar_->setTextVisible(false);
    layout->addWidget(bar_);
    setMinimumWidth(360);
    connect(value_.get(), &BundleProgressValue::changed, this, &BundleProgressDialog::render);
    render();
  }

 private:
  void render() {
    const BundleProgress& progress = value_->value();
    label_->setText(progress.label);
    if (const std::optional<double> fraction = progress.fraction()) {
      bar_->setRange(0, 1000);
      bar_->setValue(static_cast<int>(std::lround(*fraction * 1000)));
    } else {
      bar_->setRange(0, 0);
    }
  }

  std::shared_ptr<BundleProgressValue> value_;
  QLabel* label_;
  QProgressBar* bar_;
};

QCoro::Task<QVariant> openBundleDialog(const QWidget* context, BundleDialog* dialog) {
  DialogBuilder builder = [dialog](const RouteContext&) { return dialog; };
  QCoro::Task<QVariant> shown = showDialog(context, builder);
  co_return co_await std::move(shown);
}

}  // namespace

std::function<void()> showBundleProgressDialog(const QWidget* context, std::shared_ptr<BundleProgressValue> value) {
  auto dialog = std::make_shared<QPointer<BundleProgressDialog>>();
  DialogBuilder builder = [dialog, value](const RouteContext&) {
    auto* made = new BundleProgressDialog(value);
    *dialog = made;
    return made;
  };
  runAndForget(showDialog(context, builder));
  auto closed = std::make_shared<bool>(false);
  return [dialog, closed]() {
    if (*closed) return;
    *closed = true;
    if (QPointer<BundleProgressDialog> open = *dialog; open && open->isVisible()) open->dismiss();
  };
}

QCoro::Task<> showBundleMessageDialog(const QWidget* context, QString message, QString title) {
  auto* dialog = new BundleDialog(QStringLiteral("bundleMessageDialog"), title);
  dialog->content()->addWidget(plainLabel(message, QStringLiteral("messageLabel")));
  dialog->addButtons({{QStringLiteral("Close"), QStringLiteral("closeButton"), ButtonStyle::Text, QVariant()}});
  co_await openBundleDialog(context, dialog);
}

QCoro::Task<bool> showBackupConfirmDialog(const QWidget* context, long long photoBytes, int jobCount) {
  auto* dialog = new BundleDialog(QStringLiteral("backupConfirmDialog"), QStringLiteral("Export full backup"));
  dialog->content()->addWidget(plainLabel(backupConfirmMessage(photoBytes, jobCount), QStringLiteral("messageLabel")));
  dialog->addButtons(
      {{QStringLiteral("Cancel"), QStringLiteral("cancelButton"), ButtonStyle::Text, QVariant(false)},
       {QStringLiteral("Back up"), QStringLiteral("backUpButton"), ButtonStyle::Filled, QVariant(true)}});
  const QVariant answer = co_await openBundleDialog(context, dialog);
  co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

QCoro::Task<std::optional<ExistingJobChoice>> showExistingJobDialog(const QWidget* context, QString fileJobName,
                                                                    QString fileJobDate, QString deviceJobName) {
  auto* dialog =
      new BundleDialog(QStringLiteral("existingJobDialog"), QStringLiteral("This job is already on this device"));
  QString inFile = QStringLiteral("In the file: ") + fileJobName;
  if (!fileJobDate.isEmpty()) inFile += QStringLiteral(" (") + fileJobDate + QLatin1Char(')');
  dialog->content()->addWidget(
      plainLabel(QStringLiteral("On this device: ") + deviceJobName, QStringLiteral("deviceJobLabel")));
  dialog->content()->addSpacing(4);
  dialog->content()->addWidget(plainLabel(inFile, QStringLiteral("fileJobLabel")));
  dialog->content()->addSpacing(12);
  dialog->content()->addWidget(
      plainLabel(QStringLiteral("Replace swaps the job's data and photos for the file's. Its generated reports stay."),
                 QStringLiteral("noteLabel"), TextStyle::Small));
  dialog->addButtons(
      {{QStringLiteral("Cancel"), QStringLiteral("cancelButton"), ButtonStyle::Text, QVariant()},
       {QStringLiteral("Skip"), QStringLiteral("skipButton"), ButtonStyle::Text, QVariant(QStringLiteral("skip"))},
       {QStringLiteral("Replace"), QStringLiteral("replaceButton"), ButtonStyle::Destructive,
        QVariant(QStringLiteral("replace"))}});
  const QString answer = (co_await openBundleDialog(context, dialog)).toString();
  if (answer == QLatin1String("replace")) co_return ExistingJobChoice::replace;
  if (answer == QLatin1String("skip")) co_return ExistingJobChoice::skip;
  co_return std::nullopt;
}

QCoro::Task<std::optional<BackupImportChoice>> showBackupSummaryDialog(const QWidget* context, int existing, int fresh,
                                                                       int unavailable) {
  auto* dialog = new BundleDialog(QStringLiteral("backupSummaryDialog"), QStringLiteral("Import backup"));
  dialog->content()->addWidget(
      plainLabel(backupSummaryCounts(existing, fresh, unavailable), QStringLiteral("countsLabel")));
  const QVariant skip(QStringLiteral("skipExisting"));
  const QVariant replace(QStringLiteral("replaceAllExisting"));
  if (fresh + existing == 0) {
    dialog->content()->addSpacing(12);
    dialog->content()->addWidget(
        plainLabel(QStringLiteral("There is nothing in this file to import here."), QStringLiteral("noteLabel")));
    dialog->addButtons({{QStringLiteral("Close"), QStringLiteral("closeButton"), ButtonStyle::Text, QVariant()}});
  } else if (existing > 0) {
    dialog->content()->addSpacing(12);
    dialog->content()->addWidget(plainLabel(
        QStringLiteral("Replacing swaps each existing job's data and photos for the file's. Generated reports stay."),
        QStringLiteral("noteLabel"), TextStyle::Small));
    dialog->addButtons(
        {{QStringLiteral("Cancel"), QStringLiteral("cancelButton"), ButtonStyle::Text, QVariant()},
         {QStringLiteral("Skip existing"), QStringLiteral("skipExistingButton"), ButtonStyle::Text, skip},
         {QStringLiteral("Replace all existing"), QStringLiteral("replaceAllButton"), ButtonStyle::Destructive,
          replace}});
  } else {
    dialog->addButtons({{QStringLiteral("Cancel"), QStringLiteral("cancelButton"), ButtonStyle::Text, QVariant()},
                        {QStringLiteral("Import"), QStringLiteral("importButton"), ButtonStyle::Text, skip}});
  }
  const QString answer = (co_await openBundleDialog(context, dialog)).toString();
  if (answer == QLatin1String("replaceAllExisting")) co_return BackupImportChoice::replaceAllExisting;
  if (answer == QLatin1String("skipExisting")) co_return BackupImportChoice::skipExisting;
  co_return std::nullopt;
}

}  // namespace tw
