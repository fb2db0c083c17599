#pragma once
// The program's look: a colour scheme generated from one seed colour, laid
// over Qt's Fusion style as a palette plus one application style sheet.
//
// Screens never hard-code colours: they ask the current scheme for a role
// (primary, error, surfaceContainerHighest ...) or give a button one of the
// kit's styles, which the style sheet draws.

#include <QColor>
#include <QString>

class QAbstractButton;
class QApplication;
class QLabel;
class QWidget;

namespace tw {

// Tones 0 (black) to 100 (white) of one hue at one chroma, in CIE L*a*b*
// terms: the tone is the lightness L*, the chroma is lowered only as far as
// needed to stay inside sRGB.
class TonalPalette {
 public:
  TonalPalette(double hueDegrees, double chroma) : hue_(hueDegrees), chroma_(chroma) {}
  static TonalPalette fromColor(const QColor& color);  // the colour's own hue and chroma
  QColor tone(double tone) const;
  double hue() const { return hue_; }
  double chroma() const { return chroma_; }

 private:
  double hue_;
  double chroma_;
};

// The named colour roles of the light scheme.
struct ColorScheme {
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary;
  QColor secondaryContainer, onSecondaryContainer;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
  QColor outline, outlineVariant, inverseSurface, onInverseSurface, scrim;

  static ColorScheme fromSeed(const QColor& seed);
};

// How a kit button is drawn (the style sheet keys on the button's "twStyle"
// property).
enum class ButtonStyle {
  Filled,               // primary background
  Tonal,                // secondary container background
  Outlined,             // outline, primary text
  Text,                 // no background, primary text
  Destructive,          // error background, onError text: confirming a deletion
  DestructiveTonal,     // error container background, onErrorContainer text
  DestructiveOutlined,  // error outline and text
};

enum class TextStyle { Headline, Title, Body, Small, Label };

class Theme {
 public:
  // The indigo seed every colour of the program derives from.
  static QColor seedColor() { return QColor(0x3F, 0x51, 0xB5); }

  // The theme in force (built from the seed on first use).
  static const Theme& current();

  explicit Theme(const QColor& seed);
  const ColorScheme& scheme() const { return scheme_; }

  // Fusion, the palette and the style sheet on the whole application.
  void apply(QApplication& app) const;
  QString styleSheet() const;

 private:
  ColorScheme scheme_;
};

// Shorthand for Theme::current().scheme().
const ColorScheme& colors();

QString buttonStyleName(ButtonStyle style);
void setButtonStyle(QAbstractButton* button, ButtonStyle style);
void setTextStyle(QWidget* label, TextStyle style);
// Sets the text colour of a label (or any widget drawing with WindowText).
void setTextColor(QWidget* widget, const QColor& color);
// Marks a frame as a card: rounded, on the low surface container colour.
void setCardStyle(QWidget* frame);
// Makes a widget the veil that dims what lies under an open dialog or sheet:
// black at 82 of 255.
void setScrimStyle(QWidget* veil);

}  // namespace tw
