#pragma once
// The one client of the extraction server: uploads one photo with the
// signed-in account's bearer token to an extraction endpoint and answers the
// fields the server read, or a typed failure. It never throws for a missing
// sign-in, a network failure, a time-out, a refusing server or an unusable
// reply; each of these is an ExtractionResult.
//
// The photo is re-encoded to a bounded JPEG ("ocr_upload_<µs>.jpg" in the
// private temporary root) and streamed from that file; the file is removed
// before extract returns, whatever happened. A photo that cannot be
// re-encoded is uploaded as it is. A 401 runs the token refresher once and, on
// success, sends once more with the new token.
//
// Requests go only to an https endpoint (http on loopback, for tests),
// redirects are not followed, the time-out bounds the whole exchange, and
// replies are read up to kMaxReplyBytes. Tokens never reach the log.

#include "core/extraction/extraction_result.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tw {

class CloudExtractionClient {
 public:
  static constexpr const char* kParticularsPath = "/particulars/extract";
  static constexpr const char* kLabelPath = "/ocr/extract";
  static constexpr qint64 kMaxReplyBytes = 4LL * 1024 * 1024;
  static constexpr int kUploadQuality = 75;

  // The current access token; none or empty when nobody is signed in.
  using TokenProvider = std::function<std::optional<QString>()>;
  // Refreshes the access token; true when a new one is held.
  using TokenRefresher = std::function<QCoro::Task<bool>()>;

  struct Config {
    QString endpoint;  // absolute address of the extraction endpoint
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    int maxDimension = 1600;  // longest side of the re-encoded upload
    // Both default to the account service (AuthService::instance()).
    TokenProvider tokenProvider;
    TokenRefresher tokenRefresher;
  };

  explicit CloudExtractionClient(Config config);

  // The configured extraction server's base address followed by path.
  static QString endpointFor(const char* path);

  const Config& config() const { return config_; }

  // Reads the image file only; the client may be destroyed once the call
  // has started.
  QCoro::Task<ExtractionResult> extract(QString imagePath) const;

 private:
  Config config_;
};

}  // namespace tw
