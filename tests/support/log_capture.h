#pragma once
// Collects the program's console lines while it lives.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tw::test {

class LogCapture {
 public:
  LogCapture() {
    current() = this;
    previous_ = qInstallMessageHandler(&LogCapture::handle);
  }
  ~LogCapture() {
    qInstallMessageHandler(previous_);
    current() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList lines;
  QString all() const { return lines.join(QLatin1Char('\n')); }
  bool contains(const QString& text) const { return all().contains(text); }

 private:
  static LogCapture*& current() {
    static LogCapture* capture = nullptr;
    return capture;
  }
  static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (current()) current()->lines << message;
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace tw::test
