#include "modules/stowage/widgets/stow_load_pages.h"

#include "shared/widgets/load_error_panel.h"
#include "shared/widgets/progress_circle.h"

#include <QVBoxLayout>

namespace tw {
namespace {
enum Page { LoadingPage, ErrorPage, ContentPage };
}  // namespace

StowLoadPages::StowLoadPages(QWidget* content, QWidget* parent) : QStackedWidget(parent) {
  setObjectName(QStringLiteral("loadPagesStackedWidget"));
  auto* loadingPage = new QWidget;
  loadingPage->setObjectName(QStringLiteral("loadingPageWidget"));
  auto* loadingLayout = new QVBoxLayout(loadingPage);
  auto* circle = new ProgressCircle(36, loadingPage);
  circle->setObjectName(QStringLiteral("loadingProgressCircle"));
  loadingLayout->addWidget(circle, 0, Qt::AlignCenter);
  addWidget(loadingPage);
  errorPage_ = new QWidget;
  errorPage_->setObjectName(QStringLiteral("loadErrorPageWidget"));
  new QVBoxLayout(errorPage_);
  addWidget(errorPage_);
  addWidget(content);
}

void StowLoadPages::showLoading() { setCurrentIndex(LoadingPage); }

void StowLoadPages::showError(const QString& error, std::function<void()> retry) {
  if (!errorPanel_ || shownError_ != error) {
    // Later: the Retry button that asked for this may still be running.
    if (errorPanel_) errorPanel_->deleteLater();
    shownError_ = error;
    errorPanel_ = new LoadErrorPanel(error, std::move(retry), errorPage_);
    errorPage_->layout()->addWidget(errorPanel_);
  }
  setCurrentIndex(ErrorPage);
}

void StowLoadPages::showContent() { setCurrentIndex(ContentPage); }

}  // namespace tw
