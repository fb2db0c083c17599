#pragma once
// The only code that talks to the sync server: lists the account's cloud
// jobs, uploads one job bundle, downloads one into a file, deletes and
// restores one cloud job, and deletes all of the account's cloud data.
//
// Every request carries the access token; a refused token is refreshed once
// and the request sent once more. Failures are SyncException kinds
// (sync_errors.h). Redirects are never followed, only https addresses (or
// plain http on loopback) are used, and the token never appears in a detail.
// Bundles are streamed: the upload reads the file as it sends, the download
// writes the body straight into the file. The client keeps no per-request
// state, so calls may overlap.

#include "core/utils/json.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace tw {

// One job as the server lists it; fields bear the reply's key names.
struct RemoteJob {
  QString job_uuid;
  long long version = 0;
  std::optional<QString> vessel;
  std::optional<QString> port;
  std::optional<QString> job_date;
  std::optional<QString> device_label;
  std::optional<QString> deleted_at;  // none for a live job

  // A missing or non-text "job_uuid", a missing or non-integer "version", or
  // another optional member that is neither text nor null raises
  // SyncReplyFormatError.
  static RemoteJob fromJson(const Json& object);

  friend bool operator==(const RemoteJob&, const RemoteJob&) = default;
};

struct PushResult {
  long long version = 0;
};

struct DownloadedBundle {
  long long version = 0;
  std::optional<QString> device_label;
};

class SyncClient {
 public:
  // Answers the newest access token, or none.
  using TokenProvider = std::function<std::optional<QString>()>;
  // Answers true when a new access token was stored.
  using Refresher = std::function<QCoro::Task<bool>()>;

  // Replies read as text are refused above this size.
  static constexpr qint64 kMaxReplyBytes = 16LL * 1024 * 1024;
  // Downloads are stopped above this size.
  static constexpr qint64 kMaxDownloadBytes = 256LL * 1024 * 1024;

  struct Options {
    // Scheme and host without a trailing "/"; by default ServerSettings.
    std::optional<QString> baseUrl;
    // By default the client's own.
    QNetworkAccessManager* network = nullptr;
    // By default AuthService::instance().
    TokenProvider tokenProvider;
    Refresher refresher;
    // For every request but the bundle transfers, and for reading any reply
    // body as text.
    std::chrono::milliseconds timeout{15000};
    // For an upload, and for each of the download's two phases.
    std::chrono::milliseconds bundleTimeout{120000};
  };

  SyncClient();
  explicit SyncClient(Options options);
  ~SyncClient();
  SyncClient(const SyncClient&) = delete;
  SyncClient& operator=(const SyncClient&) = delete;

  const QString& baseUrl() const { return options_.baseUrl.value(); }

  // Live and deleted jobs, in the server's order.
  QCoro::Task<std::vector<RemoteJob>> listJobs();
  // Uploads the bundle at path; expectedVersion is the server version the
  // local copy was last in step with (0 for a job the server never stored).
  QCoro::Task<PushResult> putJob(QString jobUuid, QString path, QString contentHash, QString deviceLabel,
                                 long long expectedVersion);
  // Writes the job's bundle to path (its folder created, an existing file
  // replaced); the file is removed again when the download fails.
  QCoro::Task<DownloadedBundle> downloadJob(QString jobUuid, QString path);
  QCoro::Task<> deleteJob(QString jobUuid);
  QCoro::Task<RemoteJob> restoreJob(QString jobUuid);
  QCoro::Task<> deleteMe();

  // "/v1/jobs/" and the UUID percent-encoded as a URI component.
  static QString jobPath(const QString& jobUuid);
  // UTF-8 bytes with letters, digits and - _ . ! ~ * ' ( ) kept, every other
  // byte as %XX.
  static QByteArray encodeComponent(const QString& text);
  // None for an absent or empty header; the percent-decoded UTF-8 text; the
  // header unchanged when its escapes or its UTF-8 are not valid.
  static std::optional<QString> decodeLabel(const QByteArray& header);

 private:
  struct Request;
  struct Reply;

  QCoro::Task<Reply> send(Request request, std::chrono::milliseconds timeout);
  QCoro::Task<Reply> attempt(const Request& request, const QString& token, std::chrono::milliseconds timeout);
  QCoro::Task<QByteArray> body(Reply& reply);
  static void drain(Reply& reply);
  [[noreturn]] static void throwFor(int status, const QByteArray& body);

  Options options_;
  std::unique_ptr<QNetworkAccessManager> ownNetwork_;
};

}  // namespace tw
