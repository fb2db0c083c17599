#pragma once
// The texts under which a coil's chosen issues are shown on screen and in the
// report. They never fail: an id the catalogue lacks shows as "?" and the id.

#include "modules/steel_coil/v2/models/coil.h"

#include <QList>
#include <QString>

namespace tw::coil {

// The issue's label, with " — " and the sub-option's label when it has one
// (looked up among every sub-option, whatever the issue's kind). An unknown
// issue id gives "?<id>" (and " — ?<sub>" with a sub-option); an unknown
// sub-option id gives "?<sub>" after the dash.
QString displayLabelForIssue(const SelectedIssue& issue);

// The labels in list order, one per line; empty for no issues.
QString displayLabelsForIssues(const QList<SelectedIssue>& issues);

// The labels, then the line "Silver Nitrate Test: Positive" for a positive
// test; a negative or missing test adds nothing.
QString reportIssuesText(const QList<SelectedIssue>& issues, SilverNitrateResult silverNitrate);

}  // namespace tw::coil
