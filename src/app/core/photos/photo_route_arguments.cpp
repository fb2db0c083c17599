#include "core/photos/photo_route_arguments.h"

namespace tw {
namespace {

bool isGiven(const QVariant& value) { return value.isValid() && !value.isNull(); }

bool isWholeNumber(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
  }
}

[[noreturn]] void wrongType(const QString& key, const char* wanted, const QVariant& value) {
  throw RouteArgumentTypeError(QStringLiteral("The argument \"%1\" must be %2, not %3")
                                   .arg(key, QLatin1String(wanted), QLatin1String(value.typeName()))
                                   .toStdString());
}

}  // namespace

std::optional<long long> integerArgument(const QVariantMap& arguments, const QString& key) {
  const QVariant value = arguments.value(key);
  if (!isGiven(value) || !isWholeNumber(value)) return std::nullopt;
  return value.toLongLong();
}

std::optional<QString> textArgument(const QVariantMap& arguments, const QString& key) {
  const QVariant value = arguments.value(key);
  if (!isGiven(value) || value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

std::optional<long long> optionalIntegerArgument(const QVariantMap& arguments, const QString& key) {
  const QVariant value = arguments.value(key);
  if (!isGiven(value)) return std::nullopt;
  if (!isWholeNumber(value)) wrongType(key, "an integer", value);
  return value.toLongLong();
}

std::optional<QString> optionalTextArgument(const QVariantMap& arguments, const QString& key) {
  const QVariant value = arguments.value(key);
  if (!isGiven(value)) return std::nullopt;
  if (value.typeId() != QMetaType::QString) wrongType(key, "a text", value);
  return value.toString();
}

std::optional<bool> optionalFlagArgument(const QVariantMap& arguments, const QString& key) {
  const QVariant value = arguments.value(key);
  if (!isGiven(value)) return std::nullopt;
  if (value.typeId() != QMetaType::Bool) wrongType(key, "a flag", value);
  return value.toBool();
}

}  // namespace tw
