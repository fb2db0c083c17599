#pragma once
// Short notices at the bottom of the window, shown on behalf of a screen by
// the photo intake and the camera screens ("Couldn't read that PDF",
// "Capture failed: …"). The shell installs the presenter that draws them (a
// new notice replaces the one shown); until one is installed the text goes to
// the console log.

#include <QObject>
#include <QString>

#include <functional>

namespace tw {

class PhotoNotices {
 public:
  using Presenter = std::function<void(QObject* screen, const QString& text)>;

  // Replaces the presenter; an empty one restores the console log.
  static void setPresenter(Presenter presenter);
  static void show(QObject* screen, const QString& text);
};

}  // namespace tw
