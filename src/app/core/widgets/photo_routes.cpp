#include "core/widgets/photo_routes.h"

#include "app/placeholder_screen.h"
#include "shell/navigator.h"

namespace tw {

void addPhotoRoutes(RouteTable& table) {
  table.add(routes::kJobPhotos, placeholderBuilder(QStringLiteral("General Photos"), routes::kJobPhotos));
  table.add(routes::kJobPhotoBucket, placeholderBuilder(QStringLiteral("Photos"), routes::kJobPhotoBucket));
  table.add(routes::kParticulars, placeholderBuilder(QStringLiteral("Ship's Particulars"), routes::kParticulars));
}

}  // namespace tw
