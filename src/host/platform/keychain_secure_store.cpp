#include "platform/keychain_secure_store.h"

#include "core/utils/log.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace tw {
namespace {

// Runs a keychain job and waits for its finished signal.
QCoro::Task<> runJob(QKeychain::Job* job) {
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
}

bool isBackendMissing(QKeychain::Error e) {
  return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented || e == QKeychain::OtherError ||
         e == QKeychain::AccessDeniedByUser || e == QKeychain::AccessDenied;
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : service_(std::move(service)) {}

void KeychainSecureStore::fallBackToMemory(const QString& reason) {
  if (memoryOnly_) return;
  memoryOnly_ = true;
  logLine(QStringLiteral("[SecureStore]"),
          QStringLiteral("No keyring answered (%1); secrets are kept in memory for this session only.").arg(reason));
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
  if (memoryOnly_) {
    auto it = memory_.constFind(key);
    co_return it == memory_.constEnd() ? std::nullopt : std::optional<QString>(*it);
  }
  std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(service_));
  job->setKey(key);
  co_await runJob(job.get());
  if (job->error() == QKeychain::NoError) co_return job->textData();
  if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (isBackendMissing(job->error())) {
    fallBackToMemory(job->errorString());
    auto it = memory_.constFind(key);
    co_return it == memory_.constEnd() ? std::nullopt : std::optional<QString>(*it);
  }
  throw SecureStoreError("The keyring could not be read.");
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value) {
  if (memoryOnly_) {
    memory_.insert(key, value);
    co_return;
  }
  std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(service_));
  job->setKey(key);
  job->setTextData(value);
  co_await runJob(job.get());
  if (job->error() == QKeychain::NoError) co_return;
  if (isBackendMissing(job->error())) {
    fallBackToMemory(job->errorString());
    memory_.insert(key, value);
    co_return;
  }
  throw SecureStoreError("The keyring could not store a value.");
}

QCoro::Task<> KeychainSecureStore::remove(QString key) {
  memory_.remove(key);
  if (memoryOnly_) co_return;
  std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(service_));
  job->setKey(key);
  co_await runJob(job.get());
  if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) co_return;
  if (isBackendMissing(job->error())) {
    fallBackToMemory(job->errorString());
    co_return;
  }
  throw SecureStoreError("The keyring could not remove a value.");
}

}  // namespace tw
