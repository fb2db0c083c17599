#pragma once
// The surveyor's company as it heads every exported report: name, address,
// phone, e-mail, website and the logo's place under the documents folder.
// Every field is text, "" when unset.

#include "core/utils/json.h"

#include <QString>

#include <optional>

namespace tw {

// Fields to replace in CompanyConfig::copyWith; a field left out keeps its
// value, "" clears it.
struct CompanyConfigChanges {
  std::optional<QString> companyName = std::nullopt;
  std::optional<QString> address = std::nullopt;
  std::optional<QString> phone = std::nullopt;
  std::optional<QString> email = std::nullopt;
  std::optional<QString> website = std::nullopt;
  std::optional<QString> logoPath = std::nullopt;
};

struct CompanyConfig {
  QString companyName;
  QString address;
  QString phone;
  QString email;
  QString website;
  QString logoPath;  // "company/logo.png" when a logo is stored, else ""

  // All six fields are "" (a field of blanks counts as filled).
  bool isEmpty() const;
  bool hasLogo() const { return !logoPath.isEmpty(); }

  CompanyConfig copyWith(const CompanyConfigChanges& changes) const;

  // The six members "companyName", "address", "phone", "email", "website",
  // "logoPath" in that order, each a string.
  Json toJson() const;
  // A missing or null member gives "", any other value its text (123 -> "123").
  static CompanyConfig fromJson(const Json& object);
  QString encode() const;
  // The stored text read back: none, blank, malformed JSON or JSON that is not
  // an object give the empty profile.
  static CompanyConfig decode(const std::optional<QString>& text);

  bool operator==(const CompanyConfig&) const = default;
};

}  // namespace tw
