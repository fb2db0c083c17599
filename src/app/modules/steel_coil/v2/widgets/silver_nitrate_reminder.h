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
// the screen's own layout that never takes the keyboard, so the next scan's
// characters and its Enter go on into the barcode field while the reminder
// shows. It stays until "Dismiss" is clicked or the next reminder replaces
// it.
class SilverNitrateReminderPanel : public QFrame {
  Q_OBJECT
 public:
  explicit SilverNitrateReminderPanel(QWidget* parent = nullptr);

  // Shows the reminder for count when one is due (a multiple of 10 above 0);
  // true when it did.
  bool showFor(int count);

 Q_SIGNALS:
  void dismissed();

 private:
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
