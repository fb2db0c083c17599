#pragma once
// Opens web pages in the user's browser. Only http and https addresses with
// a host are ever launched; anything else answers false.

#include <QUrl>

namespace tw {

class UrlLauncher {
 public:
  static constexpr const char* kChannel = "tidewick/url_launcher";
  virtual ~UrlLauncher() = default;
  virtual bool launch(const QUrl& url) = 0;

  static bool isLaunchable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
  }
};

}  // namespace tw
