#include "modules/steel_coil/v2/ocr/cloud_ocr_client.h"

#include "core/utils/log.h"

namespace tw::coil {
namespace {

const QString kTag = QStringLiteral("[OCR]");

QCoro::Task<OcrResult> runExtract(CloudExtractionClient client, QString imagePath) {
  const ExtractionResult extraction = co_await client.extract(std::move(imagePath));
  OcrResult result = CloudOcrClient::resultFrom(extraction);
  if (result.status == CaptureStatus::failed) {
    logLine(kTag, QStringLiteral("Label reading failed: ") + result.detail.value_or(QStringLiteral("no detail")));
  }
  co_return result;
}

}  // namespace

CloudOcrClient::CloudOcrClient() : CloudOcrClient(Options{}) {}

CloudOcrClient::CloudOcrClient(Options options) : options_(std::move(options)) {}

const CloudOcrClient& CloudOcrClient::instance() {
  static const CloudOcrClient client;
  return client;
}

OcrResult CloudOcrClient::resultFrom(const ExtractionResult& extraction) {
  if (!extraction.extracted) return OcrResult::failure(extraction.userMessage, extraction.debugDetail);
  return OcrResult::fromExtracted(*extraction.extracted);
}

QCoro::Task<OcrResult> CloudOcrClient::extract(QString imagePath) const {
  // Built per call, so a changed extraction server address takes effect at
  // the next label.
  CloudExtractionClient::Config config;
  config.endpoint = CloudExtractionClient::endpointFor(CloudExtractionClient::kLabelPath);
  config.timeout = options_.timeout;
  config.maxDimension = kMaxDimension;
  config.tokenProvider = options_.tokenProvider;
  config.tokenRefresher = options_.tokenRefresher;
  return runExtract(CloudExtractionClient(std::move(config)), std::move(imagePath));
}

}  // namespace tw::coil
