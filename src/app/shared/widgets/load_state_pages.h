#pragma once
// A screen body's three states on one stack: a centred progress circle while
// the screen loads, the LoadErrorPanel ("Could not load this screen", the
// error, "Retry") when its load failed, and its content.
//
//   pages_ = new LoadStatePages(QStringLiteral("gridPagesStackedWidget"));
//   pages_->setContent(body.scroll);
//   frame_->setBody(pages_);
//   ... in render():
//   if (!error.isEmpty()) return pages_->showError(error, [this] { runAndForget(reload()); });
//   if (loading) return pages_->showLoading();
//   pages_->showContent();

#include <QStackedWidget>

#include <functional>

namespace tw {

class LoadErrorPanel;

// A page holding only the centred 36 px loading circle ("loadingProgressCircle"),
// for a screen's own stack of pages.
QWidget* makeLoadingPage(QWidget* parent = nullptr);

// An empty page, "loadErrorPageWidget", for the load's error panel.
QWidget* makeLoadErrorPage(QWidget* parent = nullptr);
// Puts the error with its "Retry" on page, in place of the one shown before.
LoadErrorPanel* replaceLoadError(QWidget* page, const QString& error, std::function<void()> retry);

class LoadStatePages : public QStackedWidget {
  Q_OBJECT
 public:
  explicit LoadStatePages(const QString& objectName, QWidget* parent = nullptr);

  // The content page (taken over; replaces an earlier one).
  void setContent(QWidget* content);

  void showLoading();
  // Shows the error with "Retry" running retry. The panel is made again only
  // when the error's text changed.
  void showError(const QString& error, std::function<void()> retry);
  void showContent();

  LoadErrorPanel* errorPanel() const { return errorPanel_; }

 private:
  QWidget* errorPage_;
  QWidget* content_ = nullptr;
  LoadErrorPanel* errorPanel_ = nullptr;
  QString shownError_;
};

}  // namespace tw
