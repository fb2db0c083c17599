#pragma once
// The user guides of the four inspection modules, opened from each module's
// home screen ("User Guide") on the route "/guide".

#include "core/guide/module_guide.h"

namespace tw {

const ModuleGuide& draftSurveyGuide();
const ModuleGuide& holdConditionGuide();
const ModuleGuide& coilInspectionGuide();
const ModuleGuide& stowagePlanGuide();

}  // namespace tw
