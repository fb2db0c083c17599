#include "core/auth/single_instance_forwarder.h"

#include "core/utils/log.h"

#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

namespace tw {
namespace {

const QString kCallbackTag = QStringLiteral("[AuthCallback]");

}  // namespace

QString SingleInstanceForwarder::defaultServerName() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + QStringLiteral("/tidewick-auth");
}

SingleInstanceForwarder::SingleInstanceForwarder(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstanceForwarder::acceptConnections);
}

bool SingleInstanceForwarder::listen() {
  if (server_.isListening()) return true;
  // Asked first: listening with access options replaces whatever is at the
  // address, also a socket another running program still answers on.
  QLocalSocket probe;
  probe.connectToServer(serverName_);
  if (probe.waitForConnected(500)) {
    probe.abort();
    logLine(kCallbackTag, QStringLiteral("another Tidewick receives sign-in callbacks"));
    return false;
  }
  QLocalServer::removeServer(serverName_);  // left by a program that is gone
  if (server_.listen(serverName_)) return true;
  logLine(kCallbackTag, QStringLiteral("cannot listen for sign-in callbacks: %1").arg(server_.errorString()));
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

bool SingleInstanceForwarder::forward(const QString& serverName, const QString& callback, int timeoutMs) {
  if (!isCallbackAddress(callback)) return false;
  const QByteArray message = callback.trimmed().toUtf8() + '\n';
  if (message.size() > kMaxMessageBytes) return false;
  QLocalSocket socket;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(message);
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
  }
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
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
      const qsizetype end = buffer->indexOf('\n');
      if (end < 0 && buffer->size() <= kMaxMessageBytes && guard->state() == QLocalSocket::ConnectedState) {
        return;  // wait for the rest
      }
      *finished = true;
      const QByteArray line = end >= 0 ? buffer->left(end) : QByteArray();
      guard->disconnectFromServer();
      guard->deleteLater();
      if (line.isEmpty() || line.size() > kMaxMessageBytes) {
        logLine(kCallbackTag, QStringLiteral("dropped a malformed callback message"));
        return;
      }
      const QString text = QString::fromUtf8(line);
      if (!isCallbackAddress(text)) {
        logLine(kCallbackTag, QStringLiteral("dropped a message that is not a sign-in callback"));
        return;
      }
      Q_EMIT callbackReceived(QUrl(text.trimmed()));
    };
    connect(socket, &QLocalSocket::readyRead, this, take);
    connect(socket, &QLocalSocket::disconnected, this, take);
    if (socket->bytesAvailable() > 0) take();
  }
}

}  // namespace tw
