#pragma once
// Short notices at the bottom of the window: one line of text, at most one
// action ("Undo"), gone after 4 seconds unless told to stay longer (never
// sooner: a surveyor must have time to read it). A new notice replaces the one
// showing. While a dialog or sheet is open the notice shows above it.
//
// A notice never stands in the surveyor's way: it stands above the controls
// at the page's foot (a pinned action, a bottom bar), and a click on it goes
// to what lies beneath, except on its own action button.
//
//   showNotice(this, "Report deleted", NoticeAction{"Undo", [=] { restore(); }});
//
// Tests read currentNotice() and press the action with triggerAction().

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tw {

// A widget with this property set is one block the notice stands clear of,
// like a control (the panels pinned above a page's actions).
inline constexpr const char* kNoticeStandsClearProperty = "twNoticeStandsClear";

inline constexpr std::chrono::milliseconds kNoticeDuration{4000};

struct NoticeAction {
  QString label;
  std::function<void()> run;
};

struct Notice {
  QString text;
  std::optional<NoticeAction> action;
  std::chrono::milliseconds duration = kNoticeDuration;
};

class NoticeArea : public QWidget {
  Q_OBJECT
 public:
  // Overlays the bottom of host (the shell's root widget).
  explicit NoticeArea(QWidget* host);
  ~NoticeArea() override;

  // The notice area of the window that shows context (through its
  // navigator), or null when there is none.
  static NoticeArea* of(const QWidget* context);

  // Shows notice for its duration, at least kNoticeDuration.
  void showNotice(Notice notice);
  void hideCurrent();

  // The dialog or sheet open on top of the window, or null. While there is
  // one the area is a small window of its own, transient for the dialog (so
  // the window system keeps it on top and the dialog's modality leaves its
  // action pressable), at the bottom of the host's window or, over a sheet
  // there, just above the sheet; with null it is the host's child again.
  void setOverlayOwner(QWidget* owner);
  QWidget* overlayOwner() const { return owner_; }

  // Places the notice anew once the page under it has settled (the shell
  // calls it when a route was pushed or closed).
  void refit();

  // The notice's action button: the one part of a notice that takes the
  // pointer. It stands over the notice's right end.
  QPushButton* actionButton() const;
  // True for the area, its action button and what lies inside them.
  bool holds(const QWidget* widget) const;

  // The notice on screen, if any.
  const std::optional<Notice>& currentNotice() const { return current_; }
  // Every text shown since the area was made, oldest first.
  const QStringList& shownTexts() const { return shown_; }
  // As if the action button were clicked: runs the action and hides the
  // notice. False when no notice with an action is showing.
  bool triggerAction();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();
  void placeAction();
  void followOwner();
  // Lets pointer input through the notice, all of it or all but the action.
  void passPointer();
  // wanted (in the host), lifted above the unscrolled controls it covers.
  QRect clearOfControls(QRect wanted) const;

  QPointer<QWidget> host_;
  QPointer<QWidget> owner_;
  QLabel* text_;
  // Keeps the room of the action button, which is not the area's child while
  // the area is (a pointer-transparent child must have no pressable part).
  QWidget* actionSlot_;
  QPointer<QPushButton> action_;
  QTimer timer_;
  QTimer refit_;
  std::optional<Notice> current_;
  QStringList shown_;
};

// Shows a notice in context's window; does nothing when it has no notice area.
void showNotice(const QWidget* context, const QString& text, std::optional<NoticeAction> action = std::nullopt,
                std::chrono::milliseconds duration = kNoticeDuration);
// Hides the notice of context's window, if any.
void hideNotice(const QWidget* context);

}  // namespace tw
