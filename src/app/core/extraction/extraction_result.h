#pragma once
// The outcome of one upload to the extraction server: the fields it read, or
// a typed failure with a sentence for the user and a detail for the log.

#include "core/utils/json.h"

#include <QString>

#include <optional>

namespace tw {

enum class ExtractionFailureKind {
  signedOut,    // no access token is held
  authExpired,  // 401, also after the one refresh
  badRequest,   // 400
  serverError,  // 500 or 502, or the reply said it failed
  badResponse,  // a 200 reply that is not the expected JSON
  timeout,      // no whole reply within the time-out
  network,      // no address, refused, reset, unreachable
  other,        // any other status or error
};

struct ExtractionResult {
  std::optional<Json> extracted;  // the reply's "extracted" object on success
  std::optional<QString> userMessage;
  std::optional<QString> debugDetail;
  std::optional<ExtractionFailureKind> kind;

  static ExtractionResult success(Json extracted);
  static ExtractionResult failure(ExtractionFailureKind kind, QString userMessage, QString debugDetail);

  bool succeeded() const { return extracted.has_value(); }
};

}  // namespace tw
