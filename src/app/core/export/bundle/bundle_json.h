#pragma once
// Rows of job bundles as JSON and back. A row is an object with one member per
// column in column order: NULL as null, INTEGER as a number without fraction,
// REAL as a number that always shows a fraction or exponent, TEXT as a string.
// Reading keeps the members and rows in their order; a number without fraction
// or exponent is an integer, any other number a real.

#include "core/export/bundle/job_bundle_codec.h"
#include "core/utils/json.h"

#include <QString>

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace tw {

// A row as an ordered JSON object. A BLOB cannot travel and throws
// std::invalid_argument.
Json bundleRowToJson(const DbRow& row);
// Tables as an ordered object of arrays of rows.
Json bundleTablesToJson(const BundleTables& tables);

// The tables of a "job.json" member: an object whose members are arrays of
// row objects. Faults throw BundleFormatError with details built on place
// ("job.json.core is not an object", "job.json.core.jobs is not a list",
// "job.json.core.jobs holds a non-row").
BundleTables bundleTablesFromJson(const Json& value, const QString& place);
// The same, emptying value row by row as it goes, so the rows and their JSON
// are never held whole at once.
BundleTables bundleTablesFromJson(Json&& value, const QString& place);

// Bytes of text (strings and member names) a bundle's JSON entry may hold.
inline constexpr std::size_t kBundleJsonMaxTextBytes = 32U * 1024 * 1024;

// Bounds for the JSON entries of a bundle: nesting, values, text, integers
// that fit 64 bits; top-level members other than these are dropped while
// parsing. A job's rows in a sane bundle stay far below them.
JsonLimits bundleJsonLimits(std::initializer_list<std::string_view> topLevelMembers);

// A JSON value as text for error details: a string as it is, anything else in
// compact JSON; large or deeply nested lists and objects are abbreviated.
QString jsonValueText(const Json& value);
// A stored value as text for error details ("7", "3.0", "x", "null").
QString dbValueText(const DbValue& value);

}  // namespace tw
