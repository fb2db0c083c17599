#include "screen_fixture.h"

#include "screen_shots.h"
#include "shared/widgets/date_time_pickers.h"
#include "visibility_checks.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimeEdit>

namespace tw::test {

void checkCreateFormAtTheSmallestWindow(QWidget* shell, const char* scrollArea, const QString& shot,
                                        const QString& typed) {
  shell->resize(1000, 700);
  processEvents();
  auto* create = findIn<QPushButton>(shell, "createJobButton");
  ASSERT_TRUE(create);
  EXPECT_TRUE(wholeOnScreen(create, shell));
  EXPECT_FALSE(findIn<QScrollArea>(shell, scrollArea)->isAncestorOf(create)) << "pinned, not scrolled";
  saveScreenShots(shell, shot);
  QTest::mouseClick(create, Qt::LeftButton);
  processEvents();
  auto* error = findIn<QLabel>(shell, "nameErrorLabel");
  auto* name = findIn<QLineEdit>(shell, "nameLineEdit");
  EXPECT_TRUE(error->isVisible());
  QTest::keyClicks(name, typed);
  EXPECT_FALSE(error->isVisible()) << "gone once a name is typed";
  QTest::keyClick(name, Qt::Key_Escape);
}

void ScreenFixture::useRoutes(RouteTable table, const QString& initial) {
  shell.reset();
  shell = makeShell(std::move(table), initial);
}

std::optional<QString> ScreenFixture::noticeText() const {
  if (!shell) return std::nullopt;
  const auto& notice = shell->notices().currentNotice();
  return notice ? std::optional<QString>(notice->text) : std::nullopt;
}

bool ScreenFixture::expectConfirm(const ExpectedConfirm& expected, ConfirmAnswer answer) {
  auto* dialog = topDialog<ConfirmDialog>(nav());
  if (!dialog) {
    ADD_FAILURE() << "no confirmation dialog is open (expected \"" << expected.title.toStdString() << "\")";
    return false;
  }
  const auto labelText = [dialog](const char* name) {
    auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
  };
  EXPECT_EQ(labelText("titleLabel"), expected.title);
  EXPECT_EQ(labelText("messageLabel"), expected.message);
  EXPECT_EQ(dialog->confirmButton()->text(), expected.confirmLabel);
  EXPECT_EQ(dialog->cancelButton()->text(), expected.cancelLabel);
  EXPECT_EQ(dialog->confirmButton()->property("twStyle").toString(), expected.style);
  switch (answer) {
    case ConfirmAnswer::Confirm: QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton); break;
    case ConfirmAnswer::Cancel: QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton); break;
    case ConfirmAnswer::Dismiss: QTest::keyClick(dialog, Qt::Key_Escape); break;
  }
  QPointer<ConfirmDialog> asked(dialog);
  const bool closed = waitUntil([&] { return !asked || topDialog<ConfirmDialog>(nav()) != asked; });
  EXPECT_TRUE(closed) << "the dialog stays open";
  processEvents();
  return closed;
}

namespace {

// Waits until the dialog is gone from the top of the navigator.
bool waitClosed(Navigator& nav, QPointer<KitDialog> dialog) {
  const bool closed = waitUntil([&] { return !dialog || topDialog<KitDialog>(nav) != dialog; });
  EXPECT_TRUE(closed) << "the picker stays open";
  processEvents();
  return closed;
}

}  // namespace

bool ScreenFixture::answerDatePicker(QDate day) {
  auto* picker = topDialog<DatePickerDialog>(nav());
  if (!picker) {
    ADD_FAILURE() << "no date picker is open";
    return false;
  }
  QCalendarWidget* calendar = picker->calendar();
  if (day < calendar->minimumDate() || day > calendar->maximumDate()) {
    ADD_FAILURE() << day.toString(Qt::ISODate).toStdString() << " is outside the picker's range";
    return false;
  }
  calendar->setSelectedDate(day);
  QTest::mouseClick(picker->okButton(), Qt::LeftButton);
  return waitClosed(nav(), picker);
}

bool ScreenFixture::answerTimePicker(QTime time) {
  auto* picker = topDialog<TimePickerDialog>(nav());
  if (!picker) {
    ADD_FAILURE() << "no time picker is open";
    return false;
  }
  picker->timeEdit()->setTime(time);
  QTest::mouseClick(picker->okButton(), Qt::LeftButton);
  return waitClosed(nav(), picker);
}

bool ScreenFixture::dismissPicker() {
  KitDialog* picker = topDialog<DatePickerDialog>(nav());
  if (!picker) picker = topDialog<TimePickerDialog>(nav());
  if (!picker) {
    ADD_FAILURE() << "no picker is open";
    return false;
  }
  QTest::keyClick(picker, Qt::Key_Escape);
  return waitClosed(nav(), picker);
}

std::pair<QDate, QDate> ScreenFixture::datePickerRange() const {
  auto* picker = topDialog<DatePickerDialog>(nav());
  if (!picker) return {};
  return {picker->calendar()->minimumDate(), picker->calendar()->maximumDate()};
}

QDate ScreenFixture::datePickerDay() const {
  auto* picker = topDialog<DatePickerDialog>(nav());
  return picker ? picker->calendar()->selectedDate() : QDate();
}

}  // namespace tw::test
