#pragma once
// Short notices at the bottom of the window: one line of text, at most one
// action ("Undo"), gone after 4 seconds unless told otherwise. A new notice
// replaces the one showing.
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

  // The notice area of the window that shows context (through its
  // navigator), or null when there is none.
  static NoticeArea* of(const QWidget* context);

  void showNotice(Notice notice);
  void hideCurrent();

  // The notice on screen, if any.
  const std::optional<Notice>& currentNotice() const { return current_; }
  // Every text shown since the area was made, oldest first.
  const QStringList& shownTexts() const { return shown_; }
  // As if the action button were clicked: runs the action and hides the
  // notice. False when no notice with an action is showing.
  bool triggerAction();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();

  QPointer<QWidget> host_;
  QLabel* text_;
  QPushButton* action_;
  QTimer timer_;
  std::optional<Notice> current_;
  QStringList shown_;
};

// Shows a notice in context's window; does nothing when it has no notice area.
void showNotice(const QWidget* context, const QString& text, std::optional<NoticeAction> action = std::nullopt,
                std::chrono::milliseconds duration = kNoticeDuration);
// Hides the notice of context's window, if any.
void hideNotice(const QWidget* context);

}  // namespace tw
