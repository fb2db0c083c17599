#include "core/guide/module_guides.h"

namespace tw {

const ModuleGuide& holdConditionGuide() {
  static const ModuleGuide guide{
      QStringLiteral("Hold Condition Guide"),
      {
          GuideSection{
              QStringLiteral("Overview"),
              QStringLiteral("The Hold Condition module records a hold-by-hold inspection: areas, findings with "
                             "photographs, and recommendations, exported as a report on your company letterhead."),
              {},
              std::nullopt,
              {QStringLiteral("hold condition"), QStringLiteral("inspection"), QStringLiteral("survey"),
               QStringLiteral("intro"), QStringLiteral("start")},
          },
          GuideSection{
              QStringLiteral("Create a job and vessel particulars"),
              QStringLiteral(
                  "A job holds the vessel, port and all inspected areas. Vessel particulars can be captured from a "
                  "photo of the ship's particulars sheet or entered manually, and carry into the report."),
              {},
              std::nullopt,
              {QStringLiteral("new job"), QStringLiteral("particulars"), QStringLiteral("vessel details"),
               QStringLiteral("OCR"), QStringLiteral("photo"), QStringLiteral("extract")},
          },
          GuideSection{
              QStringLiteral("Areas"),
              QStringLiteral("Add an area for each hold inspected — the hold number identifies it. Each area collects "
                             "its own findings and photographs, and the report presents the inspection hold by hold."),
              {QStringLiteral("On the job page, tap Add Area and set the hold number."),
               QStringLiteral("Open the area to record findings.")},
              std::nullopt,
              {QStringLiteral("hold"), QStringLiteral("area"), QStringLiteral("cargo hold"), QStringLiteral("tank top"),
               QStringLiteral("hatch"), QStringLiteral("add area")},
          },
          GuideSection{
              QStringLiteral("Findings and photographs"),
              QStringLiteral(
                  "Inside an area, record findings issue-first: pick the issue, then attach the photographs that "
                  "evidence it. Photographs are bucketed under their finding, so the report shows each issue with its "
                  "own evidence. General photographs of the hold sit alongside the findings."),
              {QStringLiteral("Open the area and add a finding."), QStringLiteral("Select the issue and describe it."),
               QStringLiteral("Attach photographs to the finding.")},
              QStringLiteral("Shoot wide first, then close — the report reads best with context before detail."),
              {QStringLiteral("finding"), QStringLiteral("defect"), QStringLiteral("damage"), QStringLiteral("rust"),
               QStringLiteral("scale"), QStringLiteral("photo"), QStringLiteral("evidence"), QStringLiteral("issue"),
               QStringLiteral("coating"), QStringLiteral("corrosion")},
          },
          GuideSection{
              QStringLiteral("Recommendations"),
              QStringLiteral("Record recommendations for the job as a whole — cleaning, repairs, follow-up. Past jobs "
                             "are available as reference while writing them."),
              {},
              std::nullopt,
              {QStringLiteral("recommendation"), QStringLiteral("action"), QStringLiteral("repair"),
               QStringLiteral("cleaning"), QStringLiteral("follow up")},
          },
          GuideSection{
              QStringLiteral("Report export and completing"),
              QStringLiteral(
                  "Export the report as a Word document on your company letterhead — logo and details come from "
                  "Settings, Company Details. Exports are kept under Past Reports. Mark the job complete when the file "
                  "is closed; a completed job can be reactivated if the file reopens."),
              {},
              std::nullopt,
              {QStringLiteral("export"), QStringLiteral("report"), QStringLiteral("Word"), QStringLiteral("docx"),
               QStringLiteral("letterhead"), QStringLiteral("share"), QStringLiteral("complete"),
               QStringLiteral("reactivate"), QStringLiteral("past jobs")},
          },
      },
  };
  return guide;
}

}  // namespace tw
