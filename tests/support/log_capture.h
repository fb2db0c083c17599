#pragma once
// Collects the program's console lines while it lives. Lines can come from
// worker threads while the test reads them, so both sides take the lock.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tw::test {

class LogCapture {
 public:
  LogCapture() {
    QMutexLocker lock(&mutex());
    current() = this;
    previous_ = qInstallMessageHandler(&LogCapture::handle);
  }
  ~LogCapture() {
    qInstallMessageHandler(previous_);
    QMutexLocker lock(&mutex());
    current() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList lines() const {
    QMutexLocker lock(&mutex());
    return lines_;
  }
  QString all() const { return lines().join(QLatin1Char('\n')); }
  bool contains(const QString& text) const { return all().contains(text); }
  // The lines holding text, and how many there are.
  QStringList withTag(const QString& text) const { return lines().filter(text); }
  int count(const QString& text) const { return static_cast<int>(withTag(text).size()); }

 private:
  static QMutex& mutex() {
    static QMutex m;
    return m;
  }
  static LogCapture*& current() {
    static LogCapture* capture = nullptr;
    return capture;
  }
  static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
    QMutexLocker lock(&mutex());
    if (current()) current()->lines_ << message;
  }
  QStringList lines_;
  QtMessageHandler previous_ = nullptr;
};

}  // namespace tw::test
