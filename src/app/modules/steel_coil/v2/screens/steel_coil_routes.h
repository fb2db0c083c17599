#pragma once
// The steel coil module's named routes. Until its screens are part of the
// program each route opens a placeholder.

#include "shell/screen_builder.h"

#include <QLatin1StringView>

namespace tw {

class RouteTable;

namespace routes {
inline constexpr QLatin1StringView kCoil{"/coil"};
inline constexpr QLatin1StringView kCoilNew{"/coil/new"};
inline constexpr QLatin1StringView kCoilList{"/coil/list"};
inline constexpr QLatin1StringView kCoilEntryBarcode{"/coil/entry/barcode"};
inline constexpr QLatin1StringView kCoilEntryData{"/coil/entry/data"};
inline constexpr QLatin1StringView kCoilPastJobs{"/coil/past-jobs"};
inline constexpr QLatin1StringView kCoilPastJobDetail{"/coil/past-jobs/detail"};
inline constexpr QLatin1StringView kCoilJob{"/coil/job"};
}  // namespace routes

// Adds the module's routes to the table, in this order.
void addSteelCoilRoutes(RouteTable& table);

}  // namespace tw
