#include "modules/steel_coil/v2/utils/issue_labels.h"

#include "modules/steel_coil/v2/constants/steel_coil_issue_catalog.h"

#include <QStringList>

namespace tw::coil {
namespace {

const QString kDash = QStringLiteral(" \u2014 ");

std::string_view view(const QByteArray& utf8) {
  return std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

QString subOptionLabel(const QString& subId) {
  const QByteArray id = subId.toUtf8();
  for (const SteelCoilSubOption& option : allSteelCoilSubOptions) {
    if (option.id == view(id)) return option.labelText();
  }
  return QStringLiteral("?") + subId;
}

}  // namespace

QString displayLabelForIssue(const SelectedIssue& issue) {
  const QByteArray id = issue.id.toUtf8();
  const SteelCoilIssueCategory* category = findSteelCoilIssue(view(id));
  if (!category) {
    QString label = QStringLiteral("?") + issue.id;
    if (issue.sub) label += kDash + QStringLiteral("?") + *issue.sub;
    return label;
  }
  if (!issue.sub) return category->labelText();
  return category->labelText() + kDash + subOptionLabel(*issue.sub);
}

QString displayLabelsForIssues(const QList<SelectedIssue>& issues) {
  QStringList labels;
  labels.reserve(issues.size());
  for (const SelectedIssue& issue : issues) labels << displayLabelForIssue(issue);
  return labels.join(QLatin1Char('\n'));
}

QString reportIssuesText(const QList<SelectedIssue>& issues, SilverNitrateResult silverNitrate) {
  QString text = displayLabelsForIssues(issues);
  if (silverNitrate == SilverNitrateResult::positive) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += QStringLiteral("Silver Nitrate Test: Positive");
  }
  return text;
}

}  // namespace tw::coil
