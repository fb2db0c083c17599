#pragma once
// The two dialogs of the stowage setup page. Each gathers plain values and
// closes with them; the page's controller writes them.
//  - StowCapacityDialog: one decimal field; "Save" closes with its text as
//    typed, "Cancel" without a result.
//  - StowGradeDialog: the grade's name (capitals as typed), its assumed
//    stowage factor and one of the ten palette colours; "Save" closes with a
//    map {"name", "colour", "sf"} only for input the controller accepts, and
//    otherwise stays open without a message.

#include "shell/kit_dialog.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace tw {

class StowCapacityDialog : public KitDialog {
  Q_OBJECT
 public:
  // capacityText: the current capacity in the job's unit, empty when none.
  StowCapacityDialog(long long holdNo, const QString& unitLabel, const QString& capacityText,
                     QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* field_;
};

class StowGradeDialog : public KitDialog {
  Q_OBJECT
 public:
  // name none: a new grade. sfText: the current factor in the job's unit.
  StowGradeDialog(const QString& sfUnitLabel, std::uint32_t colour, const std::optional<QString>& name,
                  const QString& sfText, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_; }
  QLineEdit* sfField() const { return sf_; }
  const QList<QToolButton*>& swatches() const { return swatches_; }
  std::uint32_t colour() const { return colour_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void choose(std::uint32_t colour);
  void save();

  QLineEdit* name_;
  QLineEdit* sf_;
  QList<QToolButton*> swatches_;
  std::uint32_t colour_;
  bool isNew_;
};

}  // namespace tw
