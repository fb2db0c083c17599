// The program's own start, run as a process. With TIDEWICK_STARTUP_MARKER set
// it reports its start-up marks in the start-up order, up to the hub's cards
// on screen; by then it has not loaded Qt Multimedia nor QtPdf, which come
// with the camera and PDF modules at the first use of a camera or a PDF.

#include "test_env.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace tw::test;

namespace {

class ProgramStartupTest : public TidewickTest {
 protected:
  ~ProgramStartupTest() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(10000);
    }
  }

  // The marks the program printed, in order.
  QStringList marks() {
    output += QString::fromLocal8Bit(program.readAllStandardError());
    QStringList names;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
      if (line.startsWith(QStringLiteral("tidewick-startup: "))) names << line.section(QLatin1Char(' '), 1, 1);
    }
    return names;
  }

  QProcess program;
  QString output;
  QTemporaryDir runtime;
};

TEST_F(ProgramStartupTest, MarksFollowTheStartUpOrderAndTheCameraAndPdfLibrariesAreNotLoaded) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  environment.insert(QStringLiteral("TIDEWICK_STARTUP_MARKER"), QStringLiteral("1"));
  for (const char* server : {"TIDEWICK_ACCOUNT_BASE_URL", "TIDEWICK_UPDATE_BASE_URL", "TIDEWICK_SYNC_BASE_URL"}) {
    environment.insert(QString::fromLatin1(server), QStringLiteral("http://127.0.0.1:9"));
  }
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(TW_TIDEWICK_PROGRAM), QStringList());
  ASSERT_TRUE(program.waitForStarted(10000));
  ASSERT_TRUE(waitUntil([&] { return marks().contains(QStringLiteral("hub-cards")); }, std::chrono::seconds(30)))
      << output.toStdString();

  QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  EXPECT_FALSE(mapped.contains("libQt6Multimedia")) << "Qt Multimedia loaded at start";
  EXPECT_FALSE(mapped.contains("libtidewick_camera")) << "the camera module loaded at start";
  EXPECT_FALSE(mapped.contains("libQt6Pdf")) << "QtPdf loaded at start";
  EXPECT_FALSE(mapped.contains("libtidewick_pdf")) << "the PDF module loaded at start";
  EXPECT_TRUE(mapped.contains("libtidewick_app")) << "the maps were read";

  // The window is drawn first somewhere after it was prepared, and before
  // the hub's cards at the latest.
  const QStringList seen = marks();
  const QList<QStringList> orders = {{"main", "application", "instance-lock", "services", "window-prepared",
                                      "crash-log", "modules", "database", "sync", "shell", "hub-pushed", "hub-cards"},
                                     {"window-prepared", "window-frame", "hub-cards"}};
  for (const QStringList& order : orders) {
    qsizetype last = -1;
    for (const QString& name : order) {
      const qsizetype at = seen.indexOf(name);
      EXPECT_GT(at, last) << name.toStdString() << " in " << seen.join(QLatin1Char(' ')).toStdString();
      last = std::max(last, at);
    }
  }
  for (const QString& line : output.split(QLatin1Char('\n'))) {
    if (!line.startsWith(QStringLiteral("tidewick-startup: "))) continue;
    // "tidewick-startup: <name> <ms> ms monotonic_ns=<ns> cpu_ms=<ms>"
    const QStringList words = line.split(QLatin1Char(' '));
    ASSERT_EQ(words.size(), 6) << line.toStdString();
    bool ok = false;
    EXPECT_GT(words[2].toDouble(&ok), 0.0) << line.toStdString();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(words[4].startsWith(QStringLiteral("monotonic_ns="))) << line.toStdString();
    EXPECT_TRUE(words[5].startsWith(QStringLiteral("cpu_ms="))) << line.toStdString();
  }
}

}  // namespace
