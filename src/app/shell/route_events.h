#pragma once
// The event the navigator sends a screen once it has placed it on its route.

#include <QEvent>

namespace tw {

QEvent::Type routeAttachedEventType();

}  // namespace tw
