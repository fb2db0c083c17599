#include "shell/elided_text_label.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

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
  return lineHeight() * std::max(1, lines) + 2;
}

QSize ElidedTextLabel::sizeHint() const {
  const int width = std::min(QFontMetrics(font()).horizontalAdvance(full_) + 2, 480);
  return {width, heightForWidth(width)};
}

QSize ElidedTextLabel::minimumSizeHint() const { return {40, lineHeight()}; }

int ElidedTextLabel::lineHeight() const {
  // The label lays out its lines at their fractional height rounded up; the
  // whole-pixel line spacing can be a pixel short, which cut the last line's
  // descenders.
  return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing()));
}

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

}  // namespace tw
