#pragma once
// The tools area's home screen. It has no entry in the route table: only its
// hub card opens it, under the name "/tools"; each tool is pushed from there
// as an unnamed page.

#include "shell/screen_builder.h"

#include <QLatin1StringView>

namespace tw {

namespace routes {
inline constexpr QLatin1StringView kTools{"/tools"};
}  // namespace routes

// The tools home screen, built by the hub card.
QWidget* buildToolsHome(const RouteContext& context);

}  // namespace tw
