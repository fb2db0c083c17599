#pragma once
// The one store of the company profile: the record as JSON under the
// preference "company_config_v1", the logo as a PNG of at most 600 pixels at
// "company/logo.png" under the documents folder. The profile read or saved
// last is kept in memory for the whole run.
//
// Only the company profile screen writes; report builders read through load()
// and readLogoBytes().

#include "core/company/company_config.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tw {

class PreferencesStore;

// The chosen logo file holds no image the program can read.
class CompanyLogoFormatError : public std::runtime_error {
 public:
  CompanyLogoFormatError() : std::runtime_error("Undecodable logo image") {}
};

class CompanyConfigService {
 public:
  static constexpr const char* kPreferenceKey = "company_config_v1";
  static constexpr const char* kLogoPath = "company/logo.png";
  static constexpr int kLogoMaxDimension = 600;
  // A picked image file larger than this is refused before it is read.
  static constexpr qint64 kMaxImageFileBytes = 64 * 1024 * 1024;

  struct Options {
    std::function<PreferencesStore&()> preferences;  // default: the platform's
    std::function<QString()> documentsDir;           // default: AppPaths::documentsDir
  };

  // The program's store, created on first use.
  static CompanyConfigService& instance();

  explicit CompanyConfigService(Options options = {});

  // The profile in memory, else the stored one (read once, then kept).
  QCoro::Task<CompanyConfig> load();
  // Writes the preference; the memory copy changes only after the write
  // succeeded. Throws std::runtime_error when the preference cannot be written.
  QCoro::Task<> save(CompanyConfig config);
  // Re-encodes the image file as the logo and saves the profile pointing at
  // it. Throws CompanyLogoFormatError for an image that cannot be decoded
  // (nothing is written then), std::runtime_error for file errors.
  QCoro::Task<CompanyConfig> setLogo(QString imagePath);
  // Deletes the logo file and saves the profile without a logo.
  QCoro::Task<CompanyConfig> clearLogo();
  // The logo file's bytes, none when there is no file (logoPath is not read).
  QCoro::Task<std::optional<QByteArray>> readLogoBytes();

  // The logo file's full path.
  QString logoFilePath() const;

  // Reads a picked image file off the user-interface thread, refusing one
  // over kMaxImageFileBytes. Throws std::runtime_error on failure.
  static QCoro::Task<QByteArray> readImageFile(QString path);

 private:
  PreferencesStore& preferences() const;
  QString documentsDir() const;

  Options options_;
  std::optional<CompanyConfig> current_;
};

}  // namespace tw
