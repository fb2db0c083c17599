#include "core/widgets/photo_routes.h"

#include "core/widgets/general_photos_screen.h"
#include "core/widgets/job_photo_bucket_screen.h"
#include "core/widgets/particulars_screen.h"
#include "shell/navigator.h"

namespace tw {

void addPhotoRoutes(RouteTable& table) {
  table.add(
      routes::kJobPhotos, [](const RouteContext& ctx) { return new GeneralPhotosScreen(ctx.arguments); },
      RouteArguments::Required);
  table.add(
      routes::kJobPhotoBucket, [](const RouteContext& ctx) { return new JobPhotoBucketScreen(ctx.arguments); },
      RouteArguments::Required);
  table.add(
      routes::kParticulars, [](const RouteContext& ctx) { return new ParticularsScreen(ctx.arguments); },
      RouteArguments::Required);
}

}  // namespace tw
