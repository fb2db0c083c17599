#pragma once
// The chooser opened before a bulk label import: "Pick from Gallery" or
// "Pick from Files"; "Cancel", Esc or dismissing give no answer.

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tw::coil {

enum class ImportSource { gallery, files };

QCoro::Task<std::optional<ImportSource>> showImportSourceSheet(const QWidget* context);

}  // namespace tw::coil
