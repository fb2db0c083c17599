#include "core/async/error_hooks.h"

#include <QDebug>

#include <cxxabi.h>
#include <execinfo.h>
#include <mutex>

namespace tw {
namespace {

std::mutex g_mutex;
ErrorSink g_zone;
ErrorSink g_toolkit;
ErrorSink g_platform;

void printToConsole(const char* kind, std::exception_ptr error, const QString& stack) {
  qWarning().noquote()
      << QStringLiteral("Uncaught %1 error: %2\n%3").arg(QLatin1String(kind), describeException(error), stack);
}

void dispatch(ErrorSink& slot, const char* kind, std::exception_ptr error, const QString& stack) {
  ErrorSink sink;
  {
    std::lock_guard lock(g_mutex);
    sink = slot;
  }
  if (!sink) {
    printToConsole(kind, error, stack);
    return;
  }
  try {
    sink(error, stack);
  } catch (...) {
    printToConsole(kind, error, stack);
  }
}

}  // namespace

void ErrorHooks::setZoneSink(ErrorSink sink) {
  std::lock_guard lock(g_mutex);
  g_zone = std::move(sink);
}
void ErrorHooks::setToolkitSink(ErrorSink sink) {
  std::lock_guard lock(g_mutex);
  g_toolkit = std::move(sink);
}
void ErrorHooks::setPlatformSink(ErrorSink sink) {
  std::lock_guard lock(g_mutex);
  g_platform = std::move(sink);
}
void ErrorHooks::resetSinks() {
  std::lock_guard lock(g_mutex);
  g_zone = nullptr;
  g_toolkit = nullptr;
  g_platform = nullptr;
}

void ErrorHooks::reportZoneError(std::exception_ptr error, const QString& stack) {
  dispatch(g_zone, "zone", error, stack);
}
void ErrorHooks::reportToolkitError(std::exception_ptr error, const QString& stack) {
  dispatch(g_toolkit, "toolkit", error, stack);
}
void ErrorHooks::reportPlatformError(std::exception_ptr error, const QString& stack) {
  dispatch(g_platform, "platform", error, stack);
}

void ErrorHooks::presentToolkitError(std::exception_ptr error, const QString& stack) {
  printToConsole("toolkit", error, stack);
}

QString describeException(std::exception_ptr error) {
  if (!error) return QStringLiteral("(no error)");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (const QString& s) {
    return s;
  } catch (const char* s) {
    return QString::fromUtf8(s);
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

QString captureStack(int skipFrames) {
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  char** symbols = ::backtrace_symbols(frames, count);
  QStringList lines;
  for (int i = skipFrames; i < count; ++i) {
    QString line = symbols ? QString::fromLocal8Bit(symbols[i]) : QStringLiteral("?");
    // Demangle "module(mangled+0x1f)" where possible.
    const int open = line.indexOf(QLatin1Char('('));
    const int plus = line.indexOf(QLatin1Char('+'), open);
    if (open >= 0 && plus > open + 1) {
      const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
      int status = 0;
      char* demangled = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
      if (status == 0 && demangled) {
        line = line.left(open + 1) + QString::fromLatin1(demangled) + line.mid(plus);
      }
      std::free(demangled);
    }
    lines << QStringLiteral("#%1 %2").arg(i - skipFrames).arg(line);
  }
  std::free(symbols);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace tw
