#include "modules/steel_coil/v2/constants/steel_coil_issue_catalog.h"

namespace tw::coil {

std::span<const SteelCoilSubOption> subOptionsFor(std::string_view kind) {
  if (kind == kRustCause) return rustCauseSubOptions;
  if (kind == kMoistureExtent) return moistureExtentSubOptions;
  return {};
}

const SteelCoilIssueCategory* findSteelCoilIssue(std::string_view id) {
  for (const SteelCoilIssueCategory& issue : steelCoilIssueCategories) {
    if (issue.id == id) return &issue;
  }
  return nullptr;
}

QColor colorForIssueGroup(std::string_view group) {
  using namespace issue_groups;
  if (group == kRust) return QColor(0xF5, 0x7C, 0x00);
  if (group == kMoisture) return QColor(0x19, 0x76, 0xD2);
  if (group == kEdge || group == kCircumference || group == kEye) return QColor(0xD3, 0x2F, 0x2F);
  if (group == kShape) return QColor(0x7B, 0x1F, 0xA2);
  if (group == kPackaging) return QColor(0xF9, 0xA8, 0x25);
  if (group == kContamination) return QColor(0x00, 0x89, 0x7B);
  if (group == kHeat) return QColor(0xE6, 0x4A, 0x19);
  return QColor::fromRgba(kUnknownIssueGroupColor);
}

QColor colorForIssue(const QString& issueId) {
  const QByteArray id = issueId.toUtf8();
  const SteelCoilIssueCategory* issue =
      findSteelCoilIssue(std::string_view(id.constData(), static_cast<std::size_t>(id.size())));
  return issue ? colorForIssueGroup(issue->group) : QColor::fromRgba(kUnknownIssueGroupColor);
}

}  // namespace tw::coil
