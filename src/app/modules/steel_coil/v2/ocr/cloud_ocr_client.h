#pragma once
// Reads one coil label photo through the extraction server's label endpoint
// ("/ocr/extract" under the configured extraction server) and answers the
// label fields as an OcrResult. It never throws for a missing sign-in, the
// network, the server or the reply's shape: each comes back as a failed
// result carrying the extraction client's message and detail.
//
// It keeps no state between calls and does not look at a job's offline
// switch; callers decide whether to read labels at all.

#include "core/extraction/cloud_extraction_client.h"
#include "modules/steel_coil/v2/ocr/ocr_result.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <chrono>

namespace tw::coil {

class CloudOcrClient {
 public:
  static constexpr std::chrono::milliseconds kTimeout{std::chrono::seconds(30)};
  static constexpr int kMaxDimension = 1280;  // longest side of the uploaded photo

  struct Options {
    std::chrono::milliseconds timeout = kTimeout;
    // Both default to the account service's held token and its refresh.
    CloudExtractionClient::TokenProvider tokenProvider;
    CloudExtractionClient::TokenRefresher tokenRefresher;
  };

  CloudOcrClient();
  explicit CloudOcrClient(Options options);

  // The instance every caller uses: 30 s, the account service's token.
  static const CloudOcrClient& instance();

  const Options& options() const { return options_; }

  // Reads only the photo file; the client may go once the call has started.
  QCoro::Task<OcrResult> extract(QString imagePath) const;

  // The label fields of a successful extraction, or a failed result with its
  // message (the default sentence when it has none) and detail.
  static OcrResult resultFrom(const ExtractionResult& extraction);

 private:
  Options options_;
};

}  // namespace tw::coil
