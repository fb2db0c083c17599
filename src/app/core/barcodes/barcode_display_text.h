#pragma once
// How a barcode's text reads on screen. A GS1 barcode separates its variable
// fields with the group separator (0x1D), a control character that fonts draw
// as an empty box: it reads as "<GS>". Only what is shown changes; the stored
// value keeps the separator.

#include <QString>

namespace tw {

inline constexpr char16_t kGroupSeparator = 0x1D;

// text with every group separator shown as "<GS>".
inline QString barcodeDisplayText(const QString& text) {
  QString shown = text;
  shown.replace(QChar(kGroupSeparator), QStringLiteral("<GS>"));
  return shown;
}

}  // namespace tw
