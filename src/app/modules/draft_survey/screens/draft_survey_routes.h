#pragma once
// The draft survey module's named routes and its home screen. A route whose
// screen is not part of the program yet opens a placeholder.

#include "shell/screen_builder.h"

#include <QLatin1StringView>

namespace tw {

class RouteTable;

namespace routes {
inline constexpr QLatin1StringView kDraftSurvey{"/draft-survey"};
inline constexpr QLatin1StringView kDraftSurveyNew{"/draft-survey/new"};
inline constexpr QLatin1StringView kDraftSurveyJob{"/draft-survey/job"};
inline constexpr QLatin1StringView kDraftSurveyPastJobs{"/draft-survey/past-jobs"};
inline constexpr QLatin1StringView kDraftSurveyPastJob{"/draft-survey/past-job"};
}  // namespace routes

// The home screen: built by the route "/draft-survey" and by the hub card.
QWidget* buildDraftSurveyHome(const RouteContext& context);

// The survey entry screen of one survey, titled title.
QWidget* buildDsSurveyScreen(long long surveyId, long long jobId, const QString& title);
// The deductions screen of one survey, under its caption.
QWidget* buildDsDeductionsScreen(long long jobId, long long surveyId, const QString& caption);

// Adds the module's routes to the table, in this order.
void addDraftSurveyRoutes(RouteTable& table);

}  // namespace tw
