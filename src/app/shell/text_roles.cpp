#include "shell/text_roles.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor& c) {
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor blend(const QColor& over, const QColor& under, double alpha) {
  const auto mix = [alpha](double o, double u) { return o * alpha + u * (1.0 - alpha); };
  return QColor::fromRgbF(float(mix(over.redF(), under.redF())), float(mix(over.greenF(), under.greenF())),
                          float(mix(over.blueF(), under.blueF())));
}

QList<TextRole> textRoles(const ColorScheme& s) {
  const QColor disabledFill = blend(s.onSurface, s.surface, kDisabledFillAlpha / 255.0);
  const QColor disabledText = blend(s.onSurface, disabledFill, kDisabledTextAlpha / 255.0);
  const QColor card = s.surfaceContainerLow;
  return {
      {QStringLiteral("body"), s.onSurface, s.surface, 4.5},
      {QStringLiteral("body on a card"), s.onSurface, card, 4.5},
      {QStringLiteral("muted"), s.onSurfaceVariant, s.surface, 4.5},
      {QStringLiteral("muted on a card"), s.onSurfaceVariant, card, 4.5},
      {QStringLiteral("placeholder in a field"), s.onSurfaceVariant, s.surfaceContainerLowest, 4.5},
      {QStringLiteral("primary (headings, links, text buttons)"), s.primary, s.surface, 4.5},
      {QStringLiteral("filled button"), s.onPrimary, s.primary, 4.5},
      {QStringLiteral("tonal button"), s.onSecondaryContainer, s.secondaryContainer, 4.5},
      {QStringLiteral("banner"), s.onPrimaryContainer, s.primaryContainer, 4.5},
      {QStringLiteral("error"), s.error, s.surface, 4.5},
      {QStringLiteral("disabled button"), disabledText, disabledFill, 3.0},
      {QStringLiteral("disabled entry title"), blend(s.onSurface, card, kDisabledEntryOpacity), card, 3.0},
      {QStringLiteral("disabled entry subtitle"), blend(s.onSurfaceVariant, card, kDisabledEntryOpacity), card, 3.0},
  };
}

}  // namespace tw
