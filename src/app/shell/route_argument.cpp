#include "shell/route_argument.h"

#include "shell/route.h"

#include <stdexcept>
#include <string>

namespace tw {

void throwWrongRouteArgument(const RouteContext& context, const char* typeName) {
  // The type without its namespace, as the screen's documentation names it.
  std::string type = typeName ? typeName : "";
  if (const std::size_t colons = type.rfind("::"); colons != std::string::npos) type = type.substr(colons + 2);
  const std::string route = context.route ? context.route->name().toStdString() : std::string();
  throw std::invalid_argument("The route \"" + route + "\" needs a " + type + " argument");
}

}  // namespace tw
