#include "core/guide/module_guides.h"

namespace tw {

const ModuleGuide& stowagePlanGuide() {
  static const ModuleGuide guide{
      QStringLiteral("Stowage Plan Guide"),
      {
          GuideSection{
              QStringLiteral("Overview"),
              QStringLiteral("The stowage plan module works out how the cargo grades are spread over the ship's holds "
                             "and draws the result, ready for the loading plan and the stowage plan documents."),
              {},
              std::nullopt,
              {QStringLiteral("stowage plan"), QStringLiteral("distribution"), QStringLiteral("diagram"),
               QStringLiteral("intro"), QStringLiteral("start")},
          },
          GuideSection{
              QStringLiteral("Create a job and vessel particulars"),
              QStringLiteral("Tap Create New Job and enter the vessel, port and date. On the job card, open Ship's "
                             "Particulars to enter the vessel's details by hand or to read them from a photo of the "
                             "particulars sheet."),
              {},
              std::nullopt,
              {QStringLiteral("new job"), QStringLiteral("particulars"), QStringLiteral("vessel details"),
               QStringLiteral("OCR"), QStringLiteral("photo"), QStringLiteral("extract")},
          },
          GuideSection{
              QStringLiteral("Setup — holds, capacities and grades"),
              QStringLiteral("Before planning, describe the ship and its cargo: the number of holds, what each hold "
                             "can take, and the grades or parcels to be loaded."),
              {QStringLiteral("Open the job and go to Setup."), QStringLiteral("Enter each hold with its capacity."),
               QStringLiteral("Add the cargo grades with their quantities.")},
              std::nullopt,
              {QStringLiteral("setup"), QStringLiteral("holds"), QStringLiteral("capacity"), QStringLiteral("grades"),
               QStringLiteral("parcels"), QStringLiteral("cargo grades"), QStringLiteral("job settings")},
          },
          GuideSection{
              QStringLiteral("Distribution"),
              QStringLiteral("The distribution grid shows how many tonnes of each grade go into each hold, layer by "
                             "layer."),
              {QStringLiteral("Open Distribution and enter the tonnes of each grade in each hold."),
               QStringLiteral("Check the totals against the quantities of the grades.")},
              std::nullopt,
              {QStringLiteral("distribution"), QStringLiteral("tonnage"), QStringLiteral("grid"),
               QStringLiteral("layers"), QStringLiteral("tiers"), QStringLiteral("transit drafts"),
               QStringLiteral("forward"), QStringLiteral("aft"), QStringLiteral("quantity")},
          },
          GuideSection{
              QStringLiteral("Planner"),
              QStringLiteral("The planner proposes how to share the grades over the holds in proportion to their "
                             "capacities. Review the proposal, take it into the grid and adjust it by hand."),
              {},
              std::nullopt,
              {QStringLiteral("planner"), QStringLiteral("suggestion"), QStringLiteral("auto distribute"),
               QStringLiteral("seed"), QStringLiteral("allocate")},
          },
          GuideSection{
              QStringLiteral("The diagram"),
              QStringLiteral("The diagram draws the ship from the side with each hold's cargo in layers, coloured by "
                             "grade, so that you can check the plan at a glance."),
              {},
              std::nullopt,
              {QStringLiteral("diagram"), QStringLiteral("profile"), QStringLiteral("side view"),
               QStringLiteral("layers"), QStringLiteral("chips"), QStringLiteral("drawing"),
               QStringLiteral("plan view")},
          },
          GuideSection{
              QStringLiteral("Export and reports"),
              QStringLiteral("Export builds the loading plan and the stowage plan as Word documents on your "
                             "letterhead, ready to save, sign and send."),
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
