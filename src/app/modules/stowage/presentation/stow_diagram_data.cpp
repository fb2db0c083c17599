#include "modules/stowage/presentation/stow_diagram_data.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tw {

StowDiagramData StowDiagramData::build(const std::vector<StowEntry>& entries, const std::vector<StowGrade>& grades,
                                       const std::vector<StowHold>& holds) {
  std::unordered_map<long long, const StowGrade*> gradeById;
  for (const StowGrade& grade : grades) gradeById.emplace(grade.id, &grade);
  std::unordered_set<long long> usedGrades;

  StowDiagramData data;
  data.holds.reserve(holds.size());
  for (const StowHold& hold : holds) {
    std::vector<const StowEntry*> loaded;
    for (const StowEntry& entry : entries) {
      if (entry.holdId == hold.id && entry.tonnageMt && *entry.tonnageMt > 0) loaded.push_back(&entry);
    }
    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const StowEntry* a, const StowEntry* b) { return a->layerOrder < b->layerOrder; });
    StowDiagramHold out;
    out.holdNo = hold.holdNo;
    for (const StowEntry* entry : loaded) out.totalMt += *entry->tonnageMt;
    for (const StowEntry* entry : loaded) {
      const auto grade = gradeById.find(entry->gradeId);
      if (grade == gradeById.end()) continue;
      const double tonnage = *entry->tonnageMt;
      out.layers.push_back(
          {grade->second->name, grade->second->colour, tonnage, out.totalMt > 0 ? tonnage / out.totalMt : 0.0});
      usedGrades.insert(entry->gradeId);
    }
    data.holds.push_back(std::move(out));
  }
  for (const StowGrade& grade : grades) {
    if (usedGrades.count(grade.id)) data.legend.push_back({grade.name, grade.colour});
  }
  return data;
}

}  // namespace tw
