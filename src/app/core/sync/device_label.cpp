#include "core/sync/device_label.h"

#include "core/utils/log.h"
#include "platform/device_info.h"
#include "platform/platform_registry.h"

#include <exception>

namespace tw {

DeviceLabel::DeviceLabel() : DeviceLabel([] { return platform<DeviceInfo>().computerName(); }) {}

DeviceLabel::DeviceLabel(NameSource source) : source_(std::move(source)) {}

DeviceLabel& DeviceLabel::instance() {
  static DeviceLabel label;
  return label;
}

// Copies are returned: QCoro's promise moves from a non-const lvalue given to co_return.
QCoro::Task<QString> DeviceLabel::get() {
  if (cached_) co_return QString(*cached_);
  QString name;
  try {
    name = source_();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[DeviceLabel]"), QStringLiteral("lookup failed: ") + QString::fromUtf8(e.what()));
    name.clear();
  } catch (...) {
    logLine(QStringLiteral("[DeviceLabel]"), QStringLiteral("lookup failed: unknown error"));
    name.clear();
  }
  if (name.trimmed().isEmpty()) name = QString::fromLatin1(kFallback);
  cached_ = trim(name);
  co_return QString(*cached_);
}

QString DeviceLabel::trim(const QString& text) {
  QString trimmed = text.trimmed();
  qsizetype end = 0;
  int codePoints = 0;
  while (end < trimmed.size() && codePoints < kMaxCodePoints) {
    const bool pair =
        trimmed.at(end).isHighSurrogate() && end + 1 < trimmed.size() && trimmed.at(end + 1).isLowSurrogate();
    end += pair ? 2 : 1;
    ++codePoints;
  }
  if (end == trimmed.size()) return trimmed;
  trimmed.truncate(end);
  while (!trimmed.isEmpty() && trimmed.back().isSpace()) trimmed.chop(1);
  return trimmed;
}

}  // namespace tw
