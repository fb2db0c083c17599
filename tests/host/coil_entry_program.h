#pragma once
// The steel coil entry screen of the real program (tests/host), opened on a
// new barcode-mode job through the input driver, and read back from the
// program's database: what the real-program scan tests share.

#include "core/database/sqlite_database.h"
#include "real_program_fixture.h"
#include "test_env.h"
#include "x11_session.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tw::test {

using namespace std::chrono_literals;

// A scanner types its characters a few milliseconds apart.
inline constexpr auto kScannerKeyGap = 6ms;

class CoilEntryProgramTest : public RealProgramTest {
 protected:
  // Opens the barcode-mode coil entry screen of a new job (CR as the job's
  // default product type unless told otherwise).
  void openEntry(bool withDefault = true) {
    const std::optional<QString> opened =
        program().ask(QStringLiteral("coilentry barcode%1").arg(withDefault ? QStringLiteral(" cr") : QString()), 60s);
    ASSERT_TRUE(opened) << program().output().toStdString();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("job=(\\d+) database=(.+)$")).match(*opened);
    ASSERT_TRUE(match.hasMatch()) << opened->toStdString();
    jobId = match.captured(1).toLongLong();
    database = match.captured(2);
  }

  bool waitShown(const QString& name, bool shown = true) {
    return waitUntil([&] { return shows(name) == shown; }, 10s);
  }

  // Waits until the window with that name has the keyboard, as the X server
  // says (and the program knows it), as a surveyor sees a question come up
  // before answering it.
  bool keyboardIn(const QString& window) {
    return x.waitForKeyboardOn(window) &&
           waitUntil([&] { return program().focus().endsWith(QStringLiteral(" window=") + window); }, 10s);
  }

  void scan(const QString& barcode) { x.typeAsScanner(barcode + QStringLiteral("\n"), kScannerKeyGap); }

  // The barcodes of the job's coils, in the order they were made.
  QStringList stored() {
    const auto db = SqliteDatabase::open(database);
    QStringList barcodes;
    for (const DbRow& row :
         db->query(QStringLiteral("SELECT barcode FROM coils WHERE job_id = ? ORDER BY id"), {jobId}))
      barcodes << row.asText(QStringLiteral("barcode")).value_or(QString());
    return barcodes;
  }

  // Waits until the screen is ready for the next coil's scan after a save.
  bool readyForNext() {
    return waitUntil(
        [&] { return program().text(QStringLiteral("barcodeLineEdit")).value_or(QStringLiteral("?")).isEmpty(); }, 10s);
  }

  long long jobId = 0;
  QString database;
};

}  // namespace tw::test
