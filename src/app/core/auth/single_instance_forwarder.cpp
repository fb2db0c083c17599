#include "core/auth/single_instance_forwarder.h"

#include "core/utils/app_paths.h"
#include "core/utils/log.h"
#include "core/utils/private_runtime_folder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tw {
namespace {

const QString kInstanceTag = QStringLiteral("[Instance]");
const QByteArray kRoutePrefix = QByteArrayLiteral("route ");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");

bool isOneLine(const QString& text) { return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')); }

// The request as sent. A part that is not one line (or not a "tidewick:"
// address) is left out, and so is everything when the whole would be too
// long: the running program then only comes to the front.
QByteArray encode(const StartRequest& request) {
  QByteArray message;
  if (!request.route.isEmpty() && isOneLine(request.route)) message += kRoutePrefix + request.route.toUtf8() + '\n';
  const QString callback = request.callback.trimmed();
  if (!callback.isEmpty() && isOneLine(callback) && SingleInstanceForwarder::isCallbackAddress(callback)) {
    message += callback.toUtf8() + '\n';
  }
  message += '\n';
  return message.size() <= SingleInstanceForwarder::kMaxMessageBytes ? message : QByteArrayLiteral("\n");
}

// Writes message to the connected socket; the socket stays open for an
// answer.
bool writeAll(QLocalSocket& socket, const QByteArray& message, int timeoutMs) {
  socket.write(message);
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
  }
  return true;
}

// The request in the lines before the empty one; none when a line is neither
// a route nor a callback address, or either comes twice.
std::optional<StartRequest> parse(const QByteArray& body) {
  StartRequest request;
  if (body.isEmpty()) return request;
  for (const QByteArray& line : body.split('\n')) {
    if (line.startsWith(kRoutePrefix)) {
      if (!request.route.isEmpty()) return std::nullopt;
      request.route = QString::fromUtf8(line.mid(kRoutePrefix.size()));
      if (request.route.isEmpty()) return std::nullopt;
      continue;
    }
    const QString text = QString::fromUtf8(line);
    if (!request.callback.isEmpty() || !SingleInstanceForwarder::isCallbackAddress(text)) return std::nullopt;
    request.callback = text.trimmed();
  }
  return request;
}

// What stands at a socket's name: nothing yet, this user's own socket, or
// something else (another user's, or not a socket at all).
enum class AtName { Nothing, OwnSocket, Other };

AtName whatIsAt(const QString& serverName) {
  struct stat st {};
  if (::lstat(QFile::encodeName(serverName).constData(), &st) != 0)
    return errno == ENOENT ? AtName::Nothing : AtName::Other;
  return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid() ? AtName::OwnSocket : AtName::Other;
}

// Whether the program at the other end of the connected socket runs as this
// user, as the kernel tells it (the credentials it had when it listened).
bool peerIsThisUser(const QLocalSocket& socket) {
  const qintptr fd = socket.socketDescriptor();
  if (fd < 0) return false;
  struct ucred peer {};
  socklen_t size = sizeof(peer);
  return ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer) &&
         peer.uid == ::geteuid();
}

// Connects socket to this user's own program listening on serverName: the
// socket file is this user's and so is the program that answers. A program
// that has just taken the folder may not listen yet: a start right beside
// it (a double click) tries for a moment. None once connected; otherwise
// why not.
std::optional<SingleInstanceForwarder::HandOver> connectToOwn(QLocalSocket& socket, const QString& serverName,
                                                              int timeoutMs) {
  using HandOver = SingleInstanceForwarder::HandOver;
  if (serverName.isEmpty()) return HandOver::NotOurs;
  QDeadlineTimer appearing(1000);
  while (true) {
    const AtName at = whatIsAt(serverName);
    if (at == AtName::Other) {
      logLine(kInstanceTag, QStringLiteral("the socket for later starts is not this user's own: nothing handed over"));
      return HandOver::NotOurs;
    }
    if (at == AtName::OwnSocket) {
      socket.connectToServer(serverName);
      if (socket.waitForConnected(timeoutMs)) break;
      socket.abort();
    }
    if (appearing.hasExpired()) return HandOver::NoProgram;
    QThread::msleep(50);
  }
  if (!peerIsThisUser(socket)) {
    socket.abort();
    logLine(kInstanceTag,
            QStringLiteral("the program listening for later starts is not this user's own: nothing handed over"));
    return HandOver::NotOurs;
  }
  return std::nullopt;
}

}  // namespace

QString SingleInstanceForwarder::serverNameFor(const QString& documentsFolder) {
  return privateRuntimePathFor(documentsFolder, QStringLiteral(".socket"));
}

QString SingleInstanceForwarder::defaultServerName() { return serverNameFor(AppPaths::documentsDir()); }

SingleInstanceForwarder::SingleInstanceForwarder(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstanceForwarder::acceptConnections);
}

bool SingleInstanceForwarder::listen() {
  if (server_.isListening()) return true;
  if (serverName_.isEmpty()) {
    logLine(kInstanceTag, QStringLiteral("no folder of this user's alone for the socket later starts hand their "
                                         "requests to: later starts on this documents folder are not taken"));
    return false;
  }
  // Another user's file at the name is neither asked nor replaced.
  struct stat st {};
  if (::lstat(QFile::encodeName(serverName_).constData(), &st) == 0 && st.st_uid != ::geteuid()) {
    logLine(kInstanceTag, QStringLiteral("the socket for later starts is not this user's own: later starts on this "
                                         "documents folder are not taken"));
    return false;
  }
  // Asked first: listening with access options replaces whatever is at the
  // address, also a socket another running program still answers on.
  QLocalSocket probe;
  probe.connectToServer(serverName_);
  if (probe.waitForConnected(500)) {
    probe.abort();
    logLine(kInstanceTag, QStringLiteral("another Tidewick listens for later starts on this documents folder"));
    return false;
  }
  QLocalServer::removeServer(serverName_);  // left by a program that is gone
  if (server_.listen(serverName_)) return true;
  logLine(kInstanceTag, QStringLiteral("cannot listen for later starts: %1").arg(server_.errorString()));
  return false;
}

bool SingleInstanceForwarder::isCallbackAddress(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  return url.isValid() && url.scheme().compare(QLatin1String(kScheme), Qt::CaseInsensitive) == 0;
}

std::optional<QString> SingleInstanceForwarder::callbackArgument(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (isCallbackAddress(arguments[i])) return arguments[i].trimmed();
  }
  return std::nullopt;
}

SingleInstanceForwarder::HandOver SingleInstanceForwarder::handOver(const QString& serverName,
                                                                    const StartRequest& request, int timeoutMs) {
  const QByteArray message = encode(request);
  QLocalSocket socket;
  if (const std::optional<HandOver> failed = connectToOwn(socket, serverName, timeoutMs)) return *failed;
  if (!writeAll(socket, message, timeoutMs)) return HandOver::NoAnswer;
  QDeadlineTimer answering(timeoutMs);
  QByteArray answer;
  while (!answer.contains('\n') && answer.size() <= kAnswer.size()) {
    if (!socket.waitForReadyRead(static_cast<int>(answering.remainingTime()))) break;
    answer += socket.readAll();
  }
  socket.abort();
  return answer.startsWith(kAnswer) ? HandOver::Delivered : HandOver::NoAnswer;
}

bool SingleInstanceForwarder::forward(const QString& serverName, const QString& callback, int timeoutMs) {
  if (!isCallbackAddress(callback) || !isOneLine(callback.trimmed())) return false;
  const QByteArray message = encode(StartRequest{QString(), callback});
  if (message.size() <= 1) return false;  // too long to send
  QLocalSocket socket;
  if (whatIsAt(serverName) != AtName::OwnSocket) return false;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(timeoutMs) || !peerIsThisUser(socket) || !writeAll(socket, message, timeoutMs)) {
    return false;
  }
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}

void SingleInstanceForwarder::deliver(const StartRequest& request) {
  if (!request.callback.isEmpty()) Q_EMIT callbackReceived(QUrl(request.callback));
  if (!request.route.isEmpty()) Q_EMIT routeRequested(request.route);
  Q_EMIT activationRequested();
}

void SingleInstanceForwarder::acceptConnections() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    QPointer<QLocalSocket> guard(socket);
    auto take = [this, guard, buffer, finished]() {
      if (!guard || *finished) return;
      buffer->append(guard->readAll());
      // The request ends at its first empty line.
      const qsizetype end = buffer->startsWith('\n') ? 0 : buffer->indexOf("\n\n");
      if (end < 0 && buffer->size() <= kMaxMessageBytes && guard->state() == QLocalSocket::ConnectedState) {
        return;  // wait for the rest
      }
      *finished = true;
      std::optional<StartRequest> request;
      if (end >= 0 && end < kMaxMessageBytes) request = parse(buffer->left(end));
      if (request) {
        logLine(kInstanceTag, QStringLiteral("took the request of a later start"));
        // Answered before it is carried out: the later start only waits
        // for the request to have arrived.
        guard->write(kAnswer);
        guard->flush();
      } else {
        logLine(kInstanceTag, QStringLiteral("dropped a malformed message from a later start"));
      }
      guard->disconnectFromServer();
      if (guard->state() == QLocalSocket::UnconnectedState) guard->deleteLater();
      if (request) deliver(*request);
    };
    connect(socket, &QLocalSocket::readyRead, this, take);
    connect(socket, &QLocalSocket::disconnected, this, take);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->bytesAvailable() > 0) take();
  }
}

}  // namespace tw
