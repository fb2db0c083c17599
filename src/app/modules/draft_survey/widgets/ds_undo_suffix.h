#pragma once
// The restore button at the end of a draft survey number field: shown while
// the field's text differs from its baseline (the value the screen last loaded
// or saved), it puts that text back and reports it like a typed change.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

namespace tw {

class DsUndoSuffix : public QObject {
  Q_OBJECT
 public:
  // The field's handler of a typed text: called with the baseline on a restore.
  using ChangeHandler = std::function<void(const QString& text)>;

  // Use dsUndoSuffix, which keeps one per field.
  DsUndoSuffix(QLineEdit* field, ChangeHandler onChanged);

  // None hides the button for good until a baseline is set again.
  void setBaseline(std::optional<QString> baseline);
  std::optional<QString> baseline() const { return baseline_; }
  void setChangeHandler(ChangeHandler onChanged) { onChanged_ = std::move(onChanged); }

  // The button, visible only while the text differs from the baseline.
  QToolButton* button() const { return button_; }
  bool isShown() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();
  void place();
  void restore();

  QLineEdit* field_;
  QToolButton* button_;
  ChangeHandler onChanged_;
  std::optional<QString> baseline_;
};

// Attaches the restore button to field, or gives it a new handler and
// baseline when the field has one already. Restored text goes through
// onChanged, not through the field's own signals of typed text (textEdited),
// so the screen should connect onChanged's work to textEdited as well.
DsUndoSuffix* dsUndoSuffix(QLineEdit* field, DsUndoSuffix::ChangeHandler onChanged, std::optional<QString> baseline);

}  // namespace tw
