#pragma once
// What every module's bundle codec does with its rows on import: reads a
// reference column as an integer, renumbers it through the import's IdMap,
// finds its tables by name and reads the inserted rows back with the module's
// record readers. A module names itself once ("ds", "stow"), and its failures
// say so.

#include "core/export/bundle/job_bundle_codec.h"

#include <functional>

namespace tw {

class BundleRowImport {
 public:
  explicit BundleRowImport(const char* module) : module_(module) {}

  // The column's integer value; a value of any other kind throws the
  // std::logic_error "<module> bundle row: <column> \"<value>\" is not an
  // integer", which ends the import.
  long long integer(const DbRow& row, const QString& column) const;
  // The row with the reference column renumbered through table's mapping.
  DbRow remapped(const DbRow& row, const QString& column, const IdMap& ids, const QString& table) const;
  // A reference that may be null: an integer is renumbered, null stays null.
  // Anything else is refused, since SQLite would store a whole real such as
  // 5.0 as the integer 5, a local row the bundle never named.
  DbValue mappedOrNull(const DbRow& row, const QString& column, const IdMap& ids, const QString& table) const;

  // The new id of table's old id; the std::logic_error "IdMap: no mapping for
  // <table> id <old id>" when the import recorded none.
  static long long mapped(const IdMap& ids, const QString& table, long long oldId);
  // The bundle's rows of table; none when it has no such table.
  static const BundleRows& rowsOf(const BundleTables& tables, const QString& table);
  // Runs one record reader over an imported row; its refusal becomes the
  // import's BundleFormatError "<table> row: <reader's message>".
  static void readStrictly(const QString& table, const std::function<void()>& read);

 private:
  const char* module_;
};

}  // namespace tw
