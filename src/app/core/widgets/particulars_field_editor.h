#pragma once
// The small sheet in which one vessel particular is edited as text: the
// row's label as title, a field filtered by the particular's kind with
// "Leave empty to clear" below it, and "Cancel" / "Save". Save is enabled
// only while the text may be saved (particularsCanSave) and hands back the
// trimmed text; turning it into the stored value is the caller's work.

#include "core/vessel_particulars/particulars_field_rules.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>

class QWidget;

namespace tw {

struct ParticularsFieldEditResult {
  std::optional<QString> value;  // the trimmed text; none when nothing is left
};

// Opens the editor over screen's window and waits; none when it is closed
// without Save (Cancel, Esc, a click outside).
QCoro::Task<std::optional<ParticularsFieldEditResult>> showParticularsFieldEditor(const QWidget* screen, QString label,
                                                                                  ParticularsFieldKind kind,
                                                                                  std::optional<QString> currentText);

}  // namespace tw
