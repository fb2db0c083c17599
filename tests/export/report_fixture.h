#pragma once
// A database file with jobs 7 and 8 for the saved-report tests, and a log
// capture for the console lines they check.

#include "core/database/app_database.h"
#include "core/export/repository/report_generations_repository.h"
#include "log_capture.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <memory>

namespace tw::test {

// The whole file, or empty bytes when it cannot be read.
inline QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ReportDbTest : public TidewickTest {
 protected:
  void SetUp() override {
    app = std::make_unique<AppDatabase>(env.scratchDir() + QStringLiteral("/reports.db"));
    app->initialize();
    for (long long id : {7LL, 8LL}) {
      app->database().execute(
          QStringLiteral("INSERT INTO jobs (id, name, date, cargo_type, mode, created_at, updated_at, job_uuid) "
                         "VALUES (?, 'j', '2024-05-01', 'coil', 'n/a', 't', 't', ?)"),
          {id, QStringLiteral("uuid-%1").arg(id)});
    }
    repo = std::make_unique<ReportGenerationsRepository>(*app);
  }

  // Writes bytes to a path inside the documents folder, making its folders.
  QString writeDocument(const QString& relative, const QByteArray& bytes) {
    const QString path = env.path(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
      ADD_FAILURE() << "cannot write " << path.toStdString();
    }
    return path;
  }

  int rowCount() {
    return static_cast<int>(*app->database()
                                 .queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM report_generations"))
                                 ->asInt(QStringLiteral("c")));
  }

  std::unique_ptr<AppDatabase> app;
  std::unique_ptr<ReportGenerationsRepository> repo;
};

}  // namespace tw::test
