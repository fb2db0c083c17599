#pragma once
// The reminder to run the silver nitrate test, due after every tenth coil
// saved in one stay on an entry screen.

#include <qcoro/qcorotask.h>
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace tw::coil {

// The reminder on an entry screen that stays for the next coil: a panel in
// the screen's pinned bar, above its save buttons, that never takes the
// keyboard, so the next scan's characters and its Enter go on into the
// barcode field while the reminder shows, and that moves nothing on the form.
// It stays until "Dismiss" is clicked, Escape is pressed on the screen, or
// the next reminder replaces it.
class SilverNitrateReminderPanel : public QFrame {
  Q_OBJECT
 public:
  explicit SilverNitrateReminderPanel(QWidget* parent = nullptr);

  // Shows the reminder for count when one is due (a multiple of 10 above 0);
  // true when it did.
  bool showFor(int count);
  // Escape typed anywhere on screen while the reminder shows puts it away
  // and goes no further (it would leave the screen).
  void dismissOnEscapeIn(QWidget* screen);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 Q_SIGNALS:
  void dismissed();

 private:
  void dismiss();

  QLabel* message_;
  QPushButton* dismiss_;
};

// The reminder's text for a count of saved coils.
QString silverNitrateReminderText(int count);

// Shows the reminder over context's window when count is a multiple of 10
// above 0 and completes once it is closed ("Dismiss", Esc or closing it);
// completes at once for any other count.
QCoro::Task<> maybeShowSilverNitrateReminder(const QWidget* context, int count);

}  // namespace tw::coil
