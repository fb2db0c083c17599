#include "shared/widgets/load_state_pages.h"

#include "shared/widgets/load_error_panel.h"
#include "shared/widgets/progress_circle.h"

#include <QVBoxLayout>

namespace tw {

QWidget* makeLoadingPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  auto* circle = new ProgressCircle(36, page);
  circle->setObjectName(QStringLiteral("loadingProgressCircle"));
  layout->addWidget(circle, 0, Qt::AlignCenter);
  return page;
}

LoadStatePages::LoadStatePages(const QString& objectName, QWidget* parent) : QStackedWidget(parent) {
  setObjectName(objectName);
  QWidget* loadingPage = makeLoadingPage(this);
  loadingPage->setObjectName(QStringLiteral("loadingPageWidget"));
  addWidget(loadingPage);
  errorPage_ = new QWidget(this);
  errorPage_->setObjectName(QStringLiteral("loadErrorPageWidget"));
  new QVBoxLayout(errorPage_);
  addWidget(errorPage_);
}

void LoadStatePages::setContent(QWidget* content) {
  if (content_) {
    removeWidget(content_);
    content_->deleteLater();
  }
  content_ = content;
  addWidget(content_);
}

void LoadStatePages::showLoading() { setCurrentIndex(0); }

void LoadStatePages::showError(const QString& error, std::function<void()> retry) {
  if (!errorPanel_ || shownError_ != error) {
    // Later, not now: the "Retry" click that led here may still be running.
    if (errorPanel_) errorPanel_->deleteLater();
    shownError_ = error;
    errorPanel_ = new LoadErrorPanel(error, std::move(retry), errorPage_);
    errorPage_->layout()->addWidget(errorPanel_);
  }
  setCurrentWidget(errorPage_);
}

void LoadStatePages::showContent() {
  if (content_) setCurrentWidget(content_);
}

}  // namespace tw
