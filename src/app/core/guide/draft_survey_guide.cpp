#include "core/guide/module_guides.h"

namespace tw {

const ModuleGuide& draftSurveyGuide() {
  static const ModuleGuide guide{
      QStringLiteral("Draft Survey Guide"),
      {
          GuideSection{
              QStringLiteral("Overview"),
              QStringLiteral("The draft survey module takes a job from first boarding to a signed certificate. You "
                             "read the drafts at the initial survey, at any interim surveys and at the final survey; "
                             "the app works out the displacement at each, deducts ballast, fuel and fresh water, and "
                             "gives the cargo loaded or discharged. The certificate exports as a Word document on "
                             "your company letterhead."),
              {},
              std::nullopt,
              {QStringLiteral("draft survey"), QStringLiteral("displacement"), QStringLiteral("cargo"),
               QStringLiteral("certificate"), QStringLiteral("intro"), QStringLiteral("start")},
          },
          GuideSection{
              QStringLiteral("Create a job and vessel particulars"),
              QStringLiteral("Every survey starts with a job naming the vessel, the port and the cargo. The vessel's "
                             "particulars (length between perpendiculars, lightship, deadweight and the rest) are "
                             "kept with the job and used both in the calculation and on the certificate."),
              {QStringLiteral("Tap Create New Job and enter the job name, vessel, port and cargo."),
               QStringLiteral("Open the job and go to Ship's Particulars."),
               QStringLiteral("Add a photo of the particulars sheet and extract, or enter the figures manually.")},
              QStringLiteral("Particulars carry into the certificate — complete them before export."),
              {QStringLiteral("new job"), QStringLiteral("particulars"), QStringLiteral("LBP"),
               QStringLiteral("lightship"), QStringLiteral("deadweight"), QStringLiteral("OCR"),
               QStringLiteral("photo"), QStringLiteral("extract"), QStringLiteral("vessel details")},
          },
          GuideSection{
              QStringLiteral("Recording a survey"),
              QStringLiteral("Each survey records the six draft marks, the dock water density and the hydrostatic "
                             "figures from the ship's tables. The app corrects the marks to the perpendiculars, "
                             "takes the quarter mean and applies the trim corrections to give the displacement at "
                             "the time of the survey."),
              {QStringLiteral("Open the job and tap Add Survey, then choose Initial, Interim or Final."),
               QStringLiteral("Enter the forward, midships and aft drafts on both sides, with the sea state."),
               QStringLiteral("Enter the dock water density and, for the mean draft, the displacement, TPC, LCF and "
                              "MCTC from the hydrostatic tables."),
               QStringLiteral("Check the corrected drafts and the displacement on the results card before leaving "
                              "the survey.")},
              QStringLiteral("Take the LCF sign from the tables with care: forward or aft of midships changes the "
                             "first trim correction."),
              {QStringLiteral("drafts"), QStringLiteral("quarter mean"), QStringLiteral("trim"),
               QStringLiteral("stem correction"), QStringLiteral("stern correction"), QStringLiteral("amidships"),
               QStringLiteral("LCF"), QStringLiteral("density"), QStringLiteral("hydrostatics"), QStringLiteral("TPC"),
               QStringLiteral("MCTC"), QStringLiteral("initial"), QStringLiteral("final"), QStringLiteral("interim"),
               QStringLiteral("sea state")},
          },
          GuideSection{
              QStringLiteral("Tanks and deductions"),
              QStringLiteral("Ballast water, fuel, diesel, lubricating oil and fresh water on board are deducted "
                             "from the displacement. Enter what each tank holds and the app reads its volume from "
                             "the tank tables, corrected for trim where the table allows."),
              {QStringLiteral("In the survey, open Deductions and add each tank you took a reading of."),
               QStringLiteral("Enter the reading and the liquid's density; the volume and weight follow from the "
                              "tank table."),
               QStringLiteral("For tanks you could not read, enter the quantity given by the ship and mark it as "
                              "declared.")},
              QStringLiteral("Read every ballast tank yourself where you can — figures taken on trust are the "
                             "commonest cause of disputes."),
              {QStringLiteral("ballast"), QStringLiteral("deductions"), QStringLiteral("tanks"),
               QStringLiteral("sounding"), QStringLiteral("ullage"), QStringLiteral("interpolation"),
               QStringLiteral("sounding tables"), QStringLiteral("fuel"), QStringLiteral("bunkers"),
               QStringLiteral("fresh water"), QStringLiteral("declared"), QStringLiteral("trim correction")},
          },
          GuideSection{
              QStringLiteral("Cargo figure and constant"),
              QStringLiteral("The displacement less the deductions gives the net displacement. At the initial "
                             "survey the difference between the net displacement and the light ship is the "
                             "vessel's constant; the change in net displacement between the initial and the final "
                             "survey is the cargo loaded or discharged. Compare it with the bill of lading figure "
                             "on the results card."),
              {},
              std::nullopt,
              {QStringLiteral("constant"), QStringLiteral("true constant"), QStringLiteral("indicated constant"),
               QStringLiteral("net displacement"), QStringLiteral("bill of lading"), QStringLiteral("B/L"),
               QStringLiteral("cargo weight"), QStringLiteral("light ship")},
          },
          GuideSection{
              QStringLiteral("Certificate data and export"),
              QStringLiteral("The certificate carries the survey figures with the time log, the parties present and "
                             "your remarks. Export builds a Word document headed with your company details and "
                             "logo, ready to save or send."),
              {QStringLiteral("On the job card, fill in the certificate data: times, attendance and remarks."),
               QStringLiteral("Tap Export, choose the surveys to include and save the document.")},
              QStringLiteral("Set up your company profile in Settings so that every certificate carries your "
                             "letterhead."),
              {QStringLiteral("certificate"), QStringLiteral("export"), QStringLiteral("report"),
               QStringLiteral("Word"), QStringLiteral("docx"), QStringLiteral("time log"),
               QStringLiteral("statement of facts"), QStringLiteral("letterhead"), QStringLiteral("logo"),
               QStringLiteral("share"), QStringLiteral("email")},
          },
          GuideSection{
              QStringLiteral("Completing a job"),
              QStringLiteral("When the final survey is done and the certificate exported, mark the job complete. "
                             "Completed jobs move to Past Jobs, where you can open them, export them again or "
                             "reactivate them."),
              {},
              std::nullopt,
              {QStringLiteral("complete"), QStringLiteral("close job"), QStringLiteral("past jobs"),
               QStringLiteral("archive"), QStringLiteral("history")},
          },
      },
  };
  return guide;
}

}  // namespace tw
