#pragma once
// Character filters for numeric text fields. They drop what they do not
// accept and keep the rest of the edit; they do not check that the text is a
// number (screens parse it themselves).

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QValidator>

namespace tw {

// Keeps the characters of a text that match one character class.
class InputFilter {
 public:
  explicit InputFilter(const QString& characterClass);  // "[0-9.,]"
  QString apply(const QString& text) const;

 private:
  QRegularExpression pattern_;
};

using InputFilters = QList<InputFilter>;

const InputFilters& decimalInputFormatters();        // digits, "." and ","
const InputFilters& signedDecimalInputFormatters();  // digits, ".", "," and "-"
const InputFilters& integerInputFormatters();        // digits only

QString applyInputFilters(const InputFilters& filters, QString text);

// A validator that rewrites every edit of a line edit through the filters,
// moving the cursor back by the characters dropped before it.
class FilterValidator : public QValidator {
 public:
  explicit FilterValidator(InputFilters filters, QObject* parent = nullptr);
  State validate(QString& input, int& pos) const override;

 private:
  InputFilters filters_;
};

}  // namespace tw
