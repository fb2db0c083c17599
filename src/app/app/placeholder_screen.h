#pragma once
// Stands in for a screen that is not part of the program yet: a page with
// the screen's name in its title bar and a short note. Every route keeps its
// place in the route table while its screen is missing.

#include "shell/screen_builder.h"

#include <QWidget>

namespace tw {

class PlaceholderScreen : public QWidget {
  Q_OBJECT
 public:
  PlaceholderScreen(const QString& title, const QString& routeName, QWidget* parent = nullptr);
};

// A builder of the placeholder of a route whose screen is missing.
ScreenBuilder placeholderBuilder(const QString& title, const QString& routeName);

}  // namespace tw
