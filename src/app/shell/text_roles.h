#pragma once
// The theme's text roles as drawn (colour over the background it stands on,
// with any transparency blended in) and the contrast each must reach:
// 4.5:1 for text to read, 3:1 for disabled text.

#include "shell/theme.h"

#include <QColor>
#include <QList>
#include <QString>

namespace tw {

// onSurface over a disabled pill: the fill's and the text's alpha.
inline constexpr int kDisabledFillAlpha = 31;
inline constexpr int kDisabledTextAlpha = 150;
// A disabled list entry (a settings tile) is drawn at this opacity.
inline constexpr double kDisabledEntryOpacity = 0.65;

struct TextRole {
  QString name;
  QColor text;
  QColor background;
  double minimumContrast;
};

// The WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);
// over drawn with alpha (0..1) on the opaque under.
QColor blend(const QColor& over, const QColor& under, double alpha);

QList<TextRole> textRoles(const ColorScheme& scheme);

}  // namespace tw
