#include "core/guide/module_guides.h"

namespace tw {

const ModuleGuide& coilInspectionGuide() {
  static const ModuleGuide guide{
      QStringLiteral("Coil Inspection Guide"),
      {
          GuideSection{
              QStringLiteral("Overview"),
              QStringLiteral("The coil inspection module records steel coils as they are loaded or discharged: each "
                             "coil's number, its condition and any damage, with photographs of the coil and its "
                             "label. The report lists every coil or only the damaged ones."),
              {},
              std::nullopt,
              {QStringLiteral("steel coil"), QStringLiteral("coils"), QStringLiteral("cargo damage"),
               QStringLiteral("tally"), QStringLiteral("intro"), QStringLiteral("start")},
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
              QStringLiteral("Adding coils"),
              QStringLiteral("Add the coils one at a time, either by reading the barcode on the coil's tag with the "
                             "camera or by typing its details."),
              {QStringLiteral("Open the job and tap Add Coil."),
               QStringLiteral("Scan the tag's barcode, or type the coil number and details."),
               QStringLiteral("Save the coil and go on to the next one.")},
              std::nullopt,
              {QStringLiteral("barcode"), QStringLiteral("scan"), QStringLiteral("camera"),
               QStringLiteral("coil number"), QStringLiteral("entry"), QStringLiteral("add coil"),
               QStringLiteral("label")},
          },
          GuideSection{
              QStringLiteral("Recording damage"),
              QStringLiteral("For each coil, record the damage you find (dents, edge damage, rust, wetness and "
                             "others) and photograph it."),
              {QStringLiteral("Open the coil and mark each kind of damage you see."),
               QStringLiteral("Add photographs of the damage and of the coil's tag.")},
              QStringLiteral("Photograph the tag together with the damage so that every photo can be traced to its "
                             "coil."),
              {QStringLiteral("damage"), QStringLiteral("dent"), QStringLiteral("rust"), QStringLiteral("telescoping"),
               QStringLiteral("edge damage"), QStringLiteral("wet"), QStringLiteral("stain"),
               QStringLiteral("reportable"), QStringLiteral("label photo"), QStringLiteral("issue")},
          },
          GuideSection{
              QStringLiteral("General photographs"),
              QStringLiteral("Photographs that belong to no single coil, such as the holds, the stowage or the "
                             "weather, go under General Photos on the job card. Take them with the camera or add "
                             "them from the computer."),
              {},
              std::nullopt,
              {QStringLiteral("general photos"), QStringLiteral("hold photos"), QStringLiteral("import"),
               QStringLiteral("gallery"), QStringLiteral("stowage photos")},
          },
          GuideSection{
              QStringLiteral("Report export"),
              QStringLiteral("Export builds the coil inspection report as a Word document on your letterhead. "
                             "Choose whether it lists every coil or only the damaged ones."),
              {},
              std::nullopt,
              {QStringLiteral("export"), QStringLiteral("report"), QStringLiteral("all coils"),
               QStringLiteral("damaged only"), QStringLiteral("Word"), QStringLiteral("docx"),
               QStringLiteral("letterhead"), QStringLiteral("share")},
          },
          GuideSection{
              QStringLiteral("Completing a job"),
              QStringLiteral("When every coil is recorded and the report exported, mark the job complete. It moves "
                             "to Past Jobs, from where you can open it again."),
              {},
              std::nullopt,
              {QStringLiteral("complete"), QStringLiteral("reactivate"), QStringLiteral("past jobs"),
               QStringLiteral("archive")},
          },
      },
  };
  return guide;
}

}  // namespace tw
