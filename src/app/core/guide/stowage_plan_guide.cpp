#include "core/guide/module_guides.h"

namespace tw {

const ModuleGuide& stowagePlanGuide() {
  static const ModuleGuide guide{
      QStringLiteral("Stowage Plan Guide"),
      {
          GuideSection{
              QStringLiteral("Overview"),
              QStringLiteral(
                  "This module produces a stowage plan the way receivers expect to read it, and the diagram is "
                  "the document: set up the holds and grades, enter the distribution, then export a plan "
                  "with the vessel profile, the tonnage laid into each hold, the transit drafts and the "
                  "signatures."),
              {},
              std::nullopt,
              {QStringLiteral("stowage plan"), QStringLiteral("distribution"), QStringLiteral("diagram"),
               QStringLiteral("intro"), QStringLiteral("start")},
          },
          GuideSection{
              QStringLiteral("Create a job and vessel particulars"),
              QStringLiteral(
                  "A job holds the vessel, the port, the cargo and the plan. The vessel's particulars can be "
                  "captured from a photo of the ship's particulars sheet or entered by hand."),
              {},
              std::nullopt,
              {QStringLiteral("new job"), QStringLiteral("particulars"), QStringLiteral("vessel details"),
               QStringLiteral("OCR"), QStringLiteral("photo"), QStringLiteral("extract")},
          },
          GuideSection{
              QStringLiteral("Setup — holds, capacities and grades"),
              QStringLiteral("Setup defines the holds and their capacities, the cargo grades and the job settings. It "
                             "comes first, because the grid and the diagram are built from it."),
              {QStringLiteral("Open Setup from the job page."), QStringLiteral("Enter the holds and their capacities."),
               QStringLiteral("Add the grades with their descriptions.")},
              std::nullopt,
              {QStringLiteral("setup"), QStringLiteral("holds"), QStringLiteral("capacity"), QStringLiteral("grades"),
               QStringLiteral("parcels"), QStringLiteral("cargo grades"), QStringLiteral("job settings")},
          },
          GuideSection{
              QStringLiteral("Distribution"),
              QStringLiteral(
                  "The grid takes the tonnage per hold and grade, layer by layer where grades are stowed over "
                  "one another. The final view also takes the forward and aft transit drafts, entered "
                  "when they are known."),
              {QStringLiteral("Open Distribution and enter the tonnage for each hold and grade."),
               QStringLiteral("In the final view, enter the transit drafts forward and aft.")},
              std::nullopt,
              {QStringLiteral("distribution"), QStringLiteral("tonnage"), QStringLiteral("grid"),
               QStringLiteral("layers"), QStringLiteral("tiers"), QStringLiteral("transit drafts"),
               QStringLiteral("forward"), QStringLiteral("aft"), QStringLiteral("quantity")},
          },
          GuideSection{
              QStringLiteral("Planner"),
              QStringLiteral("The planner suggests a distribution from the hold capacities and the grade totals as a "
                             "starting point, to be adjusted in the grid: a seed, not the answer."),
              {},
              std::nullopt,
              {QStringLiteral("planner"), QStringLiteral("suggestion"), QStringLiteral("auto distribute"),
               QStringLiteral("seed"), QStringLiteral("allocate")},
          },
          GuideSection{
              QStringLiteral("The diagram"),
              QStringLiteral(
                  "The diagram draws the vessel in side profile with the tonnage layers stacked in each hold "
                  "and a chip naming each layer's grade and tonnage. What is on screen is what exports."),
              {},
              std::nullopt,
              {QStringLiteral("diagram"), QStringLiteral("profile"), QStringLiteral("side view"),
               QStringLiteral("layers"), QStringLiteral("chips"), QStringLiteral("drawing"),
               QStringLiteral("plan view")},
          },
          GuideSection{
              QStringLiteral("Export and reports"),
              QStringLiteral(
                  "Export from Export & Reports on the job page. The plan goes out on the company letterhead "
                  "with the cargo summary, the diagram, the transit drafts and the signature blocks, and "
                  "every export stays with the job."),
              {},
              std::nullopt,
              {QStringLiteral("export"), QStringLiteral("report"), QStringLiteral("Word"), QStringLiteral("docx"),
               QStringLiteral("letterhead"), QStringLiteral("signatures"), QStringLiteral("share")},
          },
      },
  };
  return guide;
}

}  // namespace tw
