/*
 * Holds which coil issues are ticked and the sub-option chosen for each, in the order of ticking.
 * Changes emit changed() with the issue's id, and a ticked issue that still needs a sub-option is
 * highlighted and keeps canClose() false. The groups for display are built once and shared by all
 * instances.
 */
#include "modules/steel_coil/v2/screens/issue_selector_controller.h"

namespace tw::coil {

namespace {

// An unknown id gives false, so such an issue can be ticked without being highlighted or blocking
// the close.
bool takesSubOption(const QString& issueId) {
  const SteelCoilIssueCategory* issue = findSteelCoilIssue(issueId.toStdString());
  return issue && issue->subOptionKind.has_value();
}

bool isMechanicalGroup(std::string_view group) {
  return group == issue_groups::kEdge || group == issue_groups::kCircumference || group == issue_groups::kEye;
}

}  // namespace

IssueSelectorController::IssueSelectorController(const QList<SelectedIssue>& initial, QObject* parent)
    : QObject(parent) {
  // A repeated id keeps its first place but takes the last sub-option: A with x, B, A with y
  // becomes A with y, B.
  for (const SelectedIssue& issue : initial) {
    const int at = indexOf(issue.id);
    if (at >= 0)
      selections_[at].second = issue.sub;
    else
      selections_.append({issue.id, issue.sub});
  }
}

const QList<IssueSelectorController::Group>& IssueSelectorController::groups() {
  static const QList<Group> grouped = [] {
    QList<Group> result;
    bool bandShown = false;
    for (const SteelCoilIssueCategory& issue : steelCoilIssueCategories) {
      // The search covers all groups so far, so issues of one group need not be adjacent in the
      // table.
      auto it = std::find_if(result.begin(), result.end(),
                             [&](const Group& group) { return group.name == issue.groupText(); });
      if (it == result.end()) {
        Group group{issue.groupText(), false, {}};
        // Only the first mechanical group gets the band, however many follow.
        if (!bandShown && isMechanicalGroup(issue.group)) {
          group.bandBefore = true;
          bandShown = true;
        }
        result.append(group);
        // append() may move the list's storage and invalidate iterators, so the new group is
        // looked up again.
        it = std::prev(result.end());
      }
      it->issues.append(&issue);
    }
    return result;
  }();
  return grouped;
}

int IssueSelectorController::indexOf(const QString& issueId) const {
  for (int i = 0; i < selections_.size(); ++i)
    if (selections_[i].first == issueId) return i;
  return -1;
}

bool IssueSelectorController::isTicked(const QString& issueId) const { return indexOf(issueId) >= 0; }

std::optional<QString> IssueSelectorController::subOptionOf(const QString& issueId) const {
  const int at = indexOf(issueId);
  return at >= 0 ? selections_[at].second : std::nullopt;
}

bool IssueSelectorController::isHighlighted(const QString& issueId) const {
  const int at = indexOf(issueId);
  return at >= 0 && !selections_[at].second && takesSubOption(issueId);
}

void IssueSelectorController::setTicked(const QString& issueId, bool ticked) {
  const int at = indexOf(issueId);
  // Setting the state an issue already has emits nothing.
  if (ticked == (at >= 0)) return;
  if (ticked)
    selections_.append({issueId, std::nullopt});
  else
    selections_.removeAt(at);
  Q_EMIT changed(issueId);
}

void IssueSelectorController::chooseSubOption(const QString& issueId, const QString& subOptionId) {
  const int at = indexOf(issueId);
  if (at < 0 || selections_[at].second == subOptionId) return;
  selections_[at].second = subOptionId;
  Q_EMIT changed(issueId);
}

void IssueSelectorController::clearAll() {
  selections_.clear();
  // The id is empty because no single issue is meant; the signal is sent even if nothing was
  // ticked.
  Q_EMIT changed(QString());
}

// True for an empty selection as well; otherwise no ticked issue may be highlighted.
bool IssueSelectorController::canClose() const {
  return std::none_of(selections_.begin(), selections_.end(),
                      [](const auto& entry) { return !entry.second && takesSubOption(entry.first); });
}

// Unticking an issue and ticking it again moves it to the end of this list.
QList<SelectedIssue> IssueSelectorController::toList() const {
  QList<SelectedIssue> list;
  list.reserve(selections_.size());
  for (const auto& [id, sub] : selections_) list.append(SelectedIssue{id, sub});
  return list;
}

QString IssueSelectorController::titleText() const { return QStringLiteral("Select Issues (%1)").arg(count()); }

QString IssueSelectorController::doneText() const { return QStringLiteral("Done (%1 selected)").arg(count()); }

}  // namespace tw::coil
