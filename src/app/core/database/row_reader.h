#pragma once
// Strict typed reads of one database row for the records of every module. A value
// of the wrong kind is never converted: the read fails with RowTypeError; a
// date-time text that does not parse fails with RowFormatError. A column the
// row lacks reads like NULL.

#include "core/database/db_value.h"
#include "core/utils/clock.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace tw {

class RowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A required value is missing or a value has the wrong kind.
class RowTypeError : public RowError {
 public:
  using RowError::RowError;
};

// A date-time text is not ISO-8601.
class RowFormatError : public RowError {
 public:
  using RowError::RowError;
};

class RowReader {
 public:
  // record names the record being read, for the error texts ("DsSurvey").
  RowReader(const DbRow& row, const char* record) : row_(row), record_(record) {}

  long long requiredInt(const char* column) const;
  QString requiredText(const char* column) const;
  // Required text parsed as ISO-8601.
  TimePoint requiredDateTime(const char* column) const;

  std::optional<long long> integer(const char* column) const;  // integer or null
  std::optional<QString> text(const char* column) const;       // text or null
  std::optional<double> real(const char* column) const;        // real, integer (as real) or null
  // Text is parsed as ISO-8601 (a malformed text fails); any other value is none.
  std::optional<TimePoint> dateTime(const char* column) const;
  // Text parsed as ISO-8601; a malformed text or any other value is none.
  std::optional<TimePoint> lenientDateTime(const char* column) const;

 private:
  TimePoint parseOrFail(const char* column, const QString& text) const;
  [[noreturn]] void wrongKind(const char* column, const char* expected, const DbValue& found) const;

  const DbRow& row_;
  const char* record_;
};

}  // namespace tw
