#pragma once
// The small sheet in which one vessel particular is edited as text: the
// row's label as title, a field filtered by the particular's kind with
// "Leave empty to clear" below it, and "Cancel" / "Save". Save is enabled
// only while the text may be saved (particularsCanSave) and hands back the
// trimmed text; turning it into the stored value is the caller's work. A
// caller that stores on Save passes a store function: the sheet closes only
// when it stored, and otherwise stays open with its sentence below the field.

#include "core/vessel_particulars/particulars_field_rules.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QWidget;

namespace tw {

// The number check of a particulars field of kind (NumberFieldCheck, reading
// as particularsParseInt / particularsParseDouble): its "Not a number" line
// for the caller to place under the field, or null for a text field (which
// only gets nothing). With range, a value outside it is flagged "Check this
// value" on the same line.
QLabel* attachParticularsNumberCheck(QLineEdit* edit, ParticularsFieldKind kind,
                                     std::optional<PlausibleRange> range = std::nullopt);

struct ParticularsFieldEditResult {
  std::optional<QString> value;  // the trimmed text; none when nothing is left
};

// Stores what Save hands back while the sheet is open: none when it was
// stored, else the sentence to show ("Couldn't save — …").
using ParticularsFieldStore = std::function<std::optional<QString>(const ParticularsFieldEditResult&)>;

// Opens the editor over screen's window and waits; none when it is closed
// without Save (Cancel, Esc, a click outside). With store, Save closes the
// sheet only once store answered none.
// range as for attachParticularsNumberCheck.
QCoro::Task<std::optional<ParticularsFieldEditResult>> showParticularsFieldEditor(
    const QWidget* screen, QString label, ParticularsFieldKind kind, std::optional<QString> currentText,
    ParticularsFieldStore store = {}, std::optional<PlausibleRange> range = std::nullopt);

}  // namespace tw
