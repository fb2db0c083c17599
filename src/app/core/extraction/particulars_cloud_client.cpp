#include "core/extraction/particulars_cloud_client.h"

#include "core/auth/server_settings.h"

namespace tw {
namespace {

QCoro::Task<ParticularsCloudResult> runExtract(CloudExtractionClient client, QString photoPath) {
  const ExtractionResult result = co_await client.extract(std::move(photoPath));
  ParticularsCloudResult out;
  if (!result.extracted) {
    const bool ownSentence =
        result.kind == ExtractionFailureKind::signedOut || result.kind == ExtractionFailureKind::authExpired;
    out.message = ownSentence && result.userMessage ? *result.userMessage : ParticularsCloudClient::kConnectionMessage;
    co_return out;
  }
  out.extraction = validateParticulars(mapParticularsPayload(*result.extracted));
  co_return out;
}

}  // namespace

ParticularsCloudClient::ParticularsCloudClient() : ParticularsCloudClient(Options{}) {}

ParticularsCloudClient::ParticularsCloudClient(Options options) : options_(std::move(options)) {
  if (!options_.baseUrl) options_.baseUrl = &ServerSettings::extractionBaseUrl;
}

QCoro::Task<ParticularsCloudResult> ParticularsCloudClient::extract(QString photoPath) const {
  CloudExtractionClient::Config config;
  config.endpoint = options_.baseUrl() + QLatin1String(CloudExtractionClient::kParticularsPath);
  config.timeout = options_.timeout;
  config.maxDimension = kMaxDimension;
  config.tokenProvider = options_.tokenProvider;
  config.tokenRefresher = options_.tokenRefresher;
  return runExtract(CloudExtractionClient(std::move(config)), std::move(photoPath));
}

}  // namespace tw
