#pragma once
// The hub's notice of a newer version: "Version <remote> is available", the
// release notes, "Update" (opens the download page) and a close button that
// hides it for 24 hours.

#include "core/updates/update_status.h"

#include <qcoro/qcorotask.h>
#include <QFrame>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace tw {

class UpdateService;

class UpdateBanner : public QFrame {
  Q_OBJECT
 public:
  // onDismiss defaults to UpdateService::instance().dismissBanner().
  explicit UpdateBanner(UpdateStatus status, std::function<void()> onDismiss = {}, QWidget* parent = nullptr);

  static constexpr const char* kOpenFailedText = "Couldn't open the download page.";

  // Opens url in the browser. Only an http or https address with a host is
  // launched; when it is not, or the browser does not open, the notice
  // "Couldn't open the download page." shows for 4 seconds where the window
  // has a notice area. Does nothing without an address.
  static QCoro::Task<> openUpdateUrl(QWidget* context, std::optional<QString> url);
  // An address openUpdateUrl would open (http or https with a host): the only
  // ones for which "Update" is offered.
  static bool canOpen(const std::optional<QString>& url);

  const UpdateStatus& status() const { return status_; }

 private:
  UpdateStatus status_;
  std::function<void()> onDismiss_;
};

// Keeps area showing an UpdateBanner exactly while service says the hub
// should show one, rebuilt on every change of the status. area takes no space
// while empty.
void bindUpdateBanner(QWidget* area, UpdateService& service);

}  // namespace tw
