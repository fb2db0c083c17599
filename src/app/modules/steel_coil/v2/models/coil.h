#pragma once
// One coil of a steel coil job and one photo of a coil: rows of `coils` and
// `coil_photos`, read strictly and never changed; CoilRepository writes them.

#include "core/database/db_value.h"
#include "core/utils/coded_enum.h"
#include "modules/steel_coil/v2/models/job_enums.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tw::coil {

// How far a coil's identity data were captured.
class CaptureStatus : public CodedEnum<CaptureStatus> {
 public:
  enum Value : unsigned char { manual, pending, success, partial, failed, duplicate };
  static constexpr std::array<EnumCode<Value>, 6> kCodes{{{manual, "manual"},
                                                          {pending, "pending"},
                                                          {success, "success"},
                                                          {partial, "partial"},
                                                          {failed, "failed"},
                                                          {duplicate, "duplicate"}}};
  constexpr CaptureStatus(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Exact match; none, or any other text, gives manual.
  static CaptureStatus fromDb(const std::optional<QString>& text) { return lookup(text).value_or(manual); }

 private:
  Value value_;
};

// The silver nitrate test for salt water.
class SilverNitrateResult : public CodedEnum<SilverNitrateResult> {
 public:
  enum Value : unsigned char { notTested, negative, positive };
  static constexpr std::array<EnumCode<Value>, 3> kCodes{
      {{notTested, "not_tested"}, {negative, "negative"}, {positive, "positive"}}};
  constexpr SilverNitrateResult(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Exact match; none, or any other text, gives notTested.
  static SilverNitrateResult fromDb(const std::optional<QString>& text) { return lookup(text).value_or(notTested); }

 private:
  Value value_;
};

class CoilPhotoType : public CodedEnum<CoilPhotoType> {
 public:
  enum Value : unsigned char { label, damage, general };
  static constexpr std::array<EnumCode<Value>, 3> kCodes{{{label, "label"}, {damage, "damage"}, {general, "general"}}};
  constexpr CoilPhotoType(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Exact match; any other text throws std::invalid_argument
  // "Unknown CoilPhotoType: <text>".
  static CoilPhotoType fromDb(const QString& text) { return require(text, "CoilPhotoType"); }

 private:
  Value value_;
};

// One damage chosen for a coil: a catalogue issue id and, for issues that
// have them, a sub-option id.
struct SelectedIssue {
  QString id;
  std::optional<QString> sub;

  // {"id": ..., "sub": ... or null}, in that order.
  nlohmann::ordered_json toJson() const;
  // Requires "id" to be text and "sub" text, null or absent; anything else
  // throws RowTypeError (core/database/row_reader.h).
  static SelectedIssue fromJson(const nlohmann::ordered_json& json);

  friend bool operator==(const SelectedIssue&, const SelectedIssue&) = default;
};

struct Coil {
  // The heaviest coil a mass field holds: coils of more than 100 t do not
  // exist, so a larger reading is a misread.
  static constexpr double kMaxMassKg = 100'000.0;
  // A mass a coil can have: a finite number from 0 to kMaxMassKg.
  static bool isPlausibleMassKg(double massKg) { return massKg >= 0.0 && massKg <= kMaxMassKg; }

  long long id = 0;
  long long jobId = 0;
  long long sequenceNum = 0;
  std::optional<QString> barcode;
  std::optional<ProductType> productType;
  std::optional<QString> productTypeOther;
  std::optional<double> netMassKg;
  std::optional<double> grossMassKg;
  std::optional<QString> manufacturer;
  std::optional<QString> specification;
  std::optional<QString> sizeMm;
  std::optional<QString> coatingCode;
  std::optional<QString> heatNumber;
  QList<SelectedIssue> issues;
  SilverNitrateResult silverNitrateTest = SilverNitrateResult::notTested;
  CaptureStatus captureStatus = CaptureStatus::manual;
  std::optional<QString> notes;

  // id, job_id, sequence_num (integers), created_at and updated_at (ISO-8601
  // texts, checked but not kept) are required; every text column is text or
  // NULL and the masses numbers or NULL. issues is NULL, empty, or the JSON
  // array of issue objects that encodeIssues writes. A row that breaks a rule
  // throws RowTypeError or RowFormatError.
  static Coil fromRow(const DbRow& row);

  // The stored form of an issue list: compact JSON array text, none for an
  // empty list.
  static std::optional<QString> encodeIssues(const QList<SelectedIssue>& issues);
  // The reverse: NULL or empty text is no issues; anything but an array of
  // issue objects throws RowTypeError.
  static QList<SelectedIssue> decodeIssues(const std::optional<QString>& stored);

  friend bool operator==(const Coil&, const Coil&) = default;
};

struct CoilPhoto {
  long long id = 0;
  QString filepath;  // relative to the documents folder
  CoilPhotoType photoType = CoilPhotoType::general;
  std::optional<QString> caption;

  // id, coil_id (integers), filepath, photo_type and created_at (texts) are
  // required; coil_id and created_at are checked but not kept. An unknown
  // photo type throws std::invalid_argument, other faults RowTypeError or
  // RowFormatError.
  static CoilPhoto fromRow(const DbRow& row);

  friend bool operator==(const CoilPhoto&, const CoilPhoto&) = default;
};

// The photo viewer's pages for a list of coil photos: their paths and
// captions, in the list's order.
struct CoilPhotoPages {
  QStringList paths;
  QList<std::optional<QString>> captions;
};
CoilPhotoPages photoPagesOf(const QList<CoilPhoto>& photos);

}  // namespace tw::coil

// The issue selector hands its list back as a route result.
Q_DECLARE_METATYPE(tw::coil::SelectedIssue)
