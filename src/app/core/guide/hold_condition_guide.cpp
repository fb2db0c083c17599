#include "core/guide/module_guides.h"

namespace tw {

const ModuleGuide& holdConditionGuide() {
  static const ModuleGuide guide{
      QStringLiteral("Hold Condition Guide"),
      {
          GuideSection{
              QStringLiteral("Overview"),
              QStringLiteral("The hold condition module records the state of a vessel's cargo spaces before "
                             "loading: each area you inspect, what you found there with photographs, and the "
                             "recommendations that follow. The result exports as a Word report on your company "
                             "letterhead."),
              {},
              std::nullopt,
              {QStringLiteral("hold condition"), QStringLiteral("inspection"), QStringLiteral("survey"),
               QStringLiteral("intro"), QStringLiteral("start")},
          },
          GuideSection{
              QStringLiteral("Create a job and vessel particulars"),
              QStringLiteral("Tap Create New Job and enter the vessel, port and date of the inspection. On the job "
                             "card, open Ship's Particulars to enter the vessel's details by hand or to read them "
                             "from a photo of the particulars sheet."),
              {},
              std::nullopt,
              {QStringLiteral("new job"), QStringLiteral("particulars"), QStringLiteral("vessel details"),
               QStringLiteral("OCR"), QStringLiteral("photo"), QStringLiteral("extract")},
          },
          GuideSection{
              QStringLiteral("Areas"),
              QStringLiteral("An area is one part of the ship you inspect, such as a cargo hold, its tank top or its "
                             "hatch covers. Findings and their photographs belong to an area."),
              {QStringLiteral("On the job card, tap Add Area and choose or name the area."),
               QStringLiteral("Open the area to record its findings.")},
              std::nullopt,
              {QStringLiteral("hold"), QStringLiteral("area"), QStringLiteral("cargo hold"), QStringLiteral("tank top"),
               QStringLiteral("hatch"), QStringLiteral("add area")},
          },
          GuideSection{
              QStringLiteral("Findings and photographs"),
              QStringLiteral("A finding describes one defect or observation in an area, for example loose scale, "
                             "coating breakdown or damaged fittings, with photographs as evidence."),
              {QStringLiteral("Open an area and tap Add Finding."),
               QStringLiteral("Choose the kind of finding and its location, and add a short description."),
               QStringLiteral("Take photographs or add them from the computer.")},
              QStringLiteral("Photograph each finding from a distance and close up, so the report shows both where "
                             "it is and what it looks like."),
              {QStringLiteral("finding"), QStringLiteral("defect"), QStringLiteral("damage"), QStringLiteral("rust"),
               QStringLiteral("scale"), QStringLiteral("photo"), QStringLiteral("evidence"), QStringLiteral("issue"),
               QStringLiteral("coating"), QStringLiteral("corrosion")},
          },
          GuideSection{
              QStringLiteral("Recommendations"),
              QStringLiteral("The app proposes recommendations from the recorded findings, such as cleaning, repairs "
                             "or a second inspection. Review them on the Recommendations screen, change the wording "
                             "and add your own before export."),
              {},
              std::nullopt,
              {QStringLiteral("recommendation"), QStringLiteral("action"), QStringLiteral("repair"),
               QStringLiteral("cleaning"), QStringLiteral("follow up")},
          },
          GuideSection{
              QStringLiteral("Report export and completing"),
              QStringLiteral("Export builds the hold condition report as a Word document on your letterhead, with "
                             "every area, finding and photograph. Mark the job complete when the inspection is "
                             "closed; it moves to Past Jobs, from where you can open it again."),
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
