#include "core/export/bundle/bundle_errors.h"

namespace tw {

BundleCorruptError::BundleCorruptError(QString detail) : detail_(std::move(detail)) {
  setText(QStringLiteral("BundleCorruptError: ") + message() + QStringLiteral(" (") + detail_ + QLatin1Char(')'));
}

QString BundleCorruptError::message() const {
  return QStringLiteral("This file is not a valid Tidewick job file or is damaged.");
}

BundleFormatError::BundleFormatError(QString detail) : detail_(std::move(detail)) {
  setText(QStringLiteral("BundleFormatError: ") + detail_);
}

QString BundleFormatError::message() const {
  return QStringLiteral("This job file has an unexpected layout: ") + detail_;
}

BundleTooNewError::BundleTooNewError(long long formatVersion, long long schemaVersion)
    : formatVersion_(formatVersion), schemaVersion_(schemaVersion) {
  setText(QStringLiteral("BundleTooNewError: format %1, schema %2").arg(formatVersion_).arg(schemaVersion_));
}

QString BundleTooNewError::message() const {
  return QStringLiteral("This file was made by a newer Tidewick. Update Tidewick first.");
}

BundleModuleUnavailableError::BundleModuleUnavailableError(QString module) : module_(std::move(module)) {
  setText(QStringLiteral("BundleModuleUnavailableError: ") + module_);
}

QString BundleModuleUnavailableError::message() const {
  return QStringLiteral("This job is from a module (") + module_ +
         QStringLiteral(") that is not available on this app.");
}

}  // namespace tw
