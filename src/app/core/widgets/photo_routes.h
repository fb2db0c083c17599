#pragma once
// The named routes of a job's photos and vessel particulars, pushed by the
// modules' job screens. "/particulars" takes {"jobId": <integer>,
// "category": <the job's particulars bucket>}.

#include "shell/screen_builder.h"

#include <QLatin1StringView>

namespace tw {

class RouteTable;

namespace routes {
inline constexpr QLatin1StringView kJobPhotos{"/coil/job/photos"};
inline constexpr QLatin1StringView kJobPhotoBucket{"/coil/job/photos/bucket"};
inline constexpr QLatin1StringView kParticulars{"/particulars"};
}  // namespace routes

// Adds the module's routes to the table, in this order.
void addPhotoRoutes(RouteTable& table);

}  // namespace tw
