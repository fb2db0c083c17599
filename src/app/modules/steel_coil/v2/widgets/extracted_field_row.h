#pragma once
// One labelled text field of the data read from a coil label: a dense field
// under its label with the hint "Missing — tap to enter" while empty, its
// input filters and capitalisation applied as the surveyor types, and a
// check whose message shows under the field once the field was changed and
// whenever the form is validated.

#include <QString>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace tw::coil {

enum class FieldCapitalisation { none, words, characters };

// A field check: the message to show, none when the text passes.
using FieldCheck = std::function<std::optional<QString>(const QString& text)>;

// Applies the capitalisation to every edit of a line edit.
class CapitalisingValidator : public QValidator {
 public:
  explicit CapitalisingValidator(FieldCapitalisation capitalisation, QObject* parent = nullptr);
  State validate(QString& input, int& pos) const override;

 private:
  FieldCapitalisation capitalisation_;
};

// Moves the keyboard focus on from a field, as Tab does.
void moveFocusOn(QWidget* from);

class ExtractedFieldRow : public QWidget {
  Q_OBJECT
 public:
  // name: the stem of the object names ("coilId" gives "coilIdLineEdit").
  ExtractedFieldRow(const QString& label, const QString& name, QWidget* parent = nullptr);

  void setCapitalisation(FieldCapitalisation capitalisation);
  // A decimal keyboard: digits and a decimal separator are expected.
  void setDecimalKeyboard(bool decimal);
  void setCheck(FieldCheck check) { check_ = std::move(check); }

  QLineEdit* lineEdit() const { return edit_; }
  QString text() const;
  // Sets the text without counting as the surveyor's edit.
  void setText(const QString& text);

  // Runs the check and shows its message; true when it passed.
  bool validate();
  std::optional<QString> errorText() const;

 Q_SIGNALS:
  // Every edit the surveyor makes.
  void edited(const QString& text);

 private:
  void showCheck();
  void updateValidator();

  QLabel* label_;
  QLineEdit* edit_;
  QLabel* error_;
  FieldCheck check_;
  FieldCapitalisation capitalisation_ = FieldCapitalisation::none;
  bool changed_ = false;
};

}  // namespace tw::coil
