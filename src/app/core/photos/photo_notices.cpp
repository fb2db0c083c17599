#include "core/photos/photo_notices.h"

#include "core/utils/log.h"

namespace tw {
namespace {

PhotoNotices::Presenter& presenter() {
  static PhotoNotices::Presenter current;
  return current;
}

}  // namespace

void PhotoNotices::setPresenter(Presenter p) { presenter() = std::move(p); }

void PhotoNotices::show(QObject* screen, const QString& text) {
  if (const Presenter& p = presenter()) {
    p(screen, text);
  } else {
    logLine(QStringLiteral("[Notice]"), text);
  }
}

}  // namespace tw
