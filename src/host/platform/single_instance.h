#pragma once
// One Tidewick per documents folder, seen from the host.
//
// The first start takes the folder (DocumentsFolderLock) before anything
// opens the database there and listens for later starts. A later start on
// the same folder never opens the database: it hands its request (a route
// to open, a browser sign-in callback) to the running program, which carries
// it out and comes to the front, and ends. When the running program cannot
// be reached, the later start says "Tidewick is already running", names the
// folder and ends with kAlreadyRunningExitCode.
//
// The browser's final redirect of a sign-in starts the program with a
// "tidewick:" address (packaging/tidewick.desktop); that start only forwards
// the address and ends.

#include <QString>
#include <QStringList>

#include <memory>

class QMainWindow;

namespace tw {

class SingleInstanceForwarder;

inline constexpr int kAlreadyRunningExitCode = 3;

// When the arguments carry a "tidewick:" address: forwards it to the program
// running on the documents folder and answers the exit status (0 handed
// over, 1 nobody took it). Otherwise answers -1 and the program starts
// normally.
int forwardSignInCallback(int argc, char** argv);

// A start on a folder another program holds: hands the request of arguments
// ("--open-route <name>") to it and answers 0. When it cannot be reached,
// shows AlreadyRunningDialog until the user closes it, and answers
// kAlreadyRunningExitCode.
int handToRunningProgram(const QStringList& arguments, const QString& documentsFolder);

// Listens for later starts on documentsFolder: callbacks go to the sign-in
// inbox, routes open over the shell (openRequestedRoute), and the window
// comes to the front.
std::unique_ptr<SingleInstanceForwarder> listenForLaterStarts(QMainWindow* window, const QString& documentsFolder);

}  // namespace tw
