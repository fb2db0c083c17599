#include "shell/theme.h"

#include "shell/text_roles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw {
namespace {

// sRGB (D65) <-> CIE XYZ <-> CIE L*a*b*.
constexpr double kWhiteX = 95.047, kWhiteY = 100.0, kWhiteZ = 108.883;

double linearize(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
double delinearize(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}
double labF(double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; }
double labFInverse(double f) {
  const double cube = f * f * f;
  return cube > 216.0 / 24389.0 ? cube : (116.0 * f - 16.0) / (24389.0 / 27.0);
}

struct Lab {
  double l, a, b;
};

Lab toLab(const QColor& color) {
  const double r = linearize(color.redF()), g = linearize(color.greenF()), b = linearize(color.blueF());
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) * 100.0;
  const double y = (0.2126 * r + 0.7152 * g + 0.0722 * b) * 100.0;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) * 100.0;
  const double fx = labF(x / kWhiteX), fy = labF(y / kWhiteY), fz = labF(z / kWhiteZ);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Linear sRGB channels of a Lab colour; outside [0, 1] when out of gamut.
void toLinearRgb(const Lab& lab, double& r, double& g, double& b) {
  const double fy = (lab.l + 16.0) / 116.0;
  const double fx = fy + lab.a / 500.0, fz = fy - lab.b / 200.0;
  const double x = labFInverse(fx) * kWhiteX / 100.0;
  const double y = labFInverse(fy) * kWhiteY / 100.0;
  const double z = labFInverse(fz) * kWhiteZ / 100.0;
  r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
  g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
  b = 0.0557 * x - 0.2040 * y + 1.0570 * z;
}

bool inGamut(double r, double g, double b) {
  constexpr double eps = 1e-4;
  return r >= -eps && r <= 1 + eps && g >= -eps && g <= 1 + eps && b >= -eps && b <= 1 + eps;
}

QColor fromLinear(double r, double g, double b) {
  auto channel = [](double v) { return std::clamp(delinearize(std::clamp(v, 0.0, 1.0)), 0.0, 1.0); };
  return QColor::fromRgbF(float(channel(r)), float(channel(g)), float(channel(b)));
}

QString css(const QColor& c) { return c.name(QColor::HexRgb); }
QString cssA(const QColor& c, int alpha) {
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

}  // namespace

TonalPalette TonalPalette::fromColor(const QColor& color) {
  const Lab lab = toLab(color);
  double hue = std::atan2(lab.b, lab.a) * 180.0 / std::numbers::pi;
  if (hue < 0) hue += 360.0;
  return TonalPalette(hue, std::hypot(lab.a, lab.b));
}

QColor TonalPalette::tone(double tone) const {
  if (tone <= 0) return QColor(0, 0, 0);
  if (tone >= 100) return QColor(255, 255, 255);
  const double radians = hue_ * std::numbers::pi / 180.0;
  auto at = [&](double chroma, double& r, double& g, double& b) {
    toLinearRgb(Lab{tone, chroma * std::cos(radians), chroma * std::sin(radians)}, r, g, b);
  };
  double r, g, b;
  at(chroma_, r, g, b);
  if (inGamut(r, g, b)) return fromLinear(r, g, b);
  // Largest chroma at this tone and hue that sRGB can show.
  double low = 0, high = chroma_;
  for (int i = 0; i < 30; ++i) {
    const double mid = (low + high) / 2;
    at(mid, r, g, b);
    (inGamut(r, g, b) ? low : high) = mid;
  }
  at(low, r, g, b);
  return fromLinear(r, g, b);
}

ColorScheme ColorScheme::fromSeed(const QColor& seed) {
  const TonalPalette seedPalette = TonalPalette::fromColor(seed);
  const TonalPalette primary(seedPalette.hue(), std::max(seedPalette.chroma(), 48.0));
  const TonalPalette secondary(seedPalette.hue(), 16.0);
  const TonalPalette neutral(seedPalette.hue(), 3.0);
  const TonalPalette neutralVariant(seedPalette.hue(), 7.0);
  const TonalPalette error = TonalPalette::fromColor(QColor(0xB3, 0x26, 0x1E));

  ColorScheme s;
  s.primary = primary.tone(40);
  s.onPrimary = primary.tone(100);
  s.primaryContainer = primary.tone(90);
  s.onPrimaryContainer = primary.tone(10);
  s.inversePrimary = primary.tone(80);
  s.secondaryContainer = secondary.tone(90);
  s.onSecondaryContainer = secondary.tone(10);
  s.error = error.tone(40);
  s.onError = error.tone(100);
  s.errorContainer = error.tone(90);
  s.onErrorContainer = error.tone(10);
  s.surface = neutral.tone(98);
  s.onSurface = neutral.tone(10);
  s.surfaceVariant = neutralVariant.tone(90);
  s.onSurfaceVariant = neutralVariant.tone(30);
  s.surfaceContainerLowest = neutral.tone(100);
  s.surfaceContainerLow = neutral.tone(96);
  s.surfaceContainer = neutral.tone(94);
  s.surfaceContainerHigh = neutral.tone(92);
  s.surfaceContainerHighest = neutral.tone(90);
  s.outline = neutralVariant.tone(50);
  s.outlineVariant = neutralVariant.tone(80);
  s.inverseSurface = neutral.tone(20);
  s.onInverseSurface = neutral.tone(95);
  s.scrim = QColor(0, 0, 0);
  return s;
}

const Theme& Theme::current() {
  static const Theme theme(seedColor());
  return theme;
}

Theme::Theme(const QColor& seed) : scheme_(ColorScheme::fromSeed(seed)) {}

void Theme::apply(QApplication& app) const {
  // The host sets Fusion as it makes the application; setting another Fusion
  // over it would only polish the application again.
  const bool fusionAlready =
      app.style() && app.style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0;
  if (!fusionAlready) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  }
  const ColorScheme& s = scheme_;
  QPalette p;
  p.setColor(QPalette::Window, s.surface);
  p.setColor(QPalette::WindowText, s.onSurface);
  p.setColor(QPalette::Base, s.surfaceContainerLowest);
  p.setColor(QPalette::AlternateBase, s.surfaceContainerLow);
  p.setColor(QPalette::Text, s.onSurface);
  p.setColor(QPalette::PlaceholderText, s.onSurfaceVariant);
  p.setColor(QPalette::Button, s.surfaceContainerLow);
  p.setColor(QPalette::ButtonText, s.primary);
  p.setColor(QPalette::Highlight, s.primary);
  p.setColor(QPalette::HighlightedText, s.onPrimary);
  p.setColor(QPalette::Link, s.primary);
  p.setColor(QPalette::ToolTipBase, s.inverseSurface);
  p.setColor(QPalette::ToolTipText, s.onInverseSurface);
  p.setColor(QPalette::Mid, s.outlineVariant);
  p.setColor(QPalette::Dark, s.outline);
  p.setColor(QPalette::Disabled, QPalette::WindowText, s.onSurfaceVariant);
  p.setColor(QPalette::Disabled, QPalette::Text, s.onSurfaceVariant);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, s.onSurfaceVariant);
  app.setPalette(p);
  app.setStyleSheet(styleSheet());
}

QString Theme::styleSheet() const {
  const ColorScheme& s = scheme_;
  const QString disabled = QStringLiteral("background: %1; color: %2;")
                               .arg(cssA(s.onSurface, kDisabledFillAlpha), cssA(s.onSurface, kDisabledTextAlpha));
  QString sheet;
  auto rule = [&](const QString& style, const QString& normal, const QString& hover, const QString& pressed) {
    const QString sel = QStringLiteral("QPushButton[twStyle=\"%1\"]").arg(style);
    sheet += QStringLiteral("%1 { %2 border-radius: 20px; padding: 9px 20px; min-height: 22px; }\n").arg(sel, normal);
    sheet += QStringLiteral("%1:hover { %2 }\n").arg(sel, hover);
    sheet += QStringLiteral("%1:pressed { %2 }\n").arg(sel, pressed);
  };
  rule(QStringLiteral("filled"),
       QStringLiteral("background: %1; color: %2; border: none;").arg(css(s.primary), css(s.onPrimary)),
       QStringLiteral("background: %1;").arg(css(s.primary.lighter(112))),
       QStringLiteral("background: %1;").arg(css(s.primary.darker(115))));
  rule(QStringLiteral("tonal"),
       QStringLiteral("background: %1; color: %2; border: none;")
           .arg(css(s.secondaryContainer), css(s.onSecondaryContainer)),
       QStringLiteral("background: %1;").arg(css(s.secondaryContainer.darker(105))),
       QStringLiteral("background: %1;").arg(css(s.secondaryContainer.darker(112))));
  rule(QStringLiteral("outlined"),
       QStringLiteral("background: transparent; color: %1; border: 1px solid %2;").arg(css(s.primary), css(s.outline)),
       QStringLiteral("background: %1;").arg(cssA(s.primary, 20)),
       QStringLiteral("background: %1;").arg(cssA(s.primary, 31)));
  rule(QStringLiteral("text"),
       QStringLiteral("background: transparent; color: %1; border: none; padding: 9px 12px;").arg(css(s.primary)),
       QStringLiteral("background: %1;").arg(cssA(s.primary, 20)),
       QStringLiteral("background: %1;").arg(cssA(s.primary, 31)));
  rule(QStringLiteral("destructive"),
       QStringLiteral("background: %1; color: %2; border: none;").arg(css(s.error), css(s.onError)),
       QStringLiteral("background: %1;").arg(css(s.error.lighter(112))),
       QStringLiteral("background: %1;").arg(css(s.error.darker(115))));
  rule(QStringLiteral("destructiveTonal"),
       QStringLiteral("background: %1; color: %2; border: none;").arg(css(s.errorContainer), css(s.onErrorContainer)),
       QStringLiteral("background: %1;").arg(css(s.errorContainer.darker(105))),
       QStringLiteral("background: %1;").arg(css(s.errorContainer.darker(112))));
  rule(QStringLiteral("destructiveOutlined"),
       QStringLiteral("background: transparent; color: %1; border: 1px solid %1;").arg(css(s.error)),
       QStringLiteral("background: %1;").arg(cssA(s.error, 20)),
       QStringLiteral("background: %1;").arg(cssA(s.error, 31)));
  // The keyboard's mark: a ring around the pill (the padding gives way to the
  // ring so the label stays put) instead of the style's box inside it.
  sheet += QStringLiteral(
               "QPushButton[twStyle] { outline: none; }\n"
               "QPushButton[twStyle]:focus { border: 2px solid %1; padding: 7px 18px; }\n"
               "QPushButton[twStyle=\"text\"]:focus { padding: 7px 10px; }\n")
               .arg(css(s.onSurface));
  sheet += QStringLiteral("QPushButton[twStyle]:disabled { %1 border-color: transparent; }\n").arg(disabled);
  sheet += QStringLiteral(
      "QPushButton[twStyle=\"outlined\"]:disabled, QPushButton[twStyle=\"text\"]:disabled, "
      "QPushButton[twStyle=\"destructiveOutlined\"]:disabled { background: transparent; }\n");
  sheet += QStringLiteral("QFrame[twCard=\"true\"] { background: %1; border-radius: 12px; }\n")
               .arg(css(s.surfaceContainerLow));
  sheet += QStringLiteral(
               "QToolButton[twIconButton=\"true\"] { border: none; border-radius: 20px; padding: 8px; "
               "background: transparent; }\n"
               "QToolButton[twIconButton=\"true\"]:hover { background: %1; }\n"
               "QToolButton[twIconButton=\"true\"]:pressed { background: %2; }\n"
               "QToolButton[twIconButton=\"true\"]:focus { border: 2px solid %3; padding: 6px; }\n")
               .arg(cssA(s.onSurface, 20), cssA(s.onSurface, 31), css(s.primary));
  // Text fields: the kit's padding and corner radius, a primary ring while
  // typing; fields inside spin boxes and combo boxes stay bare.
  sheet += QStringLiteral(
               "QLineEdit, QPlainTextEdit, QTextEdit { background: %1; border: 1px solid %2; border-radius: 8px; "
               "selection-background-color: %3; selection-color: %4; }\n"
               "QLineEdit { padding: 8px 12px; }\n"
               "QPlainTextEdit, QTextEdit { padding: 2px 6px; }\n"
               "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid %3; }\n"
               "QLineEdit:focus { padding: 7px 11px; }\n"
               "QPlainTextEdit:focus, QTextEdit:focus { padding: 1px 5px; }\n"
               "QAbstractSpinBox QLineEdit, QComboBox QLineEdit { border: none; border-radius: 0; padding: 0; "
               "background: transparent; }\n")
               .arg(css(s.surfaceContainerLowest), css(s.outline), css(s.primary), css(s.onPrimary));
  // A field that cannot be used now (its reason stands under it) looks so.
  sheet += QStringLiteral(
               "QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { %1 border-color: %2; }\n"
               "QAbstractSpinBox QLineEdit:disabled, QComboBox QLineEdit:disabled { background: transparent; }\n")
               .arg(disabled, cssA(s.onSurface, kDisabledFillAlpha));
  sheet += QStringLiteral("QToolTip { background: %1; color: %2; border: none; padding: 4px 8px; }\n")
               .arg(css(s.inverseSurface), css(s.onInverseSurface));
  sheet += QStringLiteral(
               "QProgressBar { background: %1; border: none; border-radius: 2px; max-height: 4px; }\n"
               "QProgressBar::chunk { background: %2; border-radius: 2px; }\n")
               .arg(css(s.secondaryContainer), css(s.primary));
  return sheet;
}

const ColorScheme& colors() { return Theme::current().scheme(); }

QString buttonStyleName(ButtonStyle style) {
  switch (style) {
    case ButtonStyle::Filled: return QStringLiteral("filled");
    case ButtonStyle::Tonal: return QStringLiteral("tonal");
    case ButtonStyle::Outlined: return QStringLiteral("outlined");
    case ButtonStyle::Text: return QStringLiteral("text");
    case ButtonStyle::Destructive: return QStringLiteral("destructive");
    case ButtonStyle::DestructiveTonal: return QStringLiteral("destructiveTonal");
    case ButtonStyle::DestructiveOutlined: return QStringLiteral("destructiveOutlined");
  }
  return QStringLiteral("filled");
}

void setButtonStyle(QAbstractButton* button, ButtonStyle style) {
  button->setProperty("twStyle", buttonStyleName(style));
  button->setCursor(Qt::PointingHandCursor);
  button->style()->unpolish(button);
  button->style()->polish(button);
}

void setTextStyle(QWidget* label, TextStyle style) {
  QFont font = label->font();
  switch (style) {
    case TextStyle::Headline:
      font.setPointSizeF(17);
      font.setWeight(QFont::Normal);
      break;
    case TextStyle::Title:
      font.setPointSizeF(12.5);
      font.setWeight(QFont::Medium);
      break;
    case TextStyle::Body:
      font.setPointSizeF(10.5);
      font.setWeight(QFont::Normal);
      break;
    case TextStyle::Small:
      font.setPointSizeF(9);
      font.setWeight(QFont::Normal);
      break;
    case TextStyle::Label:
      font.setPointSizeF(9.5);
      font.setWeight(QFont::Medium);
      break;
  }
  label->setFont(font);
  label->setProperty("twText", static_cast<int>(style));
}

void setTextColor(QWidget* widget, const QColor& color) {
  QPalette p = widget->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  p.setColor(QPalette::ButtonText, color);
  // Under the program's style sheet a widget takes back the palette it had
  // when it was first polished at its next repolish (a hover, a property
  // change): polishing it again with the new palette keeps the new colour.
  const bool polished = widget->testAttribute(Qt::WA_WState_Polished);
  if (polished) widget->style()->unpolish(widget);
  widget->setPalette(p);
  if (polished) widget->style()->polish(widget);
}

void setCardStyle(QWidget* frame) {
  frame->setProperty("twCard", true);
  frame->setAttribute(Qt::WA_StyledBackground, true);
  frame->style()->unpolish(frame);
  frame->style()->polish(frame);
}

void setScrimStyle(QWidget* veil) {
  veil->setAttribute(Qt::WA_StyledBackground);
  veil->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 82);"));
}

}  // namespace tw
