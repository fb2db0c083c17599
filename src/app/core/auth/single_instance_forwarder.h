#pragma once
// Hands a browser sign-in callback to the running program.
//
// The desktop entry registers Tidewick for "tidewick:" addresses, so the
// browser's final redirect starts a second program with the callback address
// as its argument. That start forwards the address over a local socket to the
// running program (which listens here) and exits.
//
// The socket lives in the user's runtime folder and only the same user may
// connect. What arrives is bounded in size and must be a "tidewick:" address;
// anything else is dropped. Addresses are never logged.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tw {

class SingleInstanceForwarder : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kScheme = "tidewick";
  static constexpr int kMaxMessageBytes = 8192;

  // "<runtime folder>/tidewick-auth".
  static QString defaultServerName();

  explicit SingleInstanceForwarder(QString serverName = defaultServerName(), QObject* parent = nullptr);

  // Starts listening; a socket left by a program that is gone is replaced.
  // False when another running program already listens.
  bool listen();
  bool isListening() const { return server_.isListening(); }
  QString serverName() const { return serverName_; }

  // The first argument that is a "tidewick:" address, if any.
  static std::optional<QString> callbackArgument(const QStringList& arguments);
  static bool isCallbackAddress(const QString& text);

  // Sends callback to the program listening on serverName; true once it was
  // handed over. Blocks for at most timeoutMs (used before the event loop
  // runs, by a start that exits right after).
  static bool forward(const QString& serverName, const QString& callback, int timeoutMs = 3000);

 Q_SIGNALS:
  void callbackReceived(QUrl callback);

 private:
  void acceptConnections();

  QString serverName_;
  QLocalServer server_;
};

}  // namespace tw
