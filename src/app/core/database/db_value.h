#pragma once
// Values as SQLite stores them: NULL, INTEGER, REAL, TEXT and BLOB kept apart,
// so that a REAL 2.0 never reads as INTEGER 2 and a TEXT "2" never as a number.
// A row keeps its columns in the order the query gave them.

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tw {

struct DbNull {
  friend bool operator==(DbNull, DbNull) { return true; }
};

using DbValue = std::variant<DbNull, long long, double, QString, QByteArray>;

inline bool isNull(const DbValue& v) { return std::holds_alternative<DbNull>(v); }

// A typed text as stored: trimmed, and NULL when nothing is left.
inline DbValue trimmedTextOrNull(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() ? DbValue{DbNull{}} : DbValue{trimmed};
}

class DbRow {
 public:
  DbRow() = default;
  explicit DbRow(std::vector<std::pair<QString, DbValue>> columns) : columns_(std::move(columns)) {}

  void append(QString column, DbValue value) { columns_.emplace_back(std::move(column), std::move(value)); }

  const std::vector<std::pair<QString, DbValue>>& columns() const { return columns_; }
  bool has(const QString& column) const { return find(column) != nullptr; }
  // The value of a column; DbNull when the row has no such column.
  DbValue value(const QString& column) const {
    const DbValue* v = find(column);
    return v ? *v : DbValue{DbNull{}};
  }

  // Typed reads that never convert between kinds: none for NULL, a missing
  // column or a value of another kind. asDouble also accepts INTEGER (SQLite
  // stores whole REAL values of a REAL column as REAL, but an INTEGER written
  // into a REAL-affinity column stays a number).
  std::optional<long long> asInt(const QString& column) const {
    const DbValue* v = find(column);
    if (v && std::holds_alternative<long long>(*v)) return std::get<long long>(*v);
    return std::nullopt;
  }
  std::optional<double> asDouble(const QString& column) const {
    const DbValue* v = find(column);
    if (!v) return std::nullopt;
    if (std::holds_alternative<double>(*v)) return std::get<double>(*v);
    if (std::holds_alternative<long long>(*v)) return static_cast<double>(std::get<long long>(*v));
    return std::nullopt;
  }
  std::optional<QString> asText(const QString& column) const {
    const DbValue* v = find(column);
    if (v && std::holds_alternative<QString>(*v)) return std::get<QString>(*v);
    return std::nullopt;
  }
  std::optional<QByteArray> asBlob(const QString& column) const {
    const DbValue* v = find(column);
    if (v && std::holds_alternative<QByteArray>(*v)) return std::get<QByteArray>(*v);
    return std::nullopt;
  }

 private:
  const DbValue* find(const QString& column) const {
    for (const auto& [name, value] : columns_) {
      if (name == column) return &value;
    }
    return nullptr;
  }

  std::vector<std::pair<QString, DbValue>> columns_;
};

}  // namespace tw
