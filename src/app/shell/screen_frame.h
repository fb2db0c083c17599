#pragma once
// The frame of a page: a title bar (back button when there is a route below,
// the title, action buttons at the right) over the body.
//
//   ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Settings"));
//   QVBoxLayout* column = frame->setScrollingBody(QStringLiteral("settings"), {16, 0, 16, 24}, 8);
//   column->addWidget(...);                      // centred, at most 640 px wide, scrolling
//   frame->addAction("delete_sweep", "Delete all logs", "deleteAllButton");
//   frame->pinAction(createButton);              // below the body, always in reach

#include <QMargins>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tw {

enum class BodyWidth {
  Content,  // one centred column at most 640 px wide, full height
  Full,     // the whole width of the window
};

// A vertical scroll area without frame or horizontal scroll bar over a column
// widget with a vertical layout.
struct ScrollColumn {
  QScrollArea* scroll;
  QWidget* column;
  QVBoxLayout* layout;
};

// Object names: name + "ScrollArea" and, unless columnName is given, name +
// "ColumnWidget".
ScrollColumn makeScrollColumn(const QString& name, QMargins margins, int spacing, const QString& columnName = {});

// A column widget (objectName) with a vertical layout of those margins and
// spacing, for a scroll area whose content is drawn anew.
QWidget* makeColumn(const QString& objectName, QMargins margins, int spacing);

class ScreenFrame : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTitleBarHeight = 64;

  explicit ScreenFrame(const QString& title = {}, QWidget* parent = nullptr);

  // Makes a frame the whole of screen (no margins around it) and returns it.
  static ScreenFrame* fill(QWidget* screen, const QString& title = {});

  // Sets a scrolling column as the body (makeScrollColumn) and returns the
  // column's layout.
  QVBoxLayout* setScrollingBody(const QString& name, QMargins margins, int spacing, const QString& columnName = {});

  // The title, cut with "…" where the bar is too narrow for it (a job's
  // name of any length never widens the page); a rich-text title (set
  // titleLabel()'s format first) is shown as given.
  void setTitle(const QString& title);
  QString title() const;
  void setCenteredTitle(bool centered);
  // A line in small type under the title (a job's vessel and port), cut
  // with "…" the same way; an empty text takes the line away. Title and
  // subtitle take the width the bar has up to its actions.
  void setSubtitle(const QString& subtitle);
  QString subtitle() const { return fullSubtitle_; }

  // An icon button at the right end of the title bar.
  QToolButton* addAction(const QString& iconName, const QString& toolTip, const QString& objectName);
  // Any other control at the right end of the title bar (the frame takes it).
  void addActionWidget(QWidget* widget);

  // Replaces the body (the frame takes ownership).
  void setBody(QWidget* body, BodyWidth width = BodyWidth::Content);
  QWidget* body() const { return body_; }

  // Puts a form's primary action in a bar under the body, centred and as wide
  // as the content column, so it is in reach without scrolling at any window
  // height. Actions pinned side by side share the bar's width. The frame
  // takes action; the bar ("pinnedActionBarWidget") is made on first use.
  void pinAction(QWidget* action, int stretch = 1);
  // Puts a panel that comes and goes (a reminder the form shows while the
  // surveyor works on) in that bar, above the actions: showing it moves
  // nothing on the form above (the body gives up room at its foot, where the
  // scrolled form stays put), and a notice stands above it.
  void pinAbove(QWidget* panel);
  QWidget* actionBar() const { return actionBar_; }

  QToolButton* backButton() const { return back_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateBackButton();
  void showTitle();
  void followScrollBars();
  void alignActionBar();
  void makeActionBar();

  QToolButton* back_;
  QLabel* title_;
  QLabel* subtitle_;
  QString fullTitle_;
  QString fullSubtitle_;
  QWidget* leftSpacer_;
  QHBoxLayout* actions_;
  QVBoxLayout* bodyHost_;
  QWidget* body_ = nullptr;
  QWidget* bodyWrapper_ = nullptr;
  QWidget* actionBar_ = nullptr;
  QHBoxLayout* pinned_ = nullptr;
  QVBoxLayout* pinnedAbove_ = nullptr;
  bool centered_ = false;
};

// An icon-only tool button drawn by the kit (round hover, no frame).
QToolButton* makeIconButton(const QString& iconName, const QString& toolTip, const QString& objectName,
                            QWidget* parent = nullptr, int iconSize = 24);

}  // namespace tw
