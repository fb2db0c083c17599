/*
 * Builds the panel as one centred column of icon, title, error text and button, and passes clicks
 * on the button to the stored callback. The panel keeps its own copy of that callback for as long
 * as it lives.
 */
#include "shared/widgets/load_error_panel.h"

#include "shell/icons.h"
#include "shell/theme.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

LoadErrorPanel::LoadErrorPanel(const QString& error, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), onRetry_(std::move(onRetry)) {
  setObjectName(QStringLiteral("loadErrorPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->setSpacing(0);
  // This stretch and the equal one after the button share the spare height, which keeps the block
  // in the vertical middle.
  outer->addStretch(1);

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("errorIconLabel"));
  icon->setPixmap(Icons::pixmap(QStringLiteral("error_outline"), 40, colors().error));
  icon->setAlignment(Qt::AlignCenter);
  outer->addWidget(icon);
  outer->addSpacing(12);

  auto* title = new QLabel(QStringLiteral("Could not load this screen"), this);
  title->setObjectName(QStringLiteral("titleLabel"));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  setTextStyle(title, TextStyle::Title);
  setTextColor(title, colors().onSurface);
  outer->addWidget(title);
  outer->addSpacing(8);

  error_ = new ElidedTextLabel(error, 6, this);
  error_->setObjectName(QStringLiteral("errorLabel"));
  error_->setAlignment(Qt::AlignCenter);
  setTextStyle(error_, TextStyle::Small);
  setTextColor(error_, colors().onSurfaceVariant);
  error_->setFullText(error);
  outer->addWidget(error_);
  outer->addSpacing(16);

  retry_ = new QPushButton(Icons::icon(QStringLiteral("refresh"), colors().onPrimary), QStringLiteral("Retry"), this);
  retry_->setObjectName(QStringLiteral("retryButton"));
  setButtonStyle(retry_, ButtonStyle::Filled);
  outer->addWidget(retry_, 0, Qt::AlignHCenter);
  outer->addStretch(1);

  // The callback may be empty, and then a click does nothing. It runs out of this panel's own
  // member, so code that replaces the panel during a retry must delete it later, as
  // replaceLoadError does.
  connect(retry_, &QPushButton::clicked, this, [this]() {
    if (onRetry_) onRetry_();
  });
}

}  // namespace tw
