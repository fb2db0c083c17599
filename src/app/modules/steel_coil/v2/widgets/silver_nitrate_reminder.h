#pragma once
// The reminder to run the silver nitrate test, due after every tenth coil
// saved in one stay on an entry screen.

#include <qcoro/qcorotask.h>
#include <QString>

class QWidget;

namespace tw::coil {

// The reminder's text for a count of saved coils.
QString silverNitrateReminderText(int count);

// Shows the reminder over context's window when count is a multiple of 10
// above 0 and completes once it is closed ("Dismiss", Esc or closing it);
// completes at once for any other count.
QCoro::Task<> maybeShowSilverNitrateReminder(const QWidget* context, int count);

}  // namespace tw::coil
