#pragma once
// Reads a vessel's particulars from a photographed document through the
// extraction server's particulars endpoint, and answers either the checked
// extraction or one sentence for the user: "Sign in to use cloud OCR.",
// "Session expired. Sign in again to use cloud OCR.", or, for every other
// failure, the connection sentence kConnectionMessage.

#include "core/extraction/cloud_extraction_client.h"
#include "core/extraction/particulars_extraction.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tw {

// Exactly one of the two is set.
struct ParticularsCloudResult {
  std::optional<ParticularsExtraction> extraction;
  std::optional<QString> message;
};

class ParticularsCloudClient {
 public:
  static constexpr int kMaxDimension = 1600;
  static inline const QString kConnectionMessage =
      QStringLiteral("Extraction needs a connection — fields can be entered manually.");

  struct Options {
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    // The extraction server's base address; by default ServerSettings.
    std::function<QString()> baseUrl;
    // By default the account service's token and refresh.
    CloudExtractionClient::TokenProvider tokenProvider;
    CloudExtractionClient::TokenRefresher tokenRefresher;
  };

  ParticularsCloudClient();
  explicit ParticularsCloudClient(Options options);

  // Never throws for network or server failures.
  QCoro::Task<ParticularsCloudResult> extract(QString photoPath) const;

 private:
  Options options_;
};

}  // namespace tw
