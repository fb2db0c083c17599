#pragma once
// What builds a screen, without the widget headers: widget-free code (module
// descriptions, controllers) names builders through this header only.

#include <QVariant>

#include <functional>

class QWidget;

namespace tw {

class Navigator;
class Route;

// What a screen builder gets: the route being pushed, its navigator and the
// arguments of the push (also route->arguments()).
struct RouteContext {
  Route* route = nullptr;
  Navigator* navigator = nullptr;
  QVariant arguments;
};

// Builds the screen of a page. The navigator takes ownership of the widget.
using ScreenBuilder = std::function<QWidget*(const RouteContext&)>;

}  // namespace tw
