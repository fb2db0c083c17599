#include "shared/widgets/date_time_pickers.h"

#include "shell/theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tw {

namespace {

// "Cancel" and "OK" at the bottom right, as every kit dialog ends.
QHBoxLayout* answerRow(QWidget* dialog, QPushButton*& cancel, QPushButton*& ok) {
  const DialogButtonRow row =
      makeDialogButtonRow(dialog, QStringLiteral("OK"), QStringLiteral("okButton"), ButtonStyle::Text, true);
  row.layout->setSpacing(8);
  cancel = row.cancel;
  ok = row.action;
  return row.layout;
}

}  // namespace

QDate pickerStartDay(QDate initial, QDate first, QDate last) {
  if (!initial.isValid()) return first.isValid() ? first : QDate::currentDate();
  if (first.isValid() && initial < first) return first;
  if (last.isValid() && initial > last) return last;
  return initial;
}

DatePickerDialog::DatePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent) : KitDialog(parent) {
  setObjectName(QStringLiteral("datePickerDialog"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 20, 16, 12);
  layout->setSpacing(12);
  calendar_ = new QCalendarWidget(this);
  calendar_->setObjectName(QStringLiteral("calendar"));
  calendar_->setGridVisible(false);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  if (first.isValid()) calendar_->setMinimumDate(first);
  if (last.isValid()) calendar_->setMaximumDate(last);
  calendar_->setSelectedDate(pickerStartDay(initial, first, last));
  layout->addWidget(calendar_);
  layout->addLayout(answerRow(this, cancel_, ok_));
  setMinimumWidth(320);
  connect(cancel_, &QPushButton::clicked, this, [this]() { dismiss(); });
  connect(ok_, &QPushButton::clicked, this, [this]() { finishWith(calendar_->selectedDate()); });
  // A double click or Enter on a day picks it, as on any desktop calendar.
  connect(calendar_, &QCalendarWidget::activated, this, [this](QDate day) { finishWith(day); });
}

TimePickerDialog::TimePickerDialog(QTime initial, QWidget* parent) : KitDialog(parent) {
  setObjectName(QStringLiteral("timePickerDialog"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 12);
  layout->setSpacing(16);
  edit_ = new QTimeEdit(initial.isValid() ? initial : QTime(0, 0), this);
  edit_->setObjectName(QStringLiteral("timeEdit"));
  edit_->setDisplayFormat(QStringLiteral("HH:mm"));
  edit_->setWrapping(true);
  setTextStyle(edit_, TextStyle::Headline);
  layout->addWidget(edit_);
  layout->addLayout(answerRow(this, cancel_, ok_));
  setMinimumWidth(260);
  connect(cancel_, &QPushButton::clicked, this, [this]() { dismiss(); });
  connect(ok_, &QPushButton::clicked, this, [this]() { finishWith(edit_->time()); });
}

QCoro::Task<std::optional<QDate>> pickDate(const QWidget* context, QDate initial, QDate first, QDate last) {
  DialogBuilder builder = [initial, first, last](const RouteContext&) {
    return new DatePickerDialog(initial, first, last);
  };
  QCoro::Task<QVariant> shown = showDialog(context, std::move(builder));
  const QVariant answer = co_await std::move(shown);
  if (answer.typeId() != QMetaType::QDate || !answer.toDate().isValid()) co_return std::nullopt;
  co_return answer.toDate();
}

QCoro::Task<std::optional<QTime>> pickTime(const QWidget* context, QTime initial) {
  DialogBuilder builder = [initial](const RouteContext&) { return new TimePickerDialog(initial); };
  QCoro::Task<QVariant> shown = showDialog(context, std::move(builder));
  const QVariant answer = co_await std::move(shown);
  if (answer.typeId() != QMetaType::QTime || !answer.toTime().isValid()) co_return std::nullopt;
  co_return answer.toTime();
}

}  // namespace tw
