/*
 * Holds the company form's edits next to the profile last read or saved, and derives from the
 * difference whether there is anything to save. load() fills both sides; the setters change only
 * the edit side. save() writes the logo first and the texts second, and clears the pending logo
 * edit only once both are stored. The service is used through a reference and must outlive the
 * controller and its running coroutines.
 */
#include "features/settings/company_config_controller.h"

#include "core/async/error_hooks.h"
#include "core/company/company_config_service.h"
#include "core/database/write_failure.h"
#include "core/utils/log.h"
#include "platform/file_dialogs.h"
#include "platform/platform_registry.h"

#include <QFileInfo>
#include <QPointer>

namespace tw {
namespace {

const QString kTag = QStringLiteral("[CompanyConfig]");

}  // namespace

CompanyConfigController::CompanyConfigController(CompanyConfigService* service, QObject* parent)
    : QObject(parent), service_(service ? *service : CompanyConfigService::instance()) {}

// The result refers into config, so it is valid only as long as that object; do not pass a
// temporary and keep the reference. The enum values double as indexes into texts_, so a new field
// needs a case here and a higher kFieldCount.
const QString& CompanyConfigController::profileText(const CompanyConfig& config, Field field) {
  switch (field) {
    case CompanyName: return config.companyName;
    case Address: return config.address;
    case Phone: return config.phone;
    case Email: return config.email;
    case Website: return config.website;
  }
  return config.companyName;
}

QCoro::Task<> CompanyConfigController::load() {
  QPointer<CompanyConfigController> self(this);
  // Taken as a local because the logo is read after the first wait, when the controller may
  // already be gone; its own members are touched only after the check of self.
  CompanyConfigService& service = service_;
  CompanyConfig profile;
  std::optional<QByteArray> logo;
  bool logoFile = false;
  try {
    profile = co_await service.load();
  } catch (...) {
    logLine(kTag, QStringLiteral("loading the profile failed: ") + describeException(std::current_exception()));
  }
  try {
    logo = co_await service.readLogoBytes();
    logoFile = logo.has_value();
  } catch (...) {
    // The file is there but unreadable: no preview, but "Remove" still deletes it.
    logLine(kTag, QStringLiteral("reading the logo failed: ") + describeException(std::current_exception()));
    logoFile = QFileInfo::exists(service.logoFilePath());
  }
  if (!self) co_return;
  saved_ = profile;
  for (int i = 0; i < kFieldCount; ++i) texts_[i] = profileText(profile, static_cast<Field>(i));
  preview_ = std::move(logo);
  logoFileStored_ = logoFile;
  loading_ = false;
  // Sent before changed, so the fields hold their texts by the time the form page is shown.
  Q_EMIT profileLoaded();
  Q_EMIT changed();
}

QCoro::Task<> CompanyConfigController::chooseLogo() {
  QPointer<CompanyConfigController> self(this);
  const QList<FileFilter> filters{
      FileFilter{QStringLiteral("Images"),
                 {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp"),
                  QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("bmp")}}};
  const std::optional<QString> path =
      co_await platform<FileDialogs>().openFile(QStringLiteral("Choose logo"), filters, FileDialogFolder::Pictures);
  if (!path || path->isEmpty() || !self) co_return;
  // Read before any member changes: if reading throws, the earlier choice and preview remain.
  QByteArray bytes = co_await CompanyConfigService::readImageFile(*path);
  if (!self) co_return;
  chosenLogoPath_ = *path;
  // A new picture replaces a pending removal; save() would store it in either case, as it looks at
  // the chosen path first.
  removeLogo_ = false;
  preview_ = std::move(bytes);
  Q_EMIT changed();
}

// Removing a picture that was only chosen, with none stored, leaves both logo edits empty, so the
// form counts as unchanged again.
void CompanyConfigController::removeLogo() {
  chosenLogoPath_.reset();
  // A logo file on disk counts as stored even when the profile lost its
  // path: reports print whatever file is there, so removing it is an edit.
  removeLogo_ = saved_.hasLogo() || logoFileStored_;
  preview_.reset();
  Q_EMIT changed();
}

void CompanyConfigController::setFieldText(Field field, const QString& text) {
  // Stops the echo when the screen puts loaded texts into its fields and they report back.
  if (texts_[field] == text) return;
  texts_[field] = text;
  Q_EMIT changed();
}

bool CompanyConfigController::hasUnsavedEdits() const {
  if (chosenLogoPath_ || removeLogo_) return true;
  for (int i = 0; i < kFieldCount; ++i) {
    // Compared as save() would store it: with "Acme" saved, typing "Acme " is no edit.
    if (texts_[i].trimmed() != profileText(saved_, static_cast<Field>(i))) return true;
  }
  return false;
}

QCoro::Task<bool> CompanyConfigController::save() {
  if (saving_) co_return false;
  QPointer<CompanyConfigController> self(this);
  CompanyConfigService& service = service_;
  saving_ = true;
  logoUnreadable_ = false;
  diskFull_ = false;
  Q_EMIT changed();

  // Copied so that all steps of this save act on the same logo choice, whatever happens during the
  // waits.
  const std::optional<QString> chosen = chosenLogoPath_;
  const bool remove = removeLogo_;
  try {
    CompanyConfig stored;
    if (chosen) {
      stored = co_await service.setLogo(*chosen);
    } else if (remove) {
      stored = co_await service.clearLogo();
    } else {
      // Without a logo change the stored profile is read again, so in all three branches
      // copyWith() starts from the current one and the form replaces just its five texts.
      stored = co_await service.load();
    }
    if (!self) co_return false;
    // The logo change is stored now, whatever happens to the texts.
    if (chosen) {
      logoFileStored_ = true;
    } else if (remove) {
      logoFileStored_ = false;
    }
    const CompanyConfig updated = stored.copyWith({.companyName = texts_[CompanyName].trimmed(),
                                                   .address = texts_[Address].trimmed(),
                                                   .phone = texts_[Phone].trimmed(),
                                                   .email = texts_[Email].trimmed(),
                                                   .website = texts_[Website].trimmed()});
    co_await service.save(updated);
    if (!self) co_return false;
    saved_ = updated;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    logLine(kTag, QStringLiteral("saving failed: ") + describeException(error));
    if (self) {
      // Rethrown here only to sort the error by type; it does not leave this function. The pending
      // logo edit is kept, so a retry after a failed text save stores the logo again.
      try {
        std::rethrow_exception(error);
      } catch (const CompanyLogoFormatError&) {
        logoUnreadable_ = true;
      } catch (...) {
        diskFull_ = isDiskFullFailure(error);
      }
      saving_ = false;
      Q_EMIT changed();
    }
    co_return false;
  }
  chosenLogoPath_.reset();
  removeLogo_ = false;
  saving_ = false;
  Q_EMIT changed();
  co_return true;
}

}  // namespace tw
