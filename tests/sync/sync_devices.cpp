/*
 * Turns what the sync server double holds and has been asked into values a test can compare:
 * stored bundles become job fingerprints, the request log becomes upload and download counts.
 */
#include "sync_devices.h"

#include "core/export/bundle/job_bundle_reader.h"

#include <QFile>

namespace tw::test {

std::map<QString, QString> TwoDevicesTest::serverFingerprints() {
  std::map<QString, QString> prints;
  int n = 0;
  for (const SyncServerDouble::Record& record : server.records(kSyncUser)) {
    if (record.deletedAt) continue;
    // The bundle reader opens a path, so the bytes go through a scratch file; numbering restarts
    // at 1 in each call.
    const QString path = env.scratchDir() + QStringLiteral("/server_copy_%1.twjob").arg(++n);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(record.bytes.data(), qint64(record.bytes.size()));
    file.close();
    std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
    const BundleJobJson job = awaitTask(reader->readJobJson());
    reader->close();
    prints[QString::fromStdString(record.jobUuid)] = JobContentHash::fingerprint(JobContentHash::documentOf(job));
  }
  return prints;
}

size_t TwoDevicesTest::puts() const {
  size_t n = 0;
  for (const HttpRequestRecord& r : server.requests()) n += r.method == "PUT" ? 1 : 0;
  return n;
}

size_t TwoDevicesTest::gets() const {
  size_t n = 0;
  for (const HttpRequestRecord& r : server.requests()) {
    // A GET on exactly kJobsPath is left out.
    n += r.method == "GET" && r.path != SyncServerDouble::kJobsPath ? 1 : 0;
  }
  return n;
}

}  // namespace tw::test
