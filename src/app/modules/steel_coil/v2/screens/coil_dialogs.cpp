#include "modules/steel_coil/v2/screens/coil_dialogs.h"

#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw::coil {

QCoro::Task<> showOkDialog(const QWidget* context, DialogText text) {
  DialogBuilder builder = [text](const RouteContext&) {
    auto* dialog = new KitDialog;
    dialog->setObjectName(QStringLiteral("okDialog"));
    dialog->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* title = new QLabel(text.title, dialog);
    title->setObjectName(QStringLiteral("titleLabel"));
    setTextStyle(title, TextStyle::Headline);
    auto* message = new QLabel(text.text, dialog);
    message->setObjectName(QStringLiteral("messageLabel"));
    message->setWordWrap(true);
    setTextColor(message, colors().onSurfaceVariant);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    setButtonStyle(ok, ButtonStyle::Filled);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog]() { dialog->finishWith(true); });
    return dialog;
  };
  co_await showDialog(context, std::move(builder));
}

QCoro::Task<std::optional<QString>> showCaptureTargetSheet(const QWidget* context, QList<CaptureBucket> buckets) {
  DialogBuilder builder = [buckets](const RouteContext&) {
    auto* sheet = new BottomSheet;
    sheet->setObjectName(QStringLiteral("captureTargetSheet"));
    auto* heading = new QLabel(QStringLiteral("Capture photo to:"), sheet);
    heading->setObjectName(QStringLiteral("headingLabel"));
    heading->setContentsMargins(24, 4, 24, 8);
    setTextStyle(heading, TextStyle::Title);
    sheet->body()->addWidget(heading);
    for (const CaptureBucket& bucket : buckets) {
      auto* row = new QPushButton(sheet);
      row->setObjectName(bucket.category + QStringLiteral("Button"));
      row->setAccessibleName(bucket.label);
      row->setCursor(Qt::PointingHandCursor);
      row->setMinimumHeight(56);
      row->setStyleSheet(
          QStringLiteral("QPushButton { border: none; background: transparent; }"
                         "QPushButton:hover { background: rgba(0, 0, 0, 18); }"));
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(24, 6, 16, 6);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(0);
      auto* label = new QLabel(bucket.label, row);
      label->setObjectName(QStringLiteral("bucketLabel"));
      setTextColor(label, colors().onSurface);
      auto* count = new QLabel(CoilJobCardController::photoCountText(bucket.photoCount), row);
      count->setObjectName(QStringLiteral("bucketCountLabel"));
      setTextStyle(count, TextStyle::Small);
      setTextColor(count, bucket.photoCount == 0 ? colors().outline : colors().onSurfaceVariant);
      texts->addWidget(label);
      texts->addWidget(count);
      auto* chevron = new QLabel(row);
      chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 20, colors().onSurfaceVariant));
      for (QLabel* part : {label, count, chevron}) part->setAttribute(Qt::WA_TransparentForMouseEvents);
      line->addLayout(texts, 1);
      line->addWidget(chevron);
      sheet->body()->addWidget(row);
      const QString category = bucket.category;
      QObject::connect(row, &QPushButton::clicked, sheet, [sheet, category]() { sheet->finishWith(category); });
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), sheet);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    setButtonStyle(cancel, ButtonStyle::Text);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 8, 16, 8);
    actions->addStretch(1);
    actions->addWidget(cancel);
    sheet->body()->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet]() { sheet->dismiss(); });
    return sheet;
  };
  const QVariant answer = co_await showSheet(context, std::move(builder));
  if (answer.typeId() != QMetaType::QString) co_return std::nullopt;
  co_return answer.toString();
}

}  // namespace tw::coil
