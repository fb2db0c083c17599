// The job-level figures of the survey entry screen's "Results" card on the
// program's database: before the final survey has a net the card shows the
// cargo so far under the job card's headline and no constant (the last net
// still holds cargo); once the final survey has one, the constant of the
// hand working.
//
// Every survey is on an even keel in water of the table density, so its
// displacement is the displacement typed for the draught: each draught mark
// reads the near draught + 0.02 m, the keel plate of the job, so the entry
// draught is the near draught itself, and there is no trim or density
// correction. Net = that displacement - the deductions:
//   heavy survey:   40000 - 1200 = 38800.000
//   interim survey: 31000 -  900 = 30100.000
//   light survey:    9000 -  950 =  8050.000
// Lightship 7800, declared constant 210, B/L quantity 30300.

#include "ds_program_screens_fixture.h"
#include "modules/draft_survey/widgets/ds_results_panel.h"
#include "screen_shots.h"
#include "shell/elided_text_label.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>

using namespace tw;

namespace {

struct EvenKeel {
  double nearDraft;
  double nearDisplacement;
  double deductions;
};
constexpr EvenKeel kHeavy{8.00, 40000.0, 1200.0};
constexpr EvenKeel kPartly{6.00, 31000.0, 900.0};
constexpr EvenKeel kLight{3.00, 9000.0, 950.0};

class DsResultsPanelJobTest : public test::DsProgramScreensTest {
 protected:
  // The fixture's job as a job of that operation with the job data above, its
  // initial survey read at the first of the given states, and an interim.
  void makeJob(const char* operation, const EvenKeel& first, const EvenKeel& interim) {
    db().execute(QStringLiteral("UPDATE jobs SET survey_type = ? WHERE id = ?"), {QString::fromLatin1(operation), job});
    db().execute(QStringLiteral("UPDATE ds_job_data SET lightship = 7800, declared_constant = 210, "
                                "bl_quantity = 30300 WHERE job_id = ?"),
                 {job});
    read(survey, first);
    interimSurvey = addSurvey("intermediate", 1);
    read(interimSurvey, interim);
  }
  long long addSurvey(const char* kind, int sequence) {
    db().execute(QStringLiteral("INSERT INTO ds_surveys (server_id, job_id, kind, sequence, created_at, updated_at) "
                                "VALUES (?, ?, ?, ?, 't', 't')"),
                 {QStringLiteral("survey-%1").arg(sequence + 1), job, QString::fromLatin1(kind), sequence});
    return db().lastInsertRowId();
  }
  void read(long long surveyId, const EvenKeel& s) {
    const double mark = s.nearDraft + 0.02;
    db().execute(QStringLiteral("UPDATE ds_surveys SET draft_fwd_p = ?, draft_fwd_s = ?, draft_mid_p = ?, "
                                "draft_mid_s = ?, draft_aft_p = ?, draft_aft_s = ?, near_draft = ?, "
                                "near_displacement = ?, tpc = 50, lcf_mode = 'midships', lcf_value = -2.5, "
                                "mtc_plus = 720, mtc_minus = 700, density_observed = 1.025, lf = -3, la = 5, "
                                "lm = -0.5 WHERE id = ?"),
                 {mark, mark, mark, mark, mark, mark, s.nearDraft, s.nearDisplacement, surveyId});
    db().execute(QStringLiteral("INSERT INTO ds_deductibles (server_id, survey_id, category, total_mt, created_at, "
                                "updated_at) VALUES (?, ?, 'ballast', ?, 't', 't')"),
                 {QStringLiteral("deductible-%1").arg(surveyId), surveyId, s.deductions});
  }

  // Opens the survey's entry screen and gives its card's lines after
  // "Lightship" as "label=value" (a divider as "—"), once the job's figures
  // are in.
  QStringList openJobLines(long long surveyId, const QString& caption) {
    survey = surveyId;
    surveyCaption = caption;
    if (!hasShell()) useSurveyRoutes();
    open<DsSurveyScreen>(QStringLiteral("/test/survey"));
    QStringList lines;
    test::waitUntil([&] {
      lines = jobLines();
      return lines.size() > 2;
    });
    return lines;
  }
  QStringList jobLines() const {
    auto* panel = top()->findChild<DsResultsPanel*>(QStringLiteral("resultsPanelFrame"));
    if (!panel) return {};
    QStringList all;
    for (int i = 0; i < panel->layout()->count(); ++i) {
      QWidget* w = panel->layout()->itemAt(i)->widget();
      if (!w) continue;
      if (w->objectName() == QStringLiteral("dividerFrame")) {
        all << QStringLiteral("—");
        continue;
      }
      QStringList texts;
      for (QLabel* label : w->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto* elided = qobject_cast<ElidedTextLabel*>(label);
        texts << (elided ? elided->fullText() : label->text());
      }
      if (texts.isEmpty()) texts << qobject_cast<QLabel*>(w)->text();
      all << texts.join(QLatin1Char('='));
    }
    // Up to the ship's deflection and list, which follow the job's figures.
    const qsizetype from = all.indexOf(QStringLiteral("Lightship=7800.000"));
    if (from < 0) return {};
    qsizetype to = from + 1;
    while (to < all.size() && !all[to].startsWith(QStringLiteral("Deflection=")) &&
           !all[to].startsWith(QStringLiteral("List=")))
      ++to;
    return all.mid(from + 1, to - from - 1);
  }

  long long interimSurvey = 0;
};

struct InterimCase {
  const char* operation;
  EvenKeel first;
  // No final survey row yet, then a final row without readings: either way
  // the interim's card shows the cargo so far.
  QStringList soFar;
  EvenKeel last;
  QStringList afterFinal;  // the interim's card once the final survey is read
  QStringList finalCard;   // the final survey's own card
};

TEST_F(DsResultsPanelJobTest, AnInterimShowsTheCargoSoFarAndTheConstantOnlyOnceTheFinalIsRead) {
  const InterimCase cases[] = {
      // Discharge: cargo so far 38800 - 30100 = 8700; indicated constant
      // 38800 - (7800 + 30300) = 700 (it rests on the initial survey alone).
      // With the final: cargo 38800 - 8050 = 30750, constant 8050 - 7800 = 250,
      // cargo vs B/L 30750 - 30300 = +450 (450 / 30300 = +1.485%), constant vs
      // loadport 250 - 210 = +40 (40 / 210 = +19.048%).
      {"discharge",
       kHeavy,
       {"Discharged since Initial=8700.000", "Discharged to date=8700.000", "—",
        "Cargo Discharged so far (to Interim 1)=8700.000", "Indicated constant=700.000"},
       kLight,
       {"Discharged since Initial=8700.000", "Discharged to date=8700.000", "—", "Cargo Discharged=30750.000",
        "Constant=250.000", "Indicated constant=700.000"},
       {"Discharged since Interim 1=22050.000", "Discharged to date=30750.000", "—", "Cargo Discharged=30750.000",
        "Constant Found=250.000", "Deviation Cargo vs B/L=+450.000 mt (+1.485%)",
        "Deviation Constant vs Loadport=+40.000 mt (+19.048%)"}},
      // Loading: cargo so far 30100 - 8050 = 22050. With the final: cargo
      // 38800 - 8050 = 30750 and the constant of the light (initial) survey,
      // 8050 - 7800 = 250.
      {"loading",
       kLight,
       {"Loaded since Initial=22050.000", "Loaded to date=22050.000", "—",
        "Cargo Loaded so far (to Interim 1)=22050.000"},
       kHeavy,
       {"Loaded since Initial=22050.000", "Loaded to date=22050.000", "—", "Cargo Loaded=30750.000",
        "Constant=250.000"},
       {"Loaded since Interim 1=8700.000", "Loaded to date=30750.000", "—", "Cargo Loaded=30750.000",
        "Constant=250.000"}},
  };
  for (const InterimCase& c : cases) {
    SCOPED_TRACE(c.operation);
    shell.reset();  // the other operation's screens go first
    db().execute(QStringLiteral("DELETE FROM ds_surveys WHERE job_id = ? AND id != ?"), {job, survey});
    db().execute(QStringLiteral("DELETE FROM ds_deductibles"));
    const long long initial = survey;
    makeJob(c.operation, c.first, kPartly);

    EXPECT_EQ(openJobLines(interimSurvey, QStringLiteral("Interim Survey 1")), c.soFar);
    if (c.operation == std::string("discharge")) {
      test::saveScreenShots(shell.get(), QStringLiteral("ds_results_interim_discharge"), [this] {
        auto* panel = top()->findChild<QWidget*>(QStringLiteral("resultsPanelFrame"));
        for (QWidget* w = panel; w; w = w->parentWidget()) {
          if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            scroll->ensureWidgetVisible(panel->findChildren<QLabel*>().last(), 0, 40);
            break;
          }
        }
      });
    }
    const long long finalSurvey = addSurvey("final", 2);
    EXPECT_EQ(openJobLines(interimSurvey, QStringLiteral("Interim Survey 1")), c.soFar);

    read(finalSurvey, c.last);
    EXPECT_EQ(openJobLines(interimSurvey, QStringLiteral("Interim Survey 1")), c.afterFinal);
    EXPECT_EQ(openJobLines(finalSurvey, QStringLiteral("Final Survey")), c.finalCard);
    survey = initial;
  }
}

}  // namespace
