// Every screen of the program's route table, opened through the program's
// own start-up and shell on its one database, over jobs whose names, vessels,
// ports, particulars and grades run to 150 and 300 characters: at the
// window's first size and at its smallest, no control and no text is cut off
// at the window's sides, so long values wrap or end in "…" inside their cards
// and rows; a page title and its subtitle cut with "…" fill the bar up to
// its actions. With TW_SCREENSHOT_DIR set, the stowage setup and the hold
// condition, coil and draft survey job cards are saved at both sizes for a
// person to look at.
//
// The program's services are made once per process and never reset, so the
// test runs in a process of its own: it is skipped unless TIDEWICK_SHELL_RUN
// is set, as the ctest entry "core_program_long_texts" does.

#include "app/tidewick_app.h"
#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "main_desktop.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/hold_condition/repository/hc_area_repository.h"
#include "modules/hold_condition/repository/hc_job_repository.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_job_repository.h"
#include "program_run_fixture.h"
#include "program_walk_arguments.h"
#include "screen_shots.h"
#include "shell/screen_frame.h"
#include "shell_test_support.h"
#include "visibility_checks.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>

namespace tw::test {
namespace {

// A text of about `length` characters made of the words given, repeated.
QString longText(const QString& words, int length) {
  QString text;
  while (text.size() < length) text += words + QLatin1Char(' ');
  return text.left(length).trimmed();
}

class ProgramLongTextsTest : public ProgramRunTest {
 protected:
  // What of the route on top is cut off at the window's sides: controls and
  // texts, each as the check describes it.
  QStringList cutOffAcross(QWidget* top) {
    QStringList cut;
    for (QWidget* widget : top->findChildren<QWidget*>()) {
      if (!widget->isVisible()) continue;
      const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                           qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                           qobject_cast<QPlainTextEdit*>(widget);
      const auto* label = qobject_cast<QLabel*>(widget);
      if (!control && !(label && !label->text().isEmpty())) continue;
      if (const ::testing::AssertionResult across = wholeAcross(widget, &window); !across) {
        cut << QString::fromStdString(across.message());
      }
      // A wrapped text is as tall as the lines it draws (as QLabel lays its
      // text out): none is cut at its foot.
      const int needed = label && label->wordWrap() ? label->QLabel::heightForWidth(label->width()) : 0;
      if (label && label->height() < needed) {
        cut << QStringLiteral("%1 \"%2\" is %3 high, its lines need %4")
                   .arg(label->objectName(), label->text().left(40))
                   .arg(label->height())
                   .arg(needed);
      }
    }
    return cut;
  }

  // The title bars of the route on top whose title or subtitle does not use
  // the room the bar gives it: the column of the two reaches the bar's
  // actions (or its end), and each line drawn fits its label and, when cut
  // with "…", fills it to within a character.
  static QStringList titleRoomLeftUnused(QWidget* top) {
    QStringList unused;
    for (ScreenFrame* frame : top->findChildren<ScreenFrame*>()) {
      if (!frame->isVisible()) continue;
      const QWidget* titles = frame->titleLabel()->parentWidget();
      const QWidget* bar = titles->parentWidget();
      int end = bar->contentsRect().right() - bar->layout()->contentsMargins().right();
      for (QWidget* control : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isVisible() && control->x() > titles->x()) end = std::min(end, control->x() - 1);
      }
      const int spacing = std::max(0, bar->layout()->spacing());
      if (titles->geometry().right() + spacing < end) {
        unused << QStringLiteral("the titles of \"%1\" end at %2, the bar's actions at %3")
                      .arg(frame->title().left(30))
                      .arg(titles->geometry().right())
                      .arg(end);
      }
      for (const QLabel* label : {frame->titleLabel(), frame->subtitleLabel()}) {
        if (!label->isVisible()) continue;
        // The lines as drawn, whatever markup a screen gave the label.
        QString drawn = label->text();
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(drawn))) {
          QTextDocument document;
          document.setHtml(drawn);
          drawn = document.toPlainText();
        }
        drawn.replace(QChar::LineSeparator, QLatin1Char('\n')).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        const QFontMetrics metrics = label->fontMetrics();
        const int room = label->contentsRect().width();
        for (const QString& line : drawn.split(QLatin1Char('\n'))) {
          const int left = room - metrics.horizontalAdvance(line);
          if (left < 0 ||
              (line.endsWith(QStringLiteral("…")) && left >= metrics.horizontalAdvance(QStringLiteral("WW")))) {
            unused << QStringLiteral("%1 draws \"%2\" %3 px wide in its %4 px")
                          .arg(label->objectName(), line.left(30))
                          .arg(room - left)
                          .arg(room);
          }
        }
      }
    }
    return unused;
  }
};

TEST_F(ProgramLongTextsTest, NoScreenLetsALongValuePushAControlOffTheWindow) {
  appMain(AppHost{&window});
  // Shown, as the host shows it: only what is on screen is checked.
  window.show();
  ASSERT_TRUE(waitUntil([&] { return app() && nav().currentRoute() && nav().currentRoute()->name() == "/"; }));
  AppDatabase& database = AppDatabase::instance();
  VesselDetailsRepository particulars(database);

  const QString name = longText(QStringLiteral("Ocean Star wheat discharge survey reference"), 300);
  const QString vessel = longText(QStringLiteral("MV Ocean Star Nordic Pioneer"), 300);
  const QString port = longText(QStringLiteral("Port of Rotterdam Europoort Maasvlakte"), 300);
  // Particulars as an extraction may read them: long texts, one without a
  // blank where a line could break.
  VesselParticulars read;
  read.owner = longText(QStringLiteral("Ocean Star Shipping and Chartering Company Limited"), 300);
  read.classification = QStringLiteral("LloydsRegisterOfShipping").repeated(8);
  read.flag = longText(QStringLiteral("Marshall Islands"), 150);
  read.imoNumber = QStringLiteral("9").repeated(40);
  read.loa = 189.99;

  const DsJob dsJob = DsJobRepository(database).createJob({name, vessel, port, QDate(2025, 3, 5), DsOperation::loading},
                                                          name, name, name);
  particulars.upsert(dsJob.id, VesselDetails(dsJob.id, read));
  coil::JobFields coilFields;
  coilFields.name = name;
  coilFields.vessel = vessel;
  coilFields.port = port;
  coilFields.date = QDate(2025, 3, 5);
  const coil::Job coilJob = coil::JobRepository(database, JobIdentity::shared(), particulars)
                                .createJob(coilFields, coil::JobMode::data, VesselDetails(0, read));
  HcJobValues hcValues;
  hcValues.name = name;
  hcValues.vessel = vessel;
  hcValues.port = port;
  hcValues.date = QDate(2025, 3, 5);
  hcValues.holdCount = 2;
  const HcJob hcJob =
      HcJobRepository(database, JobIdentity::shared(), particulars).createJob(hcValues, VesselDetails(0, read));
  const HcArea area = HcAreaRepository(database).listAreasForJob(hcJob.id).front();
  StowNewJob stowValues;
  stowValues.name = name;
  stowValues.vessel = vessel;
  stowValues.port = port;
  stowValues.date = QDate(2025, 3, 5);
  stowValues.holdCount = 3;
  const StowJob stowJob = StowJobRepository(database, JobIdentity::shared()).createJob(stowValues);
  StowGradeRepository grades(database);
  grades.insertGrade(stowJob.id, longText(QStringLiteral("Canadian Western Red Spring wheat No. 1"), 150), 0xFF1565C0,
                     1.3, 0);
  grades.insertGrade(stowJob.id, QStringLiteral("Barley"), 0xFF2E7D32, 1.45, 1);

  const QHash<QString, QVariant> arguments = walkRouteArguments(dsJob, coilJob, hcJob, area, stowJob);
  // The screens a person looks at, by route.
  const QHash<QString, QString> shots{{QStringLiteral("/stowage/setup"), QStringLiteral("long_texts_stowage_setup")},
                                      {QStringLiteral("/hold-condition/job"), QStringLiteral("long_texts_hc_job_card")},
                                      {QStringLiteral("/coil/job"), QStringLiteral("long_texts_coil_job_card")},
                                      {QStringLiteral("/draft-survey/job"), QStringLiteral("long_texts_ds_job_card")}};

  int walked = 0;
  for (const QString& route : nav().routeTable().names()) {
    if (route == QStringLiteral("/splash")) continue;  // it gives way to the hub at once
    SCOPED_TRACE(route.toStdString());
    if (route != QStringLiteral("/")) nav().pushNamed(route, arguments.value(route));
    // Loads run on the next turns of the event loop.
    QTest::qWait(150);
    QWidget* top = nav().currentRoute() ? nav().currentRoute()->widget() : nullptr;
    ASSERT_TRUE(top);
    ++walked;
    for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
      window.resize(size);
      // Once the page is laid out at this size: it asks for no more width
      // than the window has, and nothing of it is cut off.
      QStringList cut;
      QStringList unused;
      waitUntil([&] {
        cut = cutOffAcross(top);
        unused = titleRoomLeftUnused(top);
        return window.width() == size.width() && cut.isEmpty() && unused.isEmpty();
      });
      EXPECT_EQ(window.width(), size.width()) << "the page widened the window";
      EXPECT_EQ(cut, QStringList()) << size.width() << "x" << size.height();
      EXPECT_EQ(unused, QStringList()) << size.width() << "x" << size.height();
    }
    if (shots.contains(route)) {
      // The stowage setup shows its grades, where the long grade name is.
      const auto showGrades = [top]() {
        auto* grades = top->findChild<QWidget*>(QStringLiteral("gradesWidget"));
        auto* scroll = grades ? top->findChild<QScrollArea*>() : nullptr;
        if (scroll) scroll->ensureWidgetVisible(grades);
      };
      saveScreenShots(&window, shots.value(route), showGrades);
    }
    window.resize(1280, 820);
    nav().popUntil(QStringLiteral("/"));
    processEvents();
  }
  EXPECT_EQ(walked, nav().routeTable().size() - 1);
}

}  // namespace
}  // namespace tw::test
