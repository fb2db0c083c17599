/*
 * Keeps a loading page, an error page and an optional content page on one stack and switches
 * between them. The error page is a lasting container; replaceLoadError swaps the panel inside it.
 */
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

QWidget* makeLoadErrorPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("loadErrorPageWidget"));
  // replaceLoadError adds its panel through page->layout(), so the page needs a layout from the
  // start.
  new QVBoxLayout(page);
  return page;
}

LoadErrorPanel* replaceLoadError(QWidget* page, const QString& error, std::function<void()> retry) {
  // Later, not now: the "Retry" click that led here may still be running.
  for (QWidget* old : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
  auto* panel = new LoadErrorPanel(error, std::move(retry), page);
  page->layout()->addWidget(panel);
  return panel;
}

LoadStatePages::LoadStatePages(const QString& objectName, QWidget* parent) : QStackedWidget(parent) {
  setObjectName(objectName);
  // Must be added first: showLoading selects it by index 0.
  QWidget* loadingPage = makeLoadingPage(this);
  loadingPage->setObjectName(QStringLiteral("loadingPageWidget"));
  addWidget(loadingPage);
  errorPage_ = makeLoadErrorPage(this);
  addWidget(errorPage_);
}

void LoadStatePages::setContent(QWidget* content) {
  if (content_) {
    removeWidget(content_);
    // Removing a page from a QStackedWidget does not delete it, so the old content is disposed of
    // here.
    content_->deleteLater();
  }
  content_ = content;
  addWidget(content_);
}

void LoadStatePages::showLoading() { setCurrentIndex(0); }

void LoadStatePages::showError(const QString& error, std::function<void()> retry) {
  // While the text stays the same, repeated calls from a render keep the panel, along with the
  // retry it was built with; the one passed now is dropped.
  if (!errorPanel_ || shownError_ != error) {
    shownError_ = error;
    errorPanel_ = replaceLoadError(errorPage_, error, std::move(retry));
  }
  setCurrentWidget(errorPage_);
}

void LoadStatePages::showContent() {
  // Before setContent the current page simply stays.
  if (content_) setCurrentWidget(content_);
}

}  // namespace tw
