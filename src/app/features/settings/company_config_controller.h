#pragma once
// The state of the company profile screen without its widgets: the five
// texts, the logo chosen or removed but not saved, the preview bytes, and
// whether there are unsaved edits. Nothing reaches the store before save().

#include "core/company/company_config.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace tw {

class CompanyConfigService;

class CompanyConfigController : public QObject {
  Q_OBJECT
 public:
  enum Field { CompanyName, Address, Phone, Email, Website };
  static constexpr int kFieldCount = 5;

  // service null: the program's store.
  explicit CompanyConfigController(CompanyConfigService* service = nullptr, QObject* parent = nullptr);

  // Reads the stored profile and the logo file. A failure is logged and the
  // form opens with what could be read.
  QCoro::Task<> load();
  // Asks for an image file; the chosen file becomes the preview and is stored
  // only on save.
  QCoro::Task<> chooseLogo();
  void removeLogo();
  // Stores the logo change, then the trimmed texts. False (and the edits
  // kept) when any step failed.
  QCoro::Task<bool> save();

  void setFieldText(Field field, const QString& text);
  const QString& fieldText(Field field) const { return texts_[field]; }
  // The saved profile's text of a field.
  static const QString& profileText(const CompanyConfig& config, Field field);

  bool isLoading() const { return loading_; }
  bool isSaving() const { return saving_; }
  // The last save failed because the chosen logo is not a picture that can
  // be read (trying again would fail again).
  bool lastSaveFailedOnLogo() const { return logoUnreadable_; }
  // The last save failed for want of room (the logo file, the preferences).
  bool lastSaveFailedForSpace() const { return diskFull_; }
  const CompanyConfig& savedProfile() const { return saved_; }
  const std::optional<QString>& chosenLogoPath() const { return chosenLogoPath_; }
  bool isLogoRemoved() const { return removeLogo_; }
  const std::optional<QByteArray>& previewBytes() const { return preview_; }
  bool hasUnsavedEdits() const;
  bool canSave() const { return !loading_ && !saving_ && hasUnsavedEdits(); }

 Q_SIGNALS:
  void changed();
  // The loaded texts are to be put into the fields.
  void profileLoaded();

 private:
  CompanyConfigService& service_;
  CompanyConfig saved_;
  std::array<QString, kFieldCount> texts_;
  std::optional<QString> chosenLogoPath_;
  bool removeLogo_ = false;
  // A logo file lies on disk (whatever the profile's logoPath says).
  bool logoFileStored_ = false;
  std::optional<QByteArray> preview_;
  bool loading_ = true;
  bool saving_ = false;
  bool logoUnreadable_ = false;
  bool diskFull_ = false;
};

}  // namespace tw
