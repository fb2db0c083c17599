#include "core/company/company_config.h"

#include "core/utils/number_text.h"

namespace tw {
namespace {

QString memberText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  const Json& value = *it;
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.is_number_integer()) return QString::fromStdString(dumpJson(value));
  if (value.is_number_float()) return QString::fromStdString(doubleText(value.get<double>()));
  return QString::fromStdString(dumpJson(value));
}

}  // namespace

bool CompanyConfig::isEmpty() const {
  return companyName.isEmpty() && address.isEmpty() && phone.isEmpty() && email.isEmpty() && website.isEmpty() &&
         logoPath.isEmpty();
}

CompanyConfig CompanyConfig::copyWith(const CompanyConfigChanges& changes) const {
  CompanyConfig out = *this;
  if (changes.companyName) out.companyName = *changes.companyName;
  if (changes.address) out.address = *changes.address;
  if (changes.phone) out.phone = *changes.phone;
  if (changes.email) out.email = *changes.email;
  if (changes.website) out.website = *changes.website;
  if (changes.logoPath) out.logoPath = *changes.logoPath;
  return out;
}

Json CompanyConfig::toJson() const {
  Json json = Json::object();
  json["companyName"] = companyName.toStdString();
  json["address"] = address.toStdString();
  json["phone"] = phone.toStdString();
  json["email"] = email.toStdString();
  json["website"] = website.toStdString();
  json["logoPath"] = logoPath.toStdString();
  return json;
}

CompanyConfig CompanyConfig::fromJson(const Json& object) {
  if (!object.is_object()) return {};
  return CompanyConfig{memberText(object, "companyName"), memberText(object, "address"),
                       memberText(object, "phone"),       memberText(object, "email"),
                       memberText(object, "website"),     memberText(object, "logoPath")};
}

QString CompanyConfig::encode() const { return QString::fromStdString(dumpJson(toJson())); }

CompanyConfig CompanyConfig::decode(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return {};
  const QByteArray utf8 = text->toUtf8();
  const std::optional<Json> parsed = tryParseJson(std::string_view(utf8.constData(), utf8.size()));
  if (!parsed || !parsed->is_object()) return {};
  return fromJson(*parsed);
}

}  // namespace tw
