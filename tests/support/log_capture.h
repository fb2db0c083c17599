#pragma once
// Collects the program's console lines while it lives.

#include <QMutex>
#include <QMutexLocker>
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
  // The lines holding text, and how many there are.
  QStringList withTag(const QString& text) const { return lines.filter(text); }
  int count(const QString& text) const { return static_cast<int>(withTag(text).size()); }

 private:
  static LogCapture*& current() {
    static LogCapture* capture = nullptr;
    return capture;
  }
  // Lines can come from worker threads too.
  static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (current()) current()->lines << message;
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace tw::test
