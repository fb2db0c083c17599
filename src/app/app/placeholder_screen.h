#pragma once
// Stands in for a screen that is not part of the program yet: a page with
// the screen's name in its title bar and a short note. Every route keeps its
// place in the route table while its screen is missing.

#include <QWidget>

namespace tw {

class PlaceholderScreen : public QWidget {
  Q_OBJECT
 public:
  PlaceholderScreen(const QString& title, const QString& routeName, QWidget* parent = nullptr);
};

}  // namespace tw
