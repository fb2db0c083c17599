#pragma once
// "/settings/cloud-sync/intro": what cloud sync stores, where it goes and who
// can see it, shown the first time an account turns sync on. Closes with true
// ("Turn on") or false ("Not now"); the back arrow gives no result.

#include <QWidget>

namespace tw {

class CloudSyncIntroScreen : public QWidget {
  Q_OBJECT
 public:
  explicit CloudSyncIntroScreen(QWidget* parent = nullptr);

 private:
  void openPrivacyPolicy();
  void close(bool turnOn);
};

}  // namespace tw
