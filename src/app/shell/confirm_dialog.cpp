#include "shell/confirm_dialog.h"

#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

ConfirmDialog::ConfirmDialog(const ConfirmRequest& request, QWidget* parent) : KitDialog(parent) {
  setObjectName(QStringLiteral("confirmDialog"));
  setWindowTitle(request.title);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 20);
  layout->setSpacing(16);
  auto* question = new QWidget;
  question->setObjectName(QStringLiteral("questionWidget"));
  auto* questionLayout = new QVBoxLayout(question);
  questionLayout->setContentsMargins(0, 0, 0, 0);
  questionLayout->setSpacing(16);

  auto* title = new QLabel(request.title, question);
  title->setObjectName(QStringLiteral("titleLabel"));
  title->setTextFormat(Qt::PlainText);  // questions quote names from outside (bundles, other computers)
  title->setWordWrap(true);
  setTextStyle(title, TextStyle::Headline);
  setTextColor(title, colors().onSurface);
  questionLayout->addWidget(title);

  auto* message = new QLabel(request.message, question);
  message->setObjectName(QStringLiteral("messageLabel"));
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  setTextStyle(message, TextStyle::Body);
  setTextColor(message, colors().onSurfaceVariant);
  message->setVisible(!request.message.isEmpty());
  questionLayout->addWidget(message);
  auto* text = new DialogTextArea(question, this);
  text->setObjectName(QStringLiteral("questionScrollArea"));
  layout->addWidget(text, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  cancel_ = new QPushButton(request.cancelLabel, this);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  setButtonStyle(cancel_, ButtonStyle::Text);
  confirm_ = new QPushButton(request.confirmLabel, this);
  confirm_->setObjectName(QStringLiteral("confirmButton"));
  switch (request.style) {
    case ConfirmStyle::Destructive: setButtonStyle(confirm_, ButtonStyle::Destructive); break;
    case ConfirmStyle::DestructiveTonal: setButtonStyle(confirm_, ButtonStyle::DestructiveTonal); break;
    case ConfirmStyle::Filled: setButtonStyle(confirm_, ButtonStyle::Filled); break;
    case ConfirmStyle::Tonal: setButtonStyle(confirm_, ButtonStyle::Tonal); break;
  }
  buttons->addWidget(cancel_);
  buttons->addWidget(confirm_);
  layout->addSpacing(4);
  layout->addLayout(buttons);

  // Enter answers no: a question stands before a step that deletes, discards
  // or cannot be undone, and a key pressed by habit must not take it.
  cancel_->setDefault(true);

  setMinimumWidth(320);
  setMaximumWidth(560);
  connect(cancel_, &QPushButton::clicked, this, [this]() { finishWith(false); });
  connect(confirm_, &QPushButton::clicked, this, [this]() { finishWith(true); });
}

void ConfirmDialog::showEvent(QShowEvent* event) {
  KitDialog::showEvent(event);
  // The dialog starts on its default button, with its mark.
  cancel_->setFocus(Qt::TabFocusReason);
}

QCoro::Task<bool> confirm(const QWidget* context, ConfirmRequest request) {
  QCoro::Task<QVariant> asked =
      showDialog(context, [request](const RouteContext&) { return new ConfirmDialog(request); });
  const QVariant answer = co_await std::move(asked);
  co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

}  // namespace tw
