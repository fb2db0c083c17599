#pragma once
// Reading a screen's route argument in its builder:
//
//   t.add(routes::kGuide, [](const RouteContext& ctx) {
//     return new GuideScreen(routeArgument<ModuleGuide>(ctx));
//   });
//
// A push with an argument of another type fails the build of the screen with
// std::invalid_argument naming the route and the type it needs (the
// navigator reports it and pushes nothing).

#include "shell/screen_builder.h"

#include <QMetaType>

namespace tw {

[[noreturn]] void throwWrongRouteArgument(const RouteContext& context, const char* typeName);

template <typename T>
T routeArgument(const RouteContext& context) {
  if (!context.arguments.canConvert<T>()) throwWrongRouteArgument(context, QMetaType::fromType<T>().name());
  return context.arguments.value<T>();
}

}  // namespace tw
