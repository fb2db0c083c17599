#include "core/extraction/extraction_result.h"

namespace tw {

ExtractionResult ExtractionResult::success(Json extracted) {
  ExtractionResult result;
  result.extracted = std::move(extracted);
  return result;
}

ExtractionResult ExtractionResult::failure(ExtractionFailureKind kind, QString userMessage, QString debugDetail) {
  ExtractionResult result;
  result.kind = kind;
  result.userMessage = std::move(userMessage);
  result.debugDetail = std::move(debugDetail);
  return result;
}

}  // namespace tw
