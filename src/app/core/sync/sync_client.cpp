#include "core/sync/sync_client.h"

#include "core/auth/auth_service.h"
#include "core/auth/server_settings.h"
#include "core/network/network_reply.h"
#include "core/sync/sync_errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <coroutine>
#include <stdexcept>

namespace tw {
namespace {

using std::chrono::milliseconds;

constexpr const char* kJobsPath = "/v1/jobs";
constexpr const char* kMePath = "/v1/me";
// Bytes Qt holds for a reply before it stops reading the socket; bounds the
// memory of a download whatever the body's size.
constexpr qint64 kReadBufferBytes = 256 * 1024;
constexpr qint64 kCopyChunkBytes = 64 * 1024;

// Suspends until the reply has news (its headers, body bytes or its end) or
// the time runs out. Resumes through the event loop, never inside Qt's signal.
// When the awaiting coroutine is destroyed first, nothing resumes it.
class ReplyNews {
 public:
  ReplyNews(QNetworkReply* reply, milliseconds limit) : reply_(reply), limit_(limit) {}
  ~ReplyNews() {
    if (!state_) return;
    state_->cancelled = true;
    stop(*state_);
  }

  bool await_ready() const noexcept { return false; }

  void await_suspend(std::coroutine_handle<> handle) {
    state_ = std::make_shared<State>();
    auto state = state_;
    auto wake = [state, handle](bool timedOut) {
      if (state->woken) return;
      state->timedOut = timedOut;
      stop(*state);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [state, handle]() {
            if (!state->cancelled) handle.resume();
          },
          Qt::QueuedConnection);
    };
    auto news = [wake]() { wake(false); };
    state->connections.push_back(QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, news));
    state->connections.push_back(QObject::connect(reply_, &QIODevice::readyRead, reply_, news));
    state->connections.push_back(QObject::connect(reply_, &QNetworkReply::finished, reply_, news));
    state->timer = new QTimer();
    state->timer->setSingleShot(true);
    state->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(state->timer, &QTimer::timeout, state->timer, [wake]() { wake(true); });
    state->timer->start(std::max<milliseconds>(limit_, milliseconds(0)));
  }

  // False when the time ran out.
  bool await_resume() const { return !state_->timedOut; }

 private:
  struct State {
    bool woken = false;
    bool timedOut = false;
    bool cancelled = false;
    QList<QMetaObject::Connection> connections;
    QTimer* timer = nullptr;
  };

  static void stop(State& state) {
    if (state.woken) return;
    state.woken = true;
    for (const auto& connection : state.connections) QObject::disconnect(connection);
    if (state.timer) {
      state.timer->stop();
      state.timer->deleteLater();
      state.timer = nullptr;
    }
  }

  QNetworkReply* reply_;
  milliseconds limit_;
  std::shared_ptr<State> state_;
};

milliseconds remaining(const QDeadlineTimer& deadline) { return milliseconds(deadline.remainingTime()); }

bool hasStatus(QNetworkReply* reply) { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); }

std::optional<Json> parseObject(const QByteArray& body) {
  // Read as UTF-8 text: invalid sequences become U+FFFD rather than failing.
  std::optional<Json> json = tryParseJson(QString::fromUtf8(body).toStdString());
  if (!json || !json->is_object()) return std::nullopt;
  return json;
}

// A decimal integer with an optional minus sign, nothing else.
std::optional<long long> parseDecimal(const QByteArray& text) {
  if (text.isEmpty()) return std::nullopt;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!(c >= '0' && c <= '9') && !(i == 0 && c == '-' && text.size() > 1)) return std::nullopt;
  }
  bool ok = false;
  const long long value = text.toLongLong(&ok, 10);
  return ok ? std::optional<long long>(value) : std::nullopt;
}

bool validEscapes(const QByteArray& text) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 >= text.size() || !hex(text[i + 1]) || !hex(text[i + 2])) return false;
    i += 2;
  }
  return true;
}

void deleteQuietly(const QString& path) {
  if (QFileInfo::exists(path)) QFile::remove(path);
}

// An upload body that goes out at most once. Qt's HTTP layer sends a request
// again by itself when the connection closes before the answer begins, after
// rewinding its body; a server may already have stored that PUT, so the body
// refuses to rewind once any of it was read and Qt reports the attempt as
// failed instead (a sequential device is never buffered or seeked by Qt when
// the request says so and carries its length).
class OnePassBody : public QIODevice {
 public:
  explicit OnePassBody(std::unique_ptr<QFile> file) : file_(std::move(file)) { open(QIODevice::ReadOnly); }

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return file_->bytesAvailable() + QIODevice::bytesAvailable(); }
  bool atEnd() const override { return file_->atEnd() && QIODevice::bytesAvailable() == 0; }
  // Before the first read nothing has gone out, so starting over is harmless.
  bool reset() override { return !started_; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    started_ = true;
    if (file_->atEnd()) return -1;
    return file_->read(data, maxSize);
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::unique_ptr<QFile> file_;
  bool started_ = false;
};

}  // namespace

struct SyncClient::Request {
  QByteArray method;
  QString path;
  QList<std::pair<QByteArray, QByteArray>> headers;
  // For an upload: opens the body afresh for each attempt and tells its size.
  std::function<std::unique_ptr<QIODevice>(qint64& size)> openBody;
};

struct SyncClient::Reply {
  ReplyPtr reply;
  int status = 0;
};

RemoteJob RemoteJob::fromJson(const Json& object) {
  RemoteJob job;
  const std::optional<QString> uuid = syncOptionalText(object, "job_uuid");
  if (!uuid) throw SyncReplyFormatError(QStringLiteral("\"job_uuid\" is missing"));
  job.job_uuid = *uuid;
  job.version = syncRequiredInt(object, "version");
  job.vessel = syncOptionalText(object, "vessel");
  job.port = syncOptionalText(object, "port");
  job.job_date = syncOptionalText(object, "job_date");
  job.device_label = syncOptionalText(object, "device_label");
  job.deleted_at = syncOptionalText(object, "deleted_at");
  syncOptionalText(object, "hash");
  syncOptionalText(object, "updated_at");
  return job;
}

SyncClient::SyncClient(Options options) : options_(std::move(options)) {
  if (!options_.baseUrl) options_.baseUrl = ServerSettings::syncBaseUrl();
  if (!options_.network) {
    ownNetwork_ = std::make_unique<QNetworkAccessManager>();
    options_.network = ownNetwork_.get();
  }
  if (!options_.tokenProvider) options_.tokenProvider = []() { return AuthService::instance().token(); };
  if (!options_.refresher) options_.refresher = []() { return AuthService::instance().refreshAccessToken(); };
}

SyncClient::SyncClient() : SyncClient(Options{}) {}

SyncClient::~SyncClient() = default;

QString SyncClient::jobPath(const QString& jobUuid) {
  return QLatin1String(kJobsPath) + QLatin1Char('/') + QString::fromLatin1(encodeComponent(jobUuid));
}

QByteArray SyncClient::encodeComponent(const QString& text) { return QUrl::toPercentEncoding(text, "!*'()"); }

std::optional<QString> SyncClient::decodeLabel(const QByteArray& header) {
  if (header.isEmpty()) return std::nullopt;
  if (!validEscapes(header)) return QString::fromLatin1(header);
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder(QByteArray::fromPercentEncoding(header));
  if (decoder.hasError()) return QString::fromLatin1(header);
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QCoro::Task<SyncClient::Reply> SyncClient::attempt(const Request& request, const QString& token, milliseconds timeout) {
  const QString method = QString::fromLatin1(request.method);
  const std::optional<QString> base = ServerSettings::checkedBase(*options_.baseUrl);
  if (!base) throw SyncOffline(method + QLatin1Char(' ') + request.path + QStringLiteral(": server address refused"));

  QNetworkRequest http = noRedirectRequest(QUrl(*base + request.path, QUrl::StrictMode));
  http.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  for (const auto& [name, value] : request.headers) http.setRawHeader(name, value);

  QNetworkAccessManager& network = *options_.network;
  QNetworkReply* started = nullptr;
  if (request.openBody) {
    qint64 size = 0;
    std::unique_ptr<QIODevice> body = request.openBody(size);
    http.setHeader(QNetworkRequest::ContentLengthHeader, size);
    // Streamed from the device as it is read, never copied into memory first.
    http.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    started = network.sendCustomRequest(http, request.method, body.get());
    body.release()->setParent(started);  // lives as long as the reply reads it
  } else if (request.method == "GET") {
    started = network.get(http);
  } else if (request.method == "DELETE") {
    started = network.deleteResource(http);
  } else {
    started = network.sendCustomRequest(http, request.method);
  }
  Reply reply{ReplyPtr(started), 0};
  reply.reply->setReadBufferSize(kReadBufferBytes);

  const QDeadlineTimer deadline(timeout, Qt::PreciseTimer);
  while (!reply.reply->isFinished() && !hasStatus(reply.reply.get())) {
    ReplyNews news(reply.reply.get(), remaining(deadline));
    if (!co_await news) {
      reply.reply->abort();
      throw SyncOffline(method + QLatin1Char(' ') + request.path + QStringLiteral(" timed out"));
    }
  }
  if (!hasStatus(reply.reply.get())) {
    throw SyncOffline(method + QLatin1Char(' ') + request.path + QStringLiteral(": ") +
                      networkErrorName(reply.reply->error()));
  }
  reply.status = reply.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  co_return reply;
}

QCoro::Task<SyncClient::Reply> SyncClient::send(Request request, milliseconds timeout) {
  std::optional<QString> token = options_.tokenProvider();
  if (!token || token->isEmpty()) throw SyncUnauthorized(QStringLiteral("not signed in"));
  Reply first = co_await attempt(request, *token, timeout);
  if (first.status != 401) co_return first;
  drain(first);

  const bool refreshed = co_await options_.refresher();
  token = options_.tokenProvider();
  if (!refreshed || !token || token->isEmpty()) throw SyncUnauthorized(QStringLiteral("session expired"));
  Reply second = co_await attempt(request, *token, timeout);
  if (second.status != 401) co_return second;
  drain(second);
  throw SyncUnauthorized(QStringLiteral("refused after refresh"));
}

void SyncClient::drain(Reply& reply) {
  // The refused answer's body is not needed: the reply is dropped, and with
  // it whatever of the body is still on its way.
  if (!reply.reply->isFinished()) reply.reply->abort();
  reply.reply.reset();
}

QCoro::Task<QByteArray> SyncClient::body(Reply& reply) {
  QNetworkReply* network = reply.reply.get();
  auto tooLarge = [&]() {
    network->abort();
    return SyncServerError(reply.status, std::nullopt, QStringLiteral("reply too large"));
  };
  bool lengthKnown = false;
  const qlonglong announced = network->header(QNetworkRequest::ContentLengthHeader).toLongLong(&lengthKnown);
  if (lengthKnown && announced > kMaxReplyBytes) throw tooLarge();

  QByteArray text;
  const QDeadlineTimer deadline(options_.timeout, Qt::PreciseTimer);
  while (true) {
    text += network->readAll();
    if (text.size() > kMaxReplyBytes) throw tooLarge();
    if (network->isFinished()) {
      text += network->readAll();
      if (text.size() > kMaxReplyBytes) throw tooLarge();
      if (isTransportError(network->error())) {
        throw SyncOffline(QStringLiteral("reading the reply failed: ") + networkErrorName(network->error()));
      }
      co_return text;
    }
    ReplyNews news(network, remaining(deadline));
    if (!co_await news) {
      network->abort();
      throw SyncOffline(QStringLiteral("reading the reply timed out"));
    }
  }
}

void SyncClient::throwFor(int status, const QByteArray& body) {
  const std::optional<Json> json = parseObject(body);
  std::optional<QString> error;
  std::optional<QString> detail;
  if (json) {
    error = syncOptionalText(*json, "error");
    detail = syncOptionalText(*json, "detail");
  }
  switch (status) {
    case 401: throw SyncUnauthorized(QStringLiteral("refused after refresh"));
    case 404: throw SyncNotFound(QStringLiteral("not found"));
    case 409:
      if (error == QStringLiteral("not_deleted")) throw SyncNotDeleted(QStringLiteral("job is not deleted"));
      if (json) throw SyncConflict::fromJson(*json);
      throw SyncConflict(0, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    case 413: throw SyncTooLarge(QStringLiteral("bundle too large"));
    case 422: throw SyncBadBundle(detail.value_or(QStringLiteral("bad bundle")));
    default: throw SyncServerError(status, error, detail.value_or(QStringLiteral("HTTP %1").arg(status)));
  }
}

QCoro::Task<std::vector<RemoteJob>> SyncClient::listJobs() {
  Request request{"GET", QLatin1String(kJobsPath), {}, {}};
  Reply reply = co_await send(std::move(request), options_.timeout);
  const QByteArray text = co_await body(reply);
  if (reply.status != 200) throwFor(reply.status, text);
  const std::optional<Json> json = parseObject(text);
  const Json* jobs = nullptr;
  if (json) {
    const auto it = json->find("jobs");
    if (it != json->end() && it->is_array()) jobs = &*it;
  }
  if (!jobs) throw SyncServerError(reply.status, std::nullopt, QStringLiteral("listing has no jobs array"));
  std::vector<RemoteJob> result;
  for (const Json& element : *jobs) {
    if (element.is_object()) result.push_back(RemoteJob::fromJson(element));
  }
  co_return result;
}

QCoro::Task<PushResult> SyncClient::putJob(QString jobUuid, QString path, QString contentHash, QString deviceLabel,
                                           long long expectedVersion) {
  Request request{"PUT", jobPath(jobUuid), {}, {}};
  request.headers.emplaceBack("Content-Type", "application/zip");
  request.headers.emplaceBack("X-Expected-Version", QByteArray::number(expectedVersion));
  request.headers.emplaceBack("X-Content-Hash", contentHash.toUtf8());
  if (!deviceLabel.isEmpty()) request.headers.emplaceBack("X-Device-Label", encodeComponent(deviceLabel));
  request.openBody = [path](qint64& size) -> std::unique_ptr<QIODevice> {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
      throw std::runtime_error("cannot read the bundle " + path.toStdString() + ": " +
                               file->errorString().toStdString());
    }
    size = file->size();
    return std::make_unique<OnePassBody>(std::move(file));
  };

  Reply reply = co_await send(std::move(request), options_.bundleTimeout);
  const QByteArray text = co_await body(reply);
  if (reply.status != 200 && reply.status != 201) throwFor(reply.status, text);
  const std::optional<Json> json = parseObject(text);
  const std::optional<long long> version = json ? jsonInt(*json, "version") : std::nullopt;
  if (!version) throw SyncServerError(reply.status, std::nullopt, QStringLiteral("PUT reply has no version"));
  syncOptionalText(*json, "job_uuid");
  syncOptionalText(*json, "hash");
  syncOptionalText(*json, "updated_at");
  co_return PushResult{*version};
}

QCoro::Task<DownloadedBundle> SyncClient::downloadJob(QString jobUuid, QString path) {
  Request request{"GET", jobPath(jobUuid), {}, {}};
  Reply reply = co_await send(std::move(request), options_.bundleTimeout);
  if (reply.status != 200) {
    const QByteArray text = co_await body(reply);
    throwFor(reply.status, text);
  }
  QNetworkReply* network = reply.reply.get();

  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create the folder " + folder.toStdString());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
  }
  auto fail = [&](auto error) {
    network->abort();
    file.close();
    deleteQuietly(path);
    return error;
  };
  auto tooLarge = [&]() { return fail(SyncServerError(200, std::nullopt, QStringLiteral("download too large"))); };
  bool lengthKnown = false;
  const qlonglong announced = network->header(QNetworkRequest::ContentLengthHeader).toLongLong(&lengthKnown);
  if (lengthKnown && announced > kMaxDownloadBytes) throw tooLarge();

  QByteArray chunk(kCopyChunkBytes, Qt::Uninitialized);
  qint64 total = 0;
  // Everything that has arrived goes to the file.
  auto copyArrived = [&]() {
    qint64 read = 0;
    while ((read = network->read(chunk.data(), chunk.size())) > 0) {
      total += read;
      if (total > kMaxDownloadBytes) throw tooLarge();
      if (file.write(chunk.constData(), read) != read) {
        throw fail(SyncOffline(QStringLiteral("download failed: ") + file.errorString()));
      }
    }
  };
  const QDeadlineTimer deadline(options_.bundleTimeout, Qt::PreciseTimer);
  while (true) {
    copyArrived();
    if (network->isFinished()) {
      copyArrived();
      break;
    }
    ReplyNews news(network, remaining(deadline));
    if (!co_await news) throw fail(SyncOffline(QStringLiteral("download timed out")));
  }
  if (network->error() != QNetworkReply::NoError) {
    throw fail(SyncOffline(QStringLiteral("download failed: ") + networkErrorName(network->error())));
  }
  if (!file.flush()) throw fail(SyncOffline(QStringLiteral("download failed: ") + file.errorString()));
  file.close();

  const std::optional<long long> version = parseDecimal(network->rawHeader("X-Version"));
  if (!version) {
    deleteQuietly(path);
    throw SyncServerError(200, std::nullopt, QStringLiteral("download has no X-Version"));
  }
  co_return DownloadedBundle{*version, decodeLabel(network->rawHeader("X-Device-Label"))};
}

QCoro::Task<> SyncClient::deleteJob(QString jobUuid) {
  Request request{"DELETE", jobPath(jobUuid), {}, {}};
  Reply reply = co_await send(std::move(request), options_.timeout);
  const QByteArray text = co_await body(reply);
  if (reply.status != 204) throwFor(reply.status, text);
}

QCoro::Task<RemoteJob> SyncClient::restoreJob(QString jobUuid) {
  Request request{"POST", jobPath(jobUuid) + QStringLiteral("/restore"), {}, {}};
  Reply reply = co_await send(std::move(request), options_.timeout);
  const QByteArray text = co_await body(reply);
  if (reply.status != 200) throwFor(reply.status, text);
  const std::optional<Json> json = parseObject(text);
  if (!json) throw SyncServerError(reply.status, std::nullopt, QStringLiteral("restore reply is not JSON"));
  co_return RemoteJob::fromJson(*json);
}

QCoro::Task<> SyncClient::deleteMe() {
  Request request{"DELETE", QLatin1String(kMePath), {}, {}};
  Reply reply = co_await send(std::move(request), options_.timeout);
  const QByteArray text = co_await body(reply);
  if (reply.status != 204) throwFor(reply.status, text);
}

}  // namespace tw
