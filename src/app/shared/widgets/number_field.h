#pragma once
// The number fields of every form and entry screen, and the one rule by which
// a typed number reaches a record: the value changes only when the field's
// whole text is a number of its format (readTypedNumber). While the field
// says "Not a number" (right under it, in the error colour) it stands for the
// value it had when this edit began, so the record, the figures worked out
// from it and the screen never disagree; a blank text clears the value.
//
//   QLineEdit* density = makeLineField("densityLineEdit", form);
//   NumberFieldCheck* check = new NumberFieldCheck(density, kDsNumbers);
//   column->addWidget(density);
//   column->addWidget(check->errorLabel());   // hidden until the text is refused
//   connect(check, &NumberFieldCheck::edited, controller, [=](const QString& text, std::optional<double> value) {
//     controller->setDensity(text, value);    // value: what the record holds now
//   });
//
// A form that saves on a button asks firstRefusedNumberField before it saves
// and, when there is one, refuses with refuseNumberField's sentence.

#include "shared/input/typed_number.h"

#include <QObject>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QWidget;

namespace tw {

// Keeps a number field's error line and value up to date with its text.
class NumberFieldCheck : public QObject {
  Q_OBJECT
 public:
  // Gives edit its format (the hint as tooltip) and makes the error line
  // (parent: edit's parent; objectName: edit's name with "LineEdit" replaced
  // by "NumberErrorLabel"), hidden until a refused text stands in the field.
  NumberFieldCheck(QLineEdit* edit, NumberFormat format);

  QLabel* errorLabel() const { return error_; }
  NumberFormat format() const { return format_; }
  bool isRefused() const;
  // A taken value outside range makes the line say "Check this value".
  void setPlausibleRange(PlausibleRange range);
  bool needsCheck() const;
  // What the field stands for: the number of its text while the text is
  // taken (none when blank); while it is refused, the value from when this
  // edit began (the field took the focus, or the program set its text).
  std::optional<double> value() const { return value_; }
  // The check of edit, or null when it has none.
  static NumberFieldCheck* of(const QLineEdit* edit);

 Q_SIGNALS:
  // The user changed the text (typing, pasting, undo): the text and value()
  // after the change.
  void edited(const QString& text, std::optional<double> value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void textChanged(const QString& text);
  void textEdited(const QString& text);
  void updateLine();
  std::optional<double> read(const QString& text) const;

  QLineEdit* edit_;
  QLabel* error_;
  NumberFormat format_;
  std::optional<double> value_;
  std::optional<double> start_;
  std::optional<PlausibleRange> plausible_;
  bool userEdit_ = false;
  QString editedText_;
};

// Attaches a NumberFieldCheck and returns its error line for the caller to
// place right under the field.
QLabel* attachNumberCheck(QLineEdit* edit, NumberFormat format);
// The same for a draught or a density: the check also flags a value outside
// range with "Check this value".
QLabel* attachNumberCheck(QLineEdit* edit, NumberFormat format, PlausibleRange range);

// A line field of the kit (makeLineField) with its check, and the error line
// under it, in one column widget (objectName + "FieldWidget" with "LineEdit"
// dropped): for forms that place one widget per field. edit receives the
// line field.
QWidget* makeNumberField(const QString& objectName, NumberFormat format, QWidget* parent, QLineEdit*& edit);

// The first number field under root, in focus order, that says "Not a
// number" and would show were root shown (null when none). A field inside a
// closed part of the form is the form's to look for.
QLineEdit* firstRefusedNumberField(const QWidget* root);
// Refuses a save for edit: brings it into view, gives it the focus and
// returns the sentence that names it ("Gross Tonnage is not a number.",
// notANumberSentence).
QString refuseNumberField(QLineEdit* edit);

}  // namespace tw
