#include "shared/widgets/load_error_panel.h"

#include "shell/icons.h"
#include "shell/theme.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

namespace tw {

ElidedTextLabel::ElidedTextLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(parent), full_(text), maxLines_(std::max(1, maxLines)) {
  setWordWrap(true);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  refresh();
}

void ElidedTextLabel::setFullText(const QString& text) {
  full_ = text;
  refresh();
  updateGeometry();
}

QString ElidedTextLabel::elidedFor(int width, bool* elided, int* lines) const {
  const QFontMetrics metrics(font());
  width = std::max(width, 1);
  QTextLayout layout(full_, font());
  QTextOption option(alignment());
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  // Where each shown line starts; a line that ends inside a word (a long
  // figure, a name without blanks) gets an explicit break, since the label
  // itself wraps at blanks only.
  QList<int> starts;
  QString last;
  int count = 0;
  bool cut = false;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    ++count;
    starts << line.textStart();
    if (count == maxLines_) {
      QTextLine next = layout.createLine();
      if (next.isValid()) {
        // The text needs more lines: the last one ends in an ellipsis.
        cut = true;
        last = full_.mid(line.textStart(), line.textLength()).trimmed();
        while (!last.isEmpty() && metrics.horizontalAdvance(last + QStringLiteral("…")) > width) last.chop(1);
        last += QStringLiteral("…");
      }
      break;
    }
  }
  layout.endLayout();
  const int end = cut ? starts.last() : static_cast<int>(full_.size());
  QString shown;
  int from = 0;
  for (int i = 1; i < starts.size(); ++i) {
    const int at = starts[i];
    if (at > end) break;
    shown += full_.mid(from, at - from);
    const bool natural = at > 0 && (full_[at - 1].isSpace() || full_[at].isSpace());
    if (!natural) shown += QLatin1Char('\n');
    from = at;
  }
  shown += cut ? last : full_.mid(from);
  if (elided) *elided = cut;
  if (lines) *lines = std::min(count, maxLines_);
  return shown;
}

int ElidedTextLabel::shownLineCount() const {
  int lines = 0;
  elidedFor(contentsRect().width(), nullptr, &lines);
  return lines;
}

int ElidedTextLabel::heightForWidth(int width) const {
  int lines = 0;
  elidedFor(width, nullptr, &lines);
  return QFontMetrics(font()).lineSpacing() * std::max(1, lines) + 2;
}

QSize ElidedTextLabel::sizeHint() const {
  const int width = std::min(QFontMetrics(font()).horizontalAdvance(full_) + 2, 480);
  return {width, heightForWidth(width)};
}

QSize ElidedTextLabel::minimumSizeHint() const { return {40, QFontMetrics(font()).lineSpacing()}; }

void ElidedTextLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  refresh();
}

void ElidedTextLabel::refresh() {
  bool cut = false;
  const QString shown =
      elidedFor(contentsRect().width() > 0 ? contentsRect().width() : sizeHint().width(), &cut, nullptr);
  elided_ = cut;
  if (text() != shown) setText(shown);
}

LoadErrorPanel::LoadErrorPanel(const QString& error, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), onRetry_(std::move(onRetry)) {
  setObjectName(QStringLiteral("loadErrorPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->setSpacing(0);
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

  connect(retry_, &QPushButton::clicked, this, [this]() {
    if (onRetry_) onRetry_();
  });
}

}  // namespace tw
