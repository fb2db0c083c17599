#pragma once
// What the label reader found on one coil label: the nine label fields, how
// complete they are, and on failure a sentence for the user and a detail for
// the log.

#include "modules/steel_coil/v2/models/coil.h"

#include <QSet>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tw::coil {

struct OcrResult {
  // The sentence of a failure that brought no message of its own.
  static inline const QString kDefaultMessage = QStringLiteral("OCR failed. Try rescanning or enter manually.");
  // The sentence of a reply whose label values are of the wrong kind.
  static inline const QString kUnexpectedDataMessage = QStringLiteral("OCR returned unexpected data. Try rescanning.");

  CaptureStatus status = CaptureStatus::failed;  // success, partial or failed
  std::optional<QString> coilId;                 // becomes the coil's barcode
  std::optional<double> netMassKg;
  std::optional<double> grossMassKg;
  std::optional<QString> productType;  // as read; the caller maps it to a ProductType
  std::optional<QString> manufacturer;
  std::optional<QString> specification;
  std::optional<QString> sizeMm;
  std::optional<QString> coatingCode;
  std::optional<QString> heatNumber;
  std::optional<QString> message;  // only when failed
  std::optional<QString> detail;   // only when failed
  // "netMassKg", "grossMassKg": masses read that no coil can have (negative
  // or above Coil::kMaxMassKg). They are kept for the surveyor to check and
  // are never stored unchecked.
  QSet<QString> flaggedFields;

  // A failed result without fields; an empty or missing message gives
  // kDefaultMessage.
  static OcrResult failure(const std::optional<QString>& message, const std::optional<QString>& detail);

  // The nine label keys of the server's "extracted" object: a missing key or
  // null gives none, the masses take any finite number as a real (flagged
  // when a coil cannot have it), the seven texts must be text (an empty text
  // counts as read) and are cleaned for a one-line field and cut to its
  // length (cleanOutsideText). All nine read gives success, fewer partial. A
  // value of another kind gives a failed result with kUnexpectedDataMessage
  // and nothing filled in.
  static OcrResult fromExtracted(const nlohmann::ordered_json& extracted);

  friend bool operator==(const OcrResult&, const OcrResult&) = default;
};

}  // namespace tw::coil
