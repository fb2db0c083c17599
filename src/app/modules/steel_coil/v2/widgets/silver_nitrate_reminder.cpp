#include "modules/steel_coil/v2/widgets/silver_nitrate_reminder.h"

#include "shell/kit_dialog.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw::coil {

namespace {

KitDialog* reminderDialog(int count) {
  auto* dialog = new KitDialog;
  dialog->setObjectName(QStringLiteral("silverNitrateReminderDialog"));
  const QString title = QStringLiteral("Silver Nitrate Test Reminder");
  dialog->setWindowTitle(title);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 24, 24, 20);
  layout->setSpacing(16);
  auto* heading = new QLabel(title, dialog);
  heading->setObjectName(QStringLiteral("titleLabel"));
  heading->setWordWrap(true);
  setTextStyle(heading, TextStyle::Headline);
  setTextColor(heading, colors().onSurface);
  layout->addWidget(heading);
  auto* message = new QLabel(silverNitrateReminderText(count), dialog);
  message->setObjectName(QStringLiteral("messageLabel"));
  message->setWordWrap(true);
  setTextStyle(message, TextStyle::Body);
  setTextColor(message, colors().onSurfaceVariant);
  layout->addWidget(message);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* dismiss = new QPushButton(QStringLiteral("Dismiss"), dialog);
  dismiss->setObjectName(QStringLiteral("dismissButton"));
  setButtonStyle(dismiss, ButtonStyle::Text);
  buttons->addWidget(dismiss);
  layout->addLayout(buttons);
  dialog->setMinimumWidth(320);
  dialog->setMaximumWidth(560);
  QObject::connect(dismiss, &QPushButton::clicked, dialog, [dialog]() { dialog->dismiss(); });
  return dialog;
}

}  // namespace

QString silverNitrateReminderText(int count) {
  return QStringLiteral(
             "You've saved %1 coils in this session. Remember to run the silver nitrate (chloride) test "
             "periodically to check for salt-water contamination.")
      .arg(count);
}

QCoro::Task<> maybeShowSilverNitrateReminder(const QWidget* context, int count) {
  if (count == 0 || count % 10 != 0) co_return;
  DialogBuilder builder = [count](const RouteContext&) { return reminderDialog(count); };
  QCoro::Task<QVariant> shown = showDialog(context, std::move(builder));
  co_await std::move(shown);
}

}  // namespace tw::coil
