#pragma once
// The diagram as the 2000 x 640 PNG image that the stowage documents embed.

#include "modules/stowage/presentation/stow_diagram_data.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>

#include <memory>

namespace tw {

inline constexpr int kStowDiagramPngWidth = 2000;
inline constexpr int kStowDiagramPngHeight = 640;

// Paints the diagram on a 2000 x 640 image off the interface thread and gives
// its PNG bytes; throws std::runtime_error when the encoder gives none.
QCoro::Task<QByteArray> renderStowageDiagramPng(std::shared_ptr<const StowDiagramData> data);

// The same, synchronously on the calling thread.
QByteArray stowageDiagramPngBytes(const std::shared_ptr<const StowDiagramData>& data);

}  // namespace tw
