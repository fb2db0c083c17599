#pragma once
// The number fields of every form: the kind's input filter and, right under
// the field, "Not a number" in the error colour while the text is not blank
// and not understood. The screen keeps the stored value meanwhile (its
// controller asks isRefusedNumberText before it takes the text).
//
//   QLineEdit* density = makeLineField("densityLineEdit", form);
//   QLabel* densityError = attachNumberCheck(density, NumberFieldKind::Decimal, dsParse);
//   column->addWidget(density);
//   column->addWidget(densityError);   // hidden until the text is refused

#include "shared/input/typed_number.h"

#include <QObject>

class QLabel;
class QLineEdit;
class QWidget;

namespace tw {

enum class NumberFieldKind {
  Decimal,        // digits, "." and ","
  SignedDecimal,  // digits, ".", "," and "-"
  Integer,        // digits only
};

// The reading of a kind when the screen gives none: readTypedNumber for the
// decimals, a whole number that fits 64 bits for Integer.
TypedNumberReader defaultNumberReader(NumberFieldKind kind);

// Keeps a number field's error line up to date with its text.
class NumberFieldCheck : public QObject {
  Q_OBJECT
 public:
  // Gives edit the filter of kind and makes the error line (parent: edit's
  // parent; objectName: edit's name with "LineEdit" replaced by
  // "NumberErrorLabel"), hidden until a refused text stands in the field.
  NumberFieldCheck(QLineEdit* edit, NumberFieldKind kind, TypedNumberReader read = {});

  QLabel* errorLabel() const { return error_; }
  bool isRefused() const;
  // The check of edit, or null when it has none.
  static NumberFieldCheck* of(const QLineEdit* edit);

 private:
  void update();

  QLineEdit* edit_;
  QLabel* error_;
  TypedNumberReader read_;
};

// Attaches a NumberFieldCheck and returns its error line for the caller to
// place right under the field.
QLabel* attachNumberCheck(QLineEdit* edit, NumberFieldKind kind, TypedNumberReader read = {});

// A line field of the kit (makeLineField) with its check, and the error line
// under it, in one column widget (objectName + "FieldWidget" with "LineEdit"
// dropped): for forms that place one widget per field. edit receives the
// line field.
QWidget* makeNumberField(const QString& objectName, NumberFieldKind kind, QWidget* parent, QLineEdit*& edit,
                         TypedNumberReader read = {});

}  // namespace tw
