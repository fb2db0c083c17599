#pragma once
// A steel coil job: one row of the shared `jobs` table whose cargo type is
// "coil". Read once from its row and never changed; JobRepository writes it.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "modules/steel_coil/v2/models/job_enums.h"
#include "shared/models/survey_type.h"

#include <QDate>
#include <QMetaType>
#include <QString>

#include <optional>

namespace tw::coil {

struct Job {
  long long id = 0;
  QString name;
  std::optional<QString> vessel;
  std::optional<QString> port;
  QDate date;
  JobMode mode = JobMode::barcode;
  JobStatus status = JobStatus::active;
  int holdCount = 1;
  bool offlineMode = false;
  SurveyType surveyType = SurveyType::discharging;
  std::optional<ProductType> defaultProductType;
  std::optional<QString> defaultProductTypeOther;
  TimePoint createdAt;
  TimePoint updatedAt;
  std::optional<TimePoint> completedAt;

  // id, name, date, cargo_type, mode, status, created_at and updated_at are
  // required. A missing or mistyped value throws RowTypeError, an unreadable
  // date or time stamp RowFormatError (core/database/row_reader.h), and an
  // unknown mode or status std::invalid_argument. NULL hold_count reads as 1,
  // offline_mode is on only when it is the integer 1, NULL survey_type reads
  // as discharging, and completed_at is read only when it is text.
  static Job fromRow(const DbRow& row);

  friend bool operator==(const Job&, const Job&) = default;
};

// "yyyy-MM-dd" of the date's calendar fields, the year padded to 4 digits.
QString storedDate(const QDate& date);

}  // namespace tw::coil

// Travels as the argument of the job routes.
Q_DECLARE_METATYPE(tw::coil::Job)
