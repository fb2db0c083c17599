#include "shell/confirm_dialog.h"

#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tw {
namespace {

// The title and the text: as tall as their wrapped lines at the width the
// dialog gives, so the dialog grows to show them whole; a text taller than the
// window scrolls above the buttons, which stay in view.
class QuestionScrollArea final : public QScrollArea {
 public:
  explicit QuestionScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("questionScrollArea"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(content);
    // The dialog's own surface shows through (setWidget turned the content's
    // fill on).
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // A question that shows whole is no Tab stop: the dialog starts on its
    // buttons. One taller than the window is, so the keys can scroll it.
    setFocusPolicy(Qt::NoFocus);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const QWidget* content = widget();
    if (!content) return 0;
    const int h = content->heightForWidth(width);
    return h >= 0 ? h : content->sizeHint().height();
  }
  // As wide as the longest text on one line (the dialog holds it to its own
  // widest): a long question reads in a few full lines, not in a narrow
  // column that wrapped Qt's way.
  QSize sizeHint() const override {
    const QWidget* content = widget();
    if (!content) return QScrollArea::sizeHint();
    QSize hint = content->sizeHint();
    for (const QLabel* label : content->findChildren<QLabel*>()) {
      if (label->isHidden()) continue;
      const int oneLine = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() + 2;
      hint.setWidth(std::max(hint.width(), oneLine));
    }
    return hint;
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    setFocusPolicy(verticalScrollBar()->maximum() > 0 ? Qt::StrongFocus : Qt::NoFocus);
  }
  QSize minimumSizeHint() const override {
    const QSize hint = widget() ? widget()->minimumSizeHint() : QSize();
    return {hint.width(), std::min(hint.height(), 3 * fontMetrics().lineSpacing())};
  }
};

}  // namespace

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
  layout->addWidget(new QuestionScrollArea(question, this), 1);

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
