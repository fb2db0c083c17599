#include "core/company/company_config_service.h"

#include "core/images/reencode.h"
#include "core/utils/app_paths.h"
#include "core/utils/file_read.h"
#include "core/utils/file_write.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"

#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace tw {

CompanyConfigService& CompanyConfigService::instance() {
  static CompanyConfigService service;
  return service;
}

CompanyConfigService::CompanyConfigService(Options options) : options_(std::move(options)) {}

PreferencesStore& CompanyConfigService::preferences() const {
  return options_.preferences ? options_.preferences() : platform<PreferencesStore>();
}

QString CompanyConfigService::documentsDir() const {
  return options_.documentsDir ? options_.documentsDir() : AppPaths::documentsDir();
}

QString CompanyConfigService::logoFilePath() const {
  return documentsDir() + QLatin1Char('/') + QLatin1String(kLogoPath);
}

QCoro::Task<CompanyConfig> CompanyConfigService::load() {
  if (!current_) current_ = CompanyConfig::decode(preferences().getString(QLatin1String(kPreferenceKey)));
  co_return CompanyConfig(*current_);
}

QCoro::Task<> CompanyConfigService::save(CompanyConfig config) {
  if (!preferences().setString(QLatin1String(kPreferenceKey), config.encode())) {
    throw std::runtime_error("Could not write the company profile preference");
  }
  current_ = std::move(config);
  co_return;
}

QCoro::Task<QByteArray> CompanyConfigService::readImageFile(QString path) {
  auto read = [path]() { return readWholeFile(path, kMaxImageFileBytes); };
  QFuture<FileRead> reading = QtConcurrent::run(read);
  FileRead result = co_await reading;
  if (!result.error.isEmpty()) throw std::runtime_error(result.error.toStdString());
  co_return std::move(result.bytes);
}

QCoro::Task<CompanyConfig> CompanyConfigService::setLogo(QString imagePath) {
  const QByteArray source = co_await readImageFile(imagePath);
  std::optional<QByteArray> png = co_await reencodeBounded(source, ReencodeFormat::png, kLogoMaxDimension);
  if (!png) throw CompanyLogoFormatError();

  const QString target = logoFilePath();
  makeFolders(QFileInfo(target).absolutePath());
  // Written beside the old logo and renamed over it once complete and synced.
  writeFileReplacing(target, *png);

  const CompanyConfig current = co_await load();
  CompanyConfig updated = current.copyWith({.logoPath = QString::fromLatin1(kLogoPath)});
  co_await save(updated);
  co_return updated;
}

QCoro::Task<CompanyConfig> CompanyConfigService::clearLogo() {
  const QString target = logoFilePath();
  if (QFileInfo::exists(target) && !QFile::remove(target)) {
    throw std::runtime_error("Could not delete the company logo");
  }
  const CompanyConfig current = co_await load();
  CompanyConfig updated = current.copyWith({.logoPath = QString()});
  co_await save(updated);
  co_return updated;
}

QCoro::Task<std::optional<QByteArray>> CompanyConfigService::readLogoBytes() {
  const QString target = logoFilePath();
  if (!QFileInfo(target).isFile()) co_return std::nullopt;
  auto read = [target]() { return readWholeFile(target, 0); };
  QFuture<FileRead> reading = QtConcurrent::run(read);
  FileRead result = co_await reading;
  if (!result.error.isEmpty()) throw std::runtime_error(result.error.toStdString());
  co_return std::optional<QByteArray>(std::move(result.bytes));
}

}  // namespace tw
