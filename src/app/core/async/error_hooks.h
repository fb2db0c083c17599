#pragma once
// Where uncaught errors go. Three sinks, one per origin:
//  - zone: an asynchronous task started with runAndForget (and start-up);
//  - toolkit: an exception escaping an event handler (building, laying out
//    or drawing a screen), caught in GuardedApplication::notify;
//  - platform: an exception escaping a queued call (invokeGuarded).
// Until the crash logger installs its sinks, each prints to the console.

#include <QString>

#include <exception>
#include <functional>

namespace tw {

using ErrorSink = std::function<void(std::exception_ptr error, const QString& stack)>;

class ErrorHooks {
 public:
  static void setZoneSink(ErrorSink sink);
  static void setToolkitSink(ErrorSink sink);
  static void setPlatformSink(ErrorSink sink);
  static void resetSinks();  // back to console printing

  static void reportZoneError(std::exception_ptr error, const QString& stack);
  static void reportToolkitError(std::exception_ptr error, const QString& stack);
  static void reportPlatformError(std::exception_ptr error, const QString& stack);

  // The console report of a toolkit error, as printed when no sink is set; a
  // toolkit sink calls it after recording the error elsewhere.
  static void presentToolkitError(std::exception_ptr error, const QString& stack);
};

// The message of an exception: what() for std::exception, a fixed text for
// anything else.
QString describeException(std::exception_ptr error);

// The current call stack as text, one frame a line (glibc backtrace).
QString captureStack(int skipFrames = 1);

}  // namespace tw
