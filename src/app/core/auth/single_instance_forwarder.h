#pragma once
// Hands what a later start of Tidewick asks for to the program already
// running on the same documents folder.
//
// One Tidewick runs per documents folder (DocumentsFolderLock). A later start
// on that folder does not open the database: it sends its request over a
// local socket to the running program (which listens here) and exits. The
// request carries a route to open ("--open-route <name>") and a browser
// sign-in callback ("tidewick://auth?…", the browser's final redirect starts
// the program with it, see packaging/tidewick.desktop); the running program
// opens the route, passes the callback to the sign-in waiting for it, comes
// to the front and answers "ok".
//
// The socket's name depends on the documents folder itself (its device and
// inode), so programs on two folders run side by side and every path to one
// folder (a link, a second mount) leads to the same program. It lives in the
// private runtime folder (core/utils/private_runtime_folder.h), a folder of
// this user's alone, and only the same user may connect; without such a
// folder the program takes no later starts and says so in the log. Before
// a request is sent, the socket file must be this user's and so must the
// program that answers on it (its credentials as the kernel gives them), or
// nothing is sent. What arrives is bounded in size and must be one
// of the two kinds of line below; anything else is dropped. Callback
// addresses are never logged.
//
// A request is UTF-8 lines, ended by an empty line:
//   route <name>
//   tidewick://auth?code=…&state=…
// Both are optional; an empty request only brings the window to the front.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tw {

// What a later start asks of the running program.
struct StartRequest {
  QString route;     // a route of the table; empty: none
  QString callback;  // a "tidewick:" address; empty: none
};

class SingleInstanceForwarder : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kScheme = "tidewick";
  static constexpr int kMaxMessageBytes = 8192;
  static constexpr int kAnswerTimeoutMs = 5000;

  // "<private runtime folder>/tidewick-folder-<device>-<inode>.socket" (hex)
  // for the folder; empty when there is no private runtime folder (or the
  // folder cannot be looked at).
  static QString serverNameFor(const QString& documentsFolder);
  // The name for the program's documents folder (AppPaths::documentsDir()).
  static QString defaultServerName();

  explicit SingleInstanceForwarder(QString serverName = defaultServerName(), QObject* parent = nullptr);

  // Starts listening; a socket left by a program that is gone is replaced.
  // False (and logged) when another running program already listens, when
  // the name is empty (no private runtime folder) or another user's file
  // stands there.
  bool listen();
  bool isListening() const { return server_.isListening(); }
  QString serverName() const { return serverName_; }

  // The first argument that is a "tidewick:" address, if any.
  static std::optional<QString> callbackArgument(const QStringList& arguments);
  static bool isCallbackAddress(const QString& text);

  enum class HandOver {
    Delivered,  // the running program answered: it has the request
    NoProgram,  // nothing listens on the name
    NoAnswer,   // something listens but did not answer in time (a program that hangs)
    NotOurs,    // no name, or the socket or the program answering on it is not this user's: nothing sent
  };
  // Sends request to the program listening on serverName and waits for its
  // answer. Blocks for at most about timeoutMs per step (used before the
  // event loop runs, by a start that exits right after). A part that cannot
  // be sent (a route of several lines, an address that is not a "tidewick:"
  // one, a request over kMaxMessageBytes) is left out.
  static HandOver handOver(const QString& serverName, const StartRequest& request, int timeoutMs = kAnswerTimeoutMs);

  // Sends a request carrying callback and does not wait for the answer;
  // true once it was written (to this user's own program only, as above).
  static bool forward(const QString& serverName, const QString& callback, int timeoutMs = 3000);

 Q_SIGNALS:
  void callbackReceived(QUrl callback);
  void routeRequested(QString route);
  // After each complete request, following the two above.
  void activationRequested();

 private:
  void acceptConnections();
  void deliver(const StartRequest& request);

  QString serverName_;
  QLocalServer server_;
};

}  // namespace tw
