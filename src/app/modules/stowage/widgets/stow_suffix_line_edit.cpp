#include "modules/stowage/widgets/stow_suffix_line_edit.h"

#include "modules/stowage/presentation/stow_number_text.h"
#include "shared/widgets/number_field.h"
#include "shell/theme.h"

#include <QPainter>

namespace tw {
namespace {

constexpr int kSuffixGap = 6;
constexpr int kRightPadding = 10;

}  // namespace

StowSuffixLineEdit::StowSuffixLineEdit(const QString& suffix, const QString& text, QWidget* parent)
    : QLineEdit(text, parent), suffix_(suffix) {
  // Checked; the placing row puts the check's "Not a number" line under the
  // field.
  attachNumberCheck(this, kStowNumberFormat);
  setTextMargins(0, 0, fontMetrics().horizontalAdvance(suffix_) + kSuffixGap, 0);
}

void StowSuffixLineEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  QPainter painter(this);
  painter.setPen(colors().onSurfaceVariant);
  painter.setFont(font());
  const QRect area = rect().adjusted(0, 0, -kRightPadding, 0);
  painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, suffix_);
}

}  // namespace tw
