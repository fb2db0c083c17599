#pragma once
// How the draft survey entry screens read typed numbers, show stored numbers
// and time stamps in their fields, and find which numeric fields changed since
// the screen was loaded (each change becomes an entry log row).

#include "shared/input/typed_number.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QDateTime;

namespace tw {

// How the draft survey's number fields read their text: a comma is the
// decimal point; signed fields also take a "-" in front.
inline constexpr NumberFormat kDsDecimalFormat{NumberFieldKind::Decimal, CommaReading::DecimalPoint};
inline constexpr NumberFormat kDsSignedFormat{NumberFieldKind::SignedDecimal, CommaReading::DecimalPoint};

// The number a field's text holds, read as a signed field reads it (trimmed,
// a comma read as the decimal point, an optional "-", digits with an optional
// point). Blank or any other text (grouping, an exponent, "inf", a value out
// of range) gives none.
std::optional<double> dsParse(const QString& text);

// The shortest text that reads back to the same double, always with a digit
// after the point and never with an exponent ("2.0", "1.025", "0.0000001"), so
// the fields read it back; none gives "". Entry log values are written in
// this form too.
QString dsFormatForField(std::optional<double> value);

// An entry log value (plain number text; logs of earlier versions may hold
// an exponent form such as "1e-7"); none when it is no number.
std::optional<double> dsLoggedNumber(const QString& text);

// "yyyy-MM-dd HH:mm" of the value's own date and time fields, without any
// time-zone conversion ("2024-03-05 07:04", year 812 as "0812"); "" for an
// invalid value.
QString dsFormatDateTime(const QDateTime& value);

// One change found by DsFieldTracker::drain: the field's label and its new and
// old values as plain number text.
struct DsFieldChange {
  QString label;
  std::optional<QString> newValue;
  std::optional<QString> oldValue;

  bool operator==(const DsFieldChange&) const = default;
};

// What an entry screen last loaded or saved for each numeric field, in the
// order the fields were given.
class DsFieldTracker {
 public:
  // Field key to text (seed) or to number (stored and current values), in order.
  using Texts = std::vector<std::pair<QString, QString>>;
  using Values = std::vector<std::pair<QString, std::optional<double>>>;

  // Forgets everything, then records each field's text and its stored value:
  // the one given in storedValues when that holds the key (even as none),
  // else the number its text reads as.
  void seed(const Texts& fieldTexts, const Values& storedValues = {});

  // The fields whose current value differs from the stored one, in the order
  // of current; each such stored value becomes the current one. A key without
  // a label is skipped and keeps its stored value. The texts stay as seeded.
  std::vector<DsFieldChange> drain(const Values& current, const std::vector<std::pair<QString, QString>>& labels);

  // The field's text at the last seed (the undo button's baseline); none for a
  // key that was not seeded.
  std::optional<QString> baselineText(const QString& key) const;
  // The value the tracker holds as stored for the field (seeded, or taken
  // by the last drain); none for a key that was not seeded.
  std::optional<double> storedValue(const QString& key) const;

 private:
  Texts texts_;
  Values stored_;
};

}  // namespace tw
