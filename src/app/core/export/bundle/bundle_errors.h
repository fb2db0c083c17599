#pragma once
// The errors of job bundles. Every one carries the sentence shown to the user
// (message) and a text form for logs and crash reports (what()).

#include <QString>

#include <exception>
#include <string>

namespace tw {

class JobBundleError : public std::exception {
 public:
  // The sentence the screens show.
  virtual QString message() const = 0;
  // The text form for logs and crash reports.
  QString text() const { return QString::fromStdString(text_); }
  const char* what() const noexcept override { return text_.c_str(); }

 protected:
  void setText(const QString& text) { text_ = text.toStdString(); }

 private:
  std::string text_;
};

// The container or a JSON entry cannot be read at all.
class BundleCorruptError : public JobBundleError {
 public:
  explicit BundleCorruptError(QString detail);
  QString message() const override;
  const QString& detail() const { return detail_; }

 private:
  QString detail_;
};

// The content reads but breaks a rule of the format.
class BundleFormatError : public JobBundleError {
 public:
  explicit BundleFormatError(QString detail);
  QString message() const override;
  const QString& detail() const { return detail_; }

 private:
  QString detail_;
};

// Written by a newer program: a format or schema version above this one's.
class BundleTooNewError : public JobBundleError {
 public:
  BundleTooNewError(long long formatVersion, long long schemaVersion);
  QString message() const override;
  long long formatVersion() const { return formatVersion_; }
  long long schemaVersion() const { return schemaVersion_; }

 private:
  long long formatVersion_;
  long long schemaVersion_;
};

// A job's module has no codec on this installation.
class BundleModuleUnavailableError : public JobBundleError {
 public:
  explicit BundleModuleUnavailableError(QString module);
  QString message() const override;
  const QString& module() const { return module_; }

 private:
  QString module_;
};

}  // namespace tw
