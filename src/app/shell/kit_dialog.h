#pragma once
// The kit's modal surfaces, opened as routes through the navigator:
//  - KitDialog: a centred dialog (confirm dialogs, pickers, progress);
//  - BottomSheet: a dialog anchored to the bottom of the window, at most
//    640 px wide.
// Closing either without an answer (Esc, dismissing) ends the route without a
// result; finishWith(value) ends it with value. Enter in a field presses the
// dialog's default button (QPushButton::setDefault) when it has one, and
// nothing else; Enter on a focused button presses that button.
//
//   auto* sheet = new BottomSheet;
//   ... add widgets to sheet->body() ...
//   connect(save, &QPushButton::clicked, sheet, [=] { sheet->finishWith(text->text()); });
//   const QVariant saved = co_await showSheet(this, [=](const RouteContext&) { return sheet; });

#include "shell/route.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QPointer>
#include <QScrollArea>
#include <QVariant>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tw {

enum class ButtonStyle;

// A dialog's closing buttons at its bottom right: "Cancel" as a text button
// ("cancelButton"), then the dialog's action (actionName), the button Enter
// presses when isDefault. The caller adds the row to its layout and connects
// the buttons.
struct DialogButtonRow {
  QHBoxLayout* layout = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* action = nullptr;
};
DialogButtonRow makeDialogButtonRow(QWidget* dialog, const QString& actionText, const QString& actionName,
                                    ButtonStyle actionStyle, bool isDefault);

class KitDialog : public QDialog {
  Q_OBJECT
 public:
  explicit KitDialog(QWidget* parent = nullptr);

  // Ends the dialog's route with result. A dialog shown without a navigator
  // records the result in its "twResult" property and accepts.
  void finishWith(QVariant result);
  // Ends it without a result, as dismissing does.
  void dismiss() { finishWith(QVariant()); }

  // Whether Esc and closing the window dismiss the dialog (default true).
  void setDismissible(bool dismissible) { dismissible_ = dismissible; }
  bool isDismissible() const { return dismissible_; }

  void reject() override;
  // Hides the dialog with its result, as QDialog did before Qt 6.3: closing
  // it would destroy its window at once, and keys the window system already
  // sent that window would be lost instead of handed on (see
  // shell/route_keyboard.h). The window goes with the dialog.
  void done(int result) override;

  // Dims the dialog as the pages under it are dimmed, while another dialog
  // stands over it (the shell sets it).
  void setCovered(bool covered);
  bool isCovered() const;

 protected:
  void showEvent(QShowEvent* event) override;
  // Follows the host window: a dialog open while the window is resized or
  // moved is placed again.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Where the dialog goes on the screen: centred over the host window, as
  // wide as its content asks within its own limits and the window, as tall as
  // its content at that width (wrapped text included) and never taller than
  // the window.
  virtual void placeOnHost();
  // The host window's frame on the screen; the primary screen's free area
  // when there is no visible host.
  QRect hostArea() const;
  int cornerRadius() const { return radius_; }
  void setCornerRadius(int radius) { radius_ = radius; }

 private:
  bool dismissible_ = true;
  int radius_ = 20;
  QPointer<QWidget> followed_;
  QWidget* cover_ = nullptr;
};

// The text of a question or a summary in a dialog (its title, message,
// counts): as wide as its longest line would be on one line, within the
// dialog's limits, and as tall as its wrapped lines at the width the dialog
// gives, so the dialog grows to show it whole at any window size. Only a text
// taller than the window scrolls, above the buttons, which stay in view; a
// text that fits never shows a scroll bar (one would narrow the text and
// wrap it onto lines it has no room for).
class DialogTextArea final : public QScrollArea {
 public:
  explicit DialogTextArea(QWidget* content, QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class BottomSheet : public KitDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 640;
  explicit BottomSheet(QWidget* parent = nullptr);

  // Where the sheet's content goes (below the drag handle).
  QVBoxLayout* body() const { return body_; }

  // A steady height of this share of the window (in percent), whatever the
  // content, so a list that fills in or filters does not make the sheet jump.
  // 0 (the default): as tall as the content, at most the greatest height
  // below (or its maximum height); it fits itself again whenever the
  // content's size changes, such as a list that was loading when the sheet
  // opened.
  void setHeightShare(int percent) { heightShare_ = percent; }
  // The greatest height of a sheet as tall as its content, as a share of the
  // window (in percent, 90 unless set), kept as the window is resized.
  void setGreatestHeightShare(int percent) { greatestShare_ = percent; }

 protected:
  bool event(QEvent* event) override;
  void placeOnHost() override;

 private:
  QVBoxLayout* body_;
  int heightShare_ = 0;
  int greatestShare_ = 90;
};

// Opens a dialog or sheet route over context's window and completes with its
// result. Throws std::logic_error when context has no navigator.
QCoro::Task<QVariant> showDialog(const QWidget* context, DialogBuilder builder, QString routeName = {},
                                 QVariant arguments = {});
QCoro::Task<QVariant> showSheet(const QWidget* context, DialogBuilder builder, QString routeName = {},
                                QVariant arguments = {});

}  // namespace tw
