// Every screen of the program's route table, and every tool of the tools
// home, opened through the program's own start-up and shell on its one
// database, with a job of each module to show: no text of a button, or of a
// label that names a field, loses an "&" to a mnemonic. What each widget
// shows is what its text says once mnemonics are drawn (shell/desktop_input).
//
// The program's services are made once per process and never reset, so the
// test runs in a process of its own: it is skipped unless TIDEWICK_SHELL_RUN
// is set, as the ctest entry "core_program_button_texts" does.

#include "app/tidewick_app.h"
#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "features/hub/module_card.h"
#include "main_desktop.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/hold_condition/repository/hc_area_repository.h"
#include "modules/hold_condition/repository/hc_job_repository.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "modules/stowage/repository/stow_job_repository.h"
#include "program_run_fixture.h"
#include "program_walk_arguments.h"
#include "qt_printers.h"
#include "shell/desktop_input.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

namespace tw::test {
namespace {

// A lone "&" (not one of a pair "&&") is a mnemonic's mark: Qt would draw the
// text without it.
bool losesAnAmpersand(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

class ProgramButtonTextsTest : public ProgramRunTest {
 protected:
  // The texts shown on buttons and field labels of what the route on top
  // shows (a page, or a dialog a page opened), each as "objectName: text".
  QStringList lostAmpersands(QWidget* root, QStringList& seen) {
    QStringList lost;
    const auto look = [&](const QString& name, const QString& text) {
      if (!text.contains(QLatin1Char('&'))) return;
      seen << drawnMnemonicText(text);
      if (losesAnAmpersand(text)) lost << name + QStringLiteral(": ") + text;
    };
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) look(button->objectName(), button->text());
    for (QLabel* label : root->findChildren<QLabel*>()) {
      if (label->buddy()) look(label->objectName(), label->text());
    }
    return lost;
  }
};

TEST_F(ProgramButtonTextsTest, NoScreenOfTheRouteTableLosesAnAmpersand) {
  appMain(AppHost{&window});
  ASSERT_TRUE(waitUntil([&] { return app() && nav().currentRoute() && nav().currentRoute()->name() == "/"; }));
  AppDatabase& database = AppDatabase::instance();
  VesselDetailsRepository particulars(database);

  // One job of each module, and what their screens take.
  const DsJob dsJob =
      DsJobRepository(database).createJob({QStringLiteral("Grain & Co wheat"), QStringLiteral("MV Star"),
                                           QStringLiteral("Rouen"), QDate(2025, 3, 5), DsOperation::loading},
                                          QString(), QString(), QString());
  coil::JobFields coilFields;
  coilFields.name = QStringLiteral("Nordic & Baltic coils");
  coilFields.date = QDate(2025, 3, 5);
  const coil::Job coilJob = coil::JobRepository(database, JobIdentity::shared(), particulars)
                                .createJob(coilFields, coil::JobMode::barcode, VesselDetails(0));
  HcJobValues hcValues;
  hcValues.name = QStringLiteral("Hatch & hold check");
  hcValues.date = QDate(2025, 3, 5);
  hcValues.holdCount = 2;
  const HcJob hcJob =
      HcJobRepository(database, JobIdentity::shared(), particulars).createJob(hcValues, VesselDetails(0));
  const HcArea area = HcAreaRepository(database).listAreasForJob(hcJob.id).front();
  StowNewJob stowValues;
  stowValues.name = QStringLiteral("Iron & steel plan");
  stowValues.date = QDate(2025, 3, 5);
  stowValues.holdCount = 3;
  const StowJob stowJob = StowJobRepository(database, JobIdentity::shared()).createJob(stowValues);

  const QHash<QString, QVariant> arguments = walkRouteArguments(dsJob, coilJob, hcJob, area, stowJob);

  QStringList seen;
  QStringList walked;
  const auto walk = [&](const QString& what) {
    // Loads run on the next turns of the event loop.
    QTest::qWait(120);
    QWidget* top = nav().currentRoute() ? nav().currentRoute()->widget() : nullptr;
    ASSERT_TRUE(top) << what.toStdString();
    walked << what;
    EXPECT_EQ(lostAmpersands(top, seen), QStringList()) << what.toStdString();
  };
  for (const QString& name : nav().routeTable().names()) {
    if (name == QStringLiteral("/splash")) continue;  // it gives way to the hub at once
    SCOPED_TRACE(name.toStdString());
    if (name != QStringLiteral("/")) nav().pushNamed(name, arguments.value(name));
    walk(name);
    nav().popUntil(QStringLiteral("/"));
    processEvents();
  }
  // The tools, which only the hub's card opens.
  auto* toolsCard = nav().currentRoute()->widget()->findChild<ModuleCard*>(QStringLiteral("toolsCard"));
  ASSERT_TRUE(toolsCard);
  toolsCard->click();
  processEvents();
  const QList<ModuleCard*> tools = nav().currentRoute()->widget()->findChildren<ModuleCard*>();
  ASSERT_FALSE(tools.isEmpty());
  for (int i = 0; i < tools.size(); ++i) {
    QWidget* home = nav().currentRoute()->widget();
    home->findChildren<ModuleCard*>().at(i)->click();
    walk(QStringLiteral("tool %1").arg(i));
    nav().pop();
    processEvents();
  }
  EXPECT_EQ(walked.size(), nav().routeTable().size() - 1 + tools.size());
  // The texts with an "&" that the walk met, as shown.
  EXPECT_TRUE(seen.contains(QStringLiteral("Save & Scan Next"))) << seen.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(seen.contains(QStringLiteral("Save & Exit")));
  EXPECT_TRUE(seen.contains(QStringLiteral("Ores & Concentrates")));
}

}  // namespace
}  // namespace tw::test
