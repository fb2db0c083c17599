#include "core/extraction/cloud_extraction_client.h"

#include "core/auth/auth_service.h"
#include "core/auth/server_request.h"
#include "core/auth/server_settings.h"
#include "core/images/reencode.h"
#include "core/utils/app_paths.h"
#include "core/utils/file_read.h"
#include "core/utils/log.h"
#include "core/utils/outside_text.h"

#include <qcoro/qcorofuture.h>
#include <QFile>
#include <QFileInfo>
#include <QHttpPart>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <stdexcept>

namespace tw {
namespace {

using Kind = ExtractionFailureKind;

const QString kTag = QStringLiteral("[OCR]");

// Photos larger than this are not re-encoded (they are uploaded as they are).
constexpr qint64 kMaxPhotoBytes = 128LL * 1024 * 1024;
constexpr int kShortenedLength = 200;

const QString kOtherFailure = QStringLiteral("OCR failed. Try rescanning or enter manually.");

// The body as shown in a detail: at most 200 characters, then "…".
QString shortened(const QString& body) {
  if (body.size() <= kShortenedLength) return body;
  return cutAtCharacterBoundary(body, kShortenedLength) + QChar(0x2026);
}

ExtractionResult statusFailure(int status, const std::optional<QString>& errorText, const QString& body) {
  Kind kind = Kind::other;
  QString message = kOtherFailure;
  switch (status) {
    case 400:
      kind = Kind::badRequest;
      message = QStringLiteral("OCR rejected the image. Try re-capturing.");
      break;
    case 401:
      kind = Kind::authExpired;
      message = QStringLiteral("Session expired. Sign in again to use cloud OCR.");
      break;
    case 500:
      kind = Kind::serverError;
      message = QStringLiteral("OCR service unavailable. Try again later.");
      break;
    case 502:
      kind = Kind::serverError;
      message = errorText ? QStringLiteral("OCR service error (%1). Try again in a moment.").arg(*errorText)
                          : QStringLiteral("OCR service error. Try again in a moment.");
      break;
    default: break;
  }
  const QString detail = errorText ? QStringLiteral("HTTP %1: %2").arg(status).arg(*errorText)
                                   : QStringLiteral("HTTP %1 (body: %2)").arg(status).arg(shortened(body));
  return ExtractionResult::failure(kind, message, detail);
}

// A connection that failed, by Qt's error code.
ExtractionResult networkFailure(QNetworkReply::NetworkError error, const QString& text) {
  switch (error) {
    case QNetworkReply::HostNotFoundError:
      return ExtractionResult::failure(Kind::network,
                                       QStringLiteral("No internet connection. Check network and try again."), text);
    case QNetworkReply::ConnectionRefusedError:
      return ExtractionResult::failure(Kind::network, QStringLiteral("OCR service unreachable. Try again in a moment."),
                                       text);
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TimeoutError:
      return ExtractionResult::failure(Kind::network, QStringLiteral("Network error. Check connection and retry."),
                                       text);
    default: return ExtractionResult::failure(Kind::other, kOtherFailure, text);
  }
}

struct LaterDeleter {
  void operator()(QObject* object) const {
    if (object) object->deleteLater();
  }
};

// An error raised while sending or reading the reply.
class ExchangeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The body as text. Invalid UTF-8 is an error, except where the body was cut
// at the size bound (possibly inside a character).
QString bodyText(const ServerReply& reply) {
  if (reply.truncated) return QString::fromUtf8(reply.body);
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(reply.body);
  if (decoder.hasError()) throw ExchangeError("FormatException: the response body is not valid UTF-8");
  return text;
}

std::optional<QString> textMember(const Json& object, const char* key) {
  if (auto value = jsonString(object, key)) return QString::fromStdString(*value);
  return std::nullopt;
}

ExtractionResult interpret(const ServerReply& reply) {
  const QString body = bodyText(reply);
  const std::string_view raw(reply.body.constData(), size_t(reply.body.size()));
  // A body cut at the bound is never read as JSON.
  if (reply.status != 200) {
    std::optional<QString> errorText;
    if (auto parsed = reply.truncated ? std::nullopt : tryParseJson(raw); parsed && parsed->is_object()) {
      errorText = textMember(*parsed, "error");
    }
    return statusFailure(reply.status, errorText, body);
  }
  if (reply.truncated) {
    throw ExchangeError(QStringLiteral("the response body is larger than %1 bytes and was cut there")
                            .arg(CloudExtractionClient::kMaxReplyBytes)
                            .toStdString());
  }
  Json parsed;
  try {
    parsed = Json::parse(raw.begin(), raw.end());
  } catch (const Json::exception& e) {
    throw ExchangeError(e.what());
  }
  if (!parsed.is_object()) {
    return ExtractionResult::failure(Kind::badResponse, QStringLiteral("OCR returned unexpected data. Try rescanning."),
                                     QStringLiteral("Response body was not a JSON object: ") + shortened(body));
  }
  if (jsonBool(parsed, "success") != true) {
    const std::optional<QString> error = textMember(parsed, "error");
    const QString message = error && !error->isEmpty() ? QStringLiteral("OCR failed: ") + *error : kOtherFailure;
    return ExtractionResult::failure(Kind::serverError, message, QStringLiteral("success=false, body=") + body);
  }
  const auto extracted = parsed.find("extracted");
  if (extracted == parsed.end() || !extracted->is_object()) {
    return ExtractionResult::failure(Kind::badResponse, QStringLiteral("OCR returned no data. Try rescanning."),
                                     QStringLiteral("Missing or malformed `extracted` field, body=") + body);
  }
  return ExtractionResult::success(std::move(*extracted));
}

// The re-encoded upload of one call; removes its file when the call ends,
// however it ends.
struct UploadFile {
  QString path;  // empty when none was written
  UploadFile() = default;
  UploadFile(const UploadFile&) = delete;
  UploadFile& operator=(const UploadFile&) = delete;
  ~UploadFile() { remove(); }
  void remove() {
    if (path.isEmpty()) return;
    QFile file(path);
    if (file.exists() && !file.remove()) {
      logLine(QStringLiteral("OCR temp cleanup failed for %1: %2").arg(path, file.errorString()));
    }
    path.clear();
  }
};

// Writes the bytes to a new "ocr_upload_<µs>.jpg" in the temporary root,
// flushed. The path goes into upload as soon as the file exists, so it is
// removed even when writing fails.
void writeUpload(const QByteArray& bytes, UploadFile& upload) {
  std::unique_ptr<QFile> file = AppPaths::createTempFile(QStringLiteral("ocr_upload_"), QStringLiteral(".jpg"));
  upload.path = file->fileName();
  if (file->write(bytes) != bytes.size() || !file->flush()) {
    throw std::runtime_error("could not write " + upload.path.toStdString() + ": " + file->errorString().toStdString());
  }
}

// The photo re-encoded as a bounded JPEG in the temporary root, off the
// user-interface thread; none when it cannot be (the photo then goes as it
// is). The path is stored in upload as soon as the file exists.
QCoro::Task<> compressForUpload(QString photoPath, int maxDimension, UploadFile& upload) {
  try {
    QFuture<FileRead> reading = QtConcurrent::run([photoPath]() { return readWholeFile(photoPath, kMaxPhotoBytes); });
    FileRead read = co_await reading;
    if (!read.error.isEmpty()) throw std::runtime_error(read.error.toStdString());
    std::optional<QByteArray> jpeg = co_await reencodeBounded(std::move(read.bytes), ReencodeFormat::jpeg, maxDimension,
                                                              CloudExtractionClient::kUploadQuality);
    if (!jpeg) co_return;
    writeUpload(*jpeg, upload);
  } catch (const std::exception& e) {
    // A file that was begun is not sent; the caller's photo goes instead.
    upload.remove();
    logLine(QStringLiteral("OCR compress failed: %1 — uploading original").arg(QString::fromUtf8(e.what())));
  }
}

// The multipart body with the file streamed from path; throws when the file
// cannot be opened.
std::unique_ptr<QHttpMultiPart> uploadBody(const QString& path) {
  auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
  auto* file = new QFile(path, multipart.get());
  if (!file->open(QIODevice::ReadOnly)) {
    throw ExchangeError(QStringLiteral("Could not open %1: %2").arg(path, file->errorString()).toStdString());
  }
  // Quotes and line breaks in a file name would break the header; they are
  // percent-encoded as browsers do.
  QByteArray name = QFileInfo(path).fileName().toUtf8();
  name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
  QHttpPart part;
  part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("image/jpeg"));
  part.setHeader(QNetworkRequest::ContentDispositionHeader,
                 QByteArrayLiteral("form-data; name=\"image\"; filename=\"") + name + '"');
  part.setBodyDevice(file);
  multipart->append(part);
  return multipart;
}

QCoro::Task<ServerReply> send(QNetworkAccessManager& network, const CloudExtractionClient::Config& config,
                              const QString& token, const QString& path) {
  ServerRequest request;
  request.base = config.endpoint;
  request.verb = "POST";
  request.multipart = uploadBody(path);
  request.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
  request.limit = config.timeout;
  request.maxBodyBytes = CloudExtractionClient::kMaxReplyBytes;
  co_return co_await sendServerRequest(network, std::move(request));
}

QCoro::Task<ExtractionResult> runExtract(CloudExtractionClient::Config config, QString imagePath) {
  const std::optional<QString> token = config.tokenProvider();
  if (!token || token->isEmpty()) {
    co_return ExtractionResult::failure(Kind::signedOut, QStringLiteral("Sign in to use cloud OCR."),
                                        QStringLiteral("No access token in memory — user signed out."));
  }
  UploadFile upload;
  co_await compressForUpload(imagePath, config.maxDimension, upload);
  const QString sendPath = upload.path.isEmpty() ? imagePath : upload.path;

  // Deleted later: the call may end inside a signal of one of its replies.
  std::unique_ptr<QNetworkAccessManager, LaterDeleter> owner(new QNetworkAccessManager);
  QNetworkAccessManager& network = *owner;
  try {
    ServerReply reply = co_await send(network, config, *token, sendPath);
    if (reply.answered && reply.status == 401) {
      const bool refreshed = co_await config.tokenRefresher();
      const std::optional<QString> fresh = config.tokenProvider();
      if (refreshed && fresh && !fresh->isEmpty()) reply = co_await send(network, config, *fresh, sendPath);
    }
    if (reply.failureKind == ServerReply::Failure::timedOut) {
      const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(config.timeout).count();
      logLine(kTag, QStringLiteral("Caught exception: TimeoutException — no whole reply within %1 ms")
                        .arg(config.timeout.count()));
      co_return ExtractionResult::failure(Kind::timeout,
                                          QStringLiteral("OCR request timed out. Check connection and retry."),
                                          QStringLiteral("TimeoutException after %1s").arg(seconds));
    }
    if (reply.failureKind == ServerReply::Failure::addressRefused) {
      // Nothing was sent: answered like a server that refused the connection.
      logLine(kTag, QStringLiteral("Caught exception: ") + reply.failure);
      co_return networkFailure(QNetworkReply::ConnectionRefusedError, reply.failure);
    }
    if (!reply.answered) {
      logLine(kTag, QStringLiteral("Caught exception: ") + reply.failure);
      co_return networkFailure(reply.networkError, reply.failure);
    }
    co_return interpret(reply);
  } catch (const std::exception& e) {
    const QString text = QString::fromUtf8(e.what());
    logLine(kTag, QStringLiteral("Caught exception: ") + text);
    co_return ExtractionResult::failure(Kind::other, kOtherFailure, text);
  }
}

}  // namespace

CloudExtractionClient::CloudExtractionClient(Config config) : config_(std::move(config)) {
  if (!config_.tokenProvider) config_.tokenProvider = []() { return AuthService::instance().token(); };
  if (!config_.tokenRefresher) config_.tokenRefresher = []() { return AuthService::instance().refreshAccessToken(); };
}

QString CloudExtractionClient::endpointFor(const char* path) {
  return ServerSettings::extractionBaseUrl() + QLatin1String(path);
}

QCoro::Task<ExtractionResult> CloudExtractionClient::extract(QString imagePath) const {
  return runExtract(config_, std::move(imagePath));
}

}  // namespace tw
