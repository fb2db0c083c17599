#pragma once
// The frame of a page: a title bar (back button when there is a route below,
// the title, action buttons at the right) over the body.
//
//   auto* frame = new ScreenFrame(QStringLiteral("Diagnostics"), this);
//   frame->setBody(list);                        // centred, at most 640 px wide
//   frame->addAction("delete_sweep", "Delete all logs", "deleteAllButton");

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tw {

enum class BodyWidth {
  Content,  // one centred column at most 640 px wide, full height
  Full,     // the whole width of the window
};

class ScreenFrame : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTitleBarHeight = 64;

  explicit ScreenFrame(const QString& title = {}, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  QString title() const;
  void setCenteredTitle(bool centered);

  // An icon button at the right end of the title bar.
  QToolButton* addAction(const QString& iconName, const QString& toolTip, const QString& objectName);

  // Replaces the body (the frame takes ownership).
  void setBody(QWidget* body, BodyWidth width = BodyWidth::Content);
  QWidget* body() const { return body_; }

  QToolButton* backButton() const { return back_; }
  QLabel* titleLabel() const { return title_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void updateBackButton();

  QToolButton* back_;
  QLabel* title_;
  QWidget* leftSpacer_;
  QHBoxLayout* actions_;
  QVBoxLayout* bodyHost_;
  QWidget* body_ = nullptr;
  QWidget* bodyWrapper_ = nullptr;
  bool centered_ = false;
};

// An icon-only tool button drawn by the kit (round hover, no frame).
QToolButton* makeIconButton(const QString& iconName, const QString& toolTip, const QString& objectName,
                            QWidget* parent = nullptr, int iconSize = 24);

}  // namespace tw
