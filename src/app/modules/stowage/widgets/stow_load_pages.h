#pragma once
// The three faces of a stowage screen's body: a centred progress circle while
// the first load runs, the shared failure panel with "Retry" after a failed
// load, and the content.

#include <QStackedWidget>
#include <QString>

#include <functional>

namespace tw {

class LoadErrorPanel;

class StowLoadPages : public QStackedWidget {
  Q_OBJECT
 public:
  // content becomes the third page.
  StowLoadPages(QWidget* content, QWidget* parent = nullptr);

  void showLoading();
  // A new panel only when the text changed; retry runs on "Retry".
  void showError(const QString& error, std::function<void()> retry);
  void showContent();

  LoadErrorPanel* errorPanel() const { return errorPanel_; }

 private:
  QWidget* errorPage_;
  LoadErrorPanel* errorPanel_ = nullptr;
  QString shownError_;
};

}  // namespace tw
