#pragma once
// The kit's date and time pickers: awaitable dialogs that give the chosen
// value, or none when the surveyor dismisses them (Esc, "Cancel").
//
//   const std::optional<QDate> day = co_await pickDate(this, current, QDate(2020, 1, 1), today.addDays(365));
//   if (!day) co_return;
//   const QTime time = (co_await pickTime(this, QTime(0, 0))).value_or(QTime(0, 0));
//
// Tests answer them through the screen fixture (answerDatePicker,
// answerTimePicker, dismissPicker) or ahead of time with
// Navigator::queueDialogAnswer(QDate / QTime / QVariant()).

#include "shell/kit_dialog.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QTime>
#include <optional>

class QCalendarWidget;
class QPushButton;
class QTimeEdit;

namespace tw {

class DatePickerDialog : public KitDialog {
  Q_OBJECT
 public:
  // Opens on initial, or on the nearest selectable day when it lies outside
  // first … last (or is not a valid date).
  DatePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent = nullptr);

  QCalendarWidget* calendar() const { return calendar_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  QCalendarWidget* calendar_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

class TimePickerDialog : public KitDialog {
  Q_OBJECT
 public:
  explicit TimePickerDialog(QTime initial, QWidget* parent = nullptr);

  QTimeEdit* timeEdit() const { return edit_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  QTimeEdit* edit_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

// The day a picker opens on: initial clamped to first … last; first when
// initial is not a valid date.
QDate pickerStartDay(QDate initial, QDate first, QDate last);

QCoro::Task<std::optional<QDate>> pickDate(const QWidget* context, QDate initial, QDate first, QDate last);
QCoro::Task<std::optional<QTime>> pickTime(const QWidget* context, QTime initial);

}  // namespace tw
