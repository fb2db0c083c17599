#include "modules/steel_coil/v2/widgets/silver_nitrate_reminder.h"

#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/route_keyboard.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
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

bool isReminderDue(int count) { return count != 0 && count % 10 == 0; }

}  // namespace

SilverNitrateReminderPanel::SilverNitrateReminderPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("silverNitrateReminderPanel"));
  setFocusPolicy(Qt::NoFocus);
  setStyleSheet(QStringLiteral("QFrame#silverNitrateReminderPanel { background: %1; border-radius: 12px; }")
                    .arg(colors().secondaryContainer.name()));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 10, 8, 10);
  layout->setSpacing(12);
  auto* icon = new QLabel(this);
  icon->setPixmap(Icons::pixmap(QStringLiteral("info_outline"), 24, colors().onSecondaryContainer));
  layout->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* title = new QLabel(QStringLiteral("Silver Nitrate Test Reminder"), this);
  title->setObjectName(QStringLiteral("titleLabel"));
  title->setWordWrap(true);
  setTextStyle(title, TextStyle::Title);
  setTextColor(title, colors().onSecondaryContainer);
  texts->addWidget(title);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("messageLabel"));
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  setTextStyle(message_, TextStyle::Body);
  setTextColor(message_, colors().onSecondaryContainer);
  texts->addWidget(message_);
  layout->addLayout(texts, 1);
  dismiss_ = new QPushButton(QStringLiteral("Dismiss"), this);
  dismiss_->setObjectName(QStringLiteral("dismissButton"));
  setButtonStyle(dismiss_, ButtonStyle::Text);
  // A click on it leaves the keyboard where the scans go; Tab still reaches it.
  dismiss_->setFocusPolicy(Qt::TabFocus);
  layout->addWidget(dismiss_, 0, Qt::AlignVCenter);
  connect(dismiss_, &QPushButton::clicked, this, &SilverNitrateReminderPanel::dismiss);
  hide();
}

void SilverNitrateReminderPanel::dismiss() {
  hide();
  Q_EMIT dismissed();
}

void SilverNitrateReminderPanel::dismissOnEscapeIn(QWidget* screen) {
  screen->installEventFilter(this);
  // A second Escape pressed right after the one that put it away does not
  // go on to leave the screen.
  setProperty(kClosedByEscapeProperty, true);
}

bool SilverNitrateReminderPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && !isHidden()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      dismiss();
      event->accept();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

bool SilverNitrateReminderPanel::showFor(int count) {
  if (!isReminderDue(count)) return false;
  message_->setText(silverNitrateReminderText(count));
  show();
  return true;
}

QString silverNitrateReminderText(int count) {
  return QStringLiteral(
             "You've saved %1 coils in this session. Remember to run the silver nitrate (chloride) test "
             "periodically to check for salt-water contamination.")
      .arg(count);
}

QCoro::Task<> maybeShowSilverNitrateReminder(const QWidget* context, int count) {
  if (!isReminderDue(count)) co_return;
  DialogBuilder builder = [count](const RouteContext&) { return reminderDialog(count); };
  QCoro::Task<QVariant> shown = showDialog(context, std::move(builder));
  co_await std::move(shown);
}

}  // namespace tw::coil
