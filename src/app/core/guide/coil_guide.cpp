#include "core/guide/module_guides.h"

namespace tw {

const ModuleGuide& coilInspectionGuide() {
  static const ModuleGuide guide{
      QStringLiteral("Coil Inspection Guide"),
      {
          GuideSection{
              QStringLiteral("Overview"),
              QStringLiteral(
                  "The Coil Inspection module records steel coil condition against the tally: capture each coil, "
                  "flag damage with photographs, and export a report covering all coils or damaged coils "
                  "only."),
              {},
              std::nullopt,
              {QStringLiteral("steel coil"), QStringLiteral("coils"), QStringLiteral("cargo damage"),
               QStringLiteral("tally"), QStringLiteral("intro"), QStringLiteral("start")},
          },
          GuideSection{
              QStringLiteral("Create a job and vessel particulars"),
              QStringLiteral(
                  "A job holds the vessel, port and the coil tally. Vessel particulars can be captured from a "
                  "photo of the ship's particulars sheet or entered manually."),
              {},
              std::nullopt,
              {QStringLiteral("new job"), QStringLiteral("particulars"), QStringLiteral("vessel details"),
               QStringLiteral("OCR"), QStringLiteral("photo"), QStringLiteral("extract")},
          },
          GuideSection{
              QStringLiteral("Adding coils"),
              QStringLiteral("Coils enter by barcode or by data entry. Barcode mode uses the camera — scan the coil "
                             "label and the number is captured; data mode takes typed entry for labels the camera "
                             "cannot read. Both routes land the coil in the same list."),
              {QStringLiteral("From the job, choose barcode entry or data entry."),
               QStringLiteral("Scan or type the coil number."),
               QStringLiteral("Continue coil by coil — the list keeps the running count.")},
              std::nullopt,
              {QStringLiteral("barcode"), QStringLiteral("scan"), QStringLiteral("camera"),
               QStringLiteral("coil number"), QStringLiteral("entry"), QStringLiteral("add coil"),
               QStringLiteral("label")},
          },
          GuideSection{
              QStringLiteral("Recording damage"),
              QStringLiteral("For a damaged coil, select the issues from the damage selector and photograph the coil — "
                             "including the label, so the report ties the damage to the coil number beyond doubt. A "
                             "coil with recorded issues is a reportable coil."),
              {QStringLiteral("Open the coil and select the damage found."),
               QStringLiteral("Photograph the damage and the coil label.")},
              QStringLiteral("The label photograph is the anchor — take it even when the damage shot shows the "
                             "number."),
              {QStringLiteral("damage"), QStringLiteral("dent"), QStringLiteral("rust"), QStringLiteral("telescoping"),
               QStringLiteral("edge damage"), QStringLiteral("wet"), QStringLiteral("stain"),
               QStringLiteral("reportable"), QStringLiteral("label photo"), QStringLiteral("issue")},
          },
          GuideSection{
              QStringLiteral("General photographs"),
              QStringLiteral("General photographs — holds, stowage, discharge operations — attach to the job outside "
                             "any single coil, bucketed by hold. Photos can be imported in bulk from the device "
                             "gallery."),
              {},
              std::nullopt,
              {QStringLiteral("general photos"), QStringLiteral("hold photos"), QStringLiteral("import"),
               QStringLiteral("gallery"), QStringLiteral("stowage photos")},
          },
          GuideSection{
              QStringLiteral("Report export"),
              QStringLiteral(
                  "Export the report covering all coils or damaged coils only. The report goes out as a Word "
                  "document on your company letterhead; exports are kept under Past Reports."),
              {},
              std::nullopt,
              {QStringLiteral("export"), QStringLiteral("report"), QStringLiteral("all coils"),
               QStringLiteral("damaged only"), QStringLiteral("Word"), QStringLiteral("docx"),
               QStringLiteral("letterhead"), QStringLiteral("share")},
          },
          GuideSection{
              QStringLiteral("Completing a job"),
              QStringLiteral("Mark the job complete when the file is closed — it moves to Past Jobs and can be "
                             "reactivated if the file reopens."),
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
