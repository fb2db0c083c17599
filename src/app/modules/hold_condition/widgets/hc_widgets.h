#pragma once
// The hold condition screens' own small parts: the severity colours, tinted
// chips, the tap-to-pick field of the finding form and list tiles for areas
// and findings.

#include "modules/hold_condition/models/hc_enums.h"
#include "shared/jobs/widgets/job_list_tile.h"
#include "shell/pressable_row.h"

#include <QColor>
#include <QPushButton>
#include <QString>

class QHBoxLayout;
class QLabel;

namespace tw {

class ElidedTextLabel;

// The fixed colour of each severity: minor teal, moderate amber, significant
// deep orange, critical red.
QColor hcSeverityColor(HcSeverity severity);

// A pill-shaped label: semi-bold small text in colour on colour at 15 %.
QLabel* makeTintedChip(const QString& text, const QColor& colour, const QString& objectName, QWidget* parent = nullptr);

// A form field that opens a picker when clicked: the chosen value, or a muted
// placeholder, and a drop-down arrow at its end.
class PickerField : public QPushButton {
  Q_OBJECT
 public:
  explicit PickerField(const QString& objectName, QWidget* parent = nullptr);
  // value empty: the placeholder shows, muted.
  void setValue(const QString& value, const QString& placeholder);
  QLabel* valueLabel() const { return value_; }

 private:
  QLabel* value_;
};

// One entry of a picker sheet: its label and, for the current choice, a
// check mark at its end. Click, Enter or Space picks it.
class HcPickRow : public PressableRow {
  Q_OBJECT
 public:
  HcPickRow(const QString& text, bool current, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tw
