#include "core/database/row_reader.h"

#include "core/utils/time_stamps.h"

#include <string>

namespace tw {
namespace {

const char* kindName(const DbValue& value) {
  switch (value.index()) {
    case 0: return "null";
    case 1: return "an integer";
    case 2: return "a real";
    case 3: return "text";
    default: return "a blob";
  }
}

std::optional<TimePoint> parse(const QString& text) { return parseIsoTime(text.toStdString()); }

}  // namespace

TimePoint RowReader::parseOrFail(const char* column, const QString& text) const {
  if (auto time = parse(text)) return *time;
  throw RowFormatError(std::string(record_) + ": column \"" + column + "\" holds no ISO-8601 time: \"" +
                       text.toStdString() + "\"");
}

void RowReader::wrongKind(const char* column, const char* expected, const DbValue& found) const {
  throw RowTypeError(std::string(record_) + ": column \"" + column + "\" must be " + expected + ", found " +
                     kindName(found));
}

long long RowReader::requiredInt(const char* column) const {
  const DbValue value = row_.value(QString::fromLatin1(column));
  if (!std::holds_alternative<long long>(value)) wrongKind(column, "an integer", value);
  return std::get<long long>(value);
}

QString RowReader::requiredText(const char* column) const {
  const DbValue value = row_.value(QString::fromLatin1(column));
  if (!std::holds_alternative<QString>(value)) wrongKind(column, "text", value);
  return std::get<QString>(value);
}

TimePoint RowReader::requiredDateTime(const char* column) const { return parseOrFail(column, requiredText(column)); }

std::optional<long long> RowReader::integer(const char* column) const {
  const DbValue value = row_.value(QString::fromLatin1(column));
  if (isNull(value)) return std::nullopt;
  if (!std::holds_alternative<long long>(value)) wrongKind(column, "an integer or null", value);
  return std::get<long long>(value);
}

std::optional<QString> RowReader::text(const char* column) const {
  const DbValue value = row_.value(QString::fromLatin1(column));
  if (isNull(value)) return std::nullopt;
  if (!std::holds_alternative<QString>(value)) wrongKind(column, "text or null", value);
  return std::get<QString>(value);
}

std::optional<double> RowReader::real(const char* column) const {
  const DbValue value = row_.value(QString::fromLatin1(column));
  if (isNull(value)) return std::nullopt;
  if (std::holds_alternative<double>(value)) return std::get<double>(value);
  if (std::holds_alternative<long long>(value)) return static_cast<double>(std::get<long long>(value));
  wrongKind(column, "a number or null", value);
}

std::optional<TimePoint> RowReader::dateTime(const char* column) const {
  const DbValue value = row_.value(QString::fromLatin1(column));
  if (!std::holds_alternative<QString>(value)) return std::nullopt;
  return parseOrFail(column, std::get<QString>(value));
}

std::optional<TimePoint> RowReader::lenientDateTime(const char* column) const {
  const DbValue value = row_.value(QString::fromLatin1(column));
  if (!std::holds_alternative<QString>(value)) return std::nullopt;
  return parse(std::get<QString>(value));
}

}  // namespace tw
