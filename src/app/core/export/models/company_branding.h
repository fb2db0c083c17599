#pragma once
// The surveyor's company as every report header prints it. Built field by
// field from the company profile just before a document is written; the logo
// travels separately as bytes.

#include <QString>

namespace tw {

struct CompanyBranding {
  QString companyName;
  QString address;  // may hold several lines separated by line feeds
  QString phone;
  QString email;
  QString website;

  bool operator==(const CompanyBranding&) const = default;
};

}  // namespace tw
