// A Qt "generic" plugin that the host tests load into the real program
// (QT_PLUGIN_PATH holding its folder, QT_QPA_GENERIC_PLUGINS=twinputdriver),
// so that a test can use the program's screens as a surveyor does where no
// test code can reach into the process. TIDEWICK_INPUT_DRIVER says what to do:
//
//   survey:<job id>:<survey id>:<field object name>:<text>
//     once the hub shows, opens that survey's entry screen over it, clicks
//     the field and types the text key by key;
//   click:<button object name>
//     clicks that button once it shows, on whatever page;
//   open:<route>:<job id>:<field object name>:<text>[:<field>:<text>…]
//     once the hub shows, pushes the route with the job id as its argument,
//     then, once every field shows, types each text into its field;
//   coilentry
//     once the hub shows, makes a barcode-mode steel coil job in the
//     program's database and opens its coil entry screen; once the barcode
//     field has the keyboard it prints
//     "input-driver: coil-entry job=<id> barcode=<x>,<y> save-next=<x>,<y>
//     database=<path>" (screen coordinates of the two controls), so that a
//     test outside the process can type and click there through the window
//     system.
//
// Then it prints "input-driver: done" on the standard output; the test takes
// it from there.

#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/draft_survey/screens/ds_survey_screen.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "shared/constants/app_keys.h"
#include "shell/navigator.h"

#include <qgenericplugin.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

class InputDriver final : public QObject {
 public:
  explicit InputDriver(QStringList step) : step_(std::move(step)) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &InputDriver::poll);
    timer->start(50);
  }

 private:
  void poll() {
    if (done_) return;
    if (step_[0] == QLatin1String("click")) {
      clickButton();
    } else if (step_[0] == QLatin1String("open")) {
      typeIntoRoute();
    } else if (step_[0] == QLatin1String("coilentry")) {
      openCoilEntry();
      return;
    } else {
      typeIntoSurvey();
    }
    if (!done_) return;
    std::printf("input-driver: done\n");
    std::fflush(stdout);
  }

  void clickButton() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* button = window->findChild<QPushButton*>(step_[1]);
      if (!button || !button->isVisible()) continue;
      done_ = true;
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  }

  void typeIntoSurvey() {
    tw::Navigator* nav = tw::appNavigatorKey().currentState();
    const tw::Route* top = nav ? nav->currentRoute() : nullptr;
    if (!top) return;
    if (!opened_) {
      if (top->name() != QLatin1String("/")) return;  // the hub, after the splash
      opened_ = true;
      nav->push(QString(tw::kDsSurveyRouteName),
                tw::dsSurveyBuilder(step_[2].toLongLong(), step_[1].toLongLong(), QStringLiteral("Initial Survey")));
      return;
    }
    auto* field = top->widget() ? top->widget()->findChild<QLineEdit*>(step_[3]) : nullptr;
    if (!field || !field->isVisible() || !field->isEnabled()) return;
    done_ = true;
    QTest::mouseClick(field, Qt::LeftButton);
    field->setFocus();
    QTest::keyClicks(field, step_[4]);
  }

  void typeIntoRoute() {
    tw::Navigator* nav = tw::appNavigatorKey().currentState();
    const tw::Route* top = nav ? nav->currentRoute() : nullptr;
    if (!top) return;
    if (!opened_) {
      if (top->name() != QLatin1String("/")) return;
      opened_ = true;
      nav->pushNamed(step_[1], QVariant::fromValue<qlonglong>(step_[2].toLongLong()));
      return;
    }
    QList<QLineEdit*> fields;
    for (qsizetype i = 3; i + 1 < step_.size(); i += 2) {
      auto* field = top->widget() ? top->widget()->findChild<QLineEdit*>(step_[i]) : nullptr;
      if (!field || !field->isVisible() || !field->isEnabled()) return;
      fields << field;
    }
    done_ = true;
    for (qsizetype i = 0; i < fields.size(); ++i) {
      QTest::mouseClick(fields[i], Qt::LeftButton);
      fields[i]->setFocus();
      fields[i]->selectAll();
      QTest::keyClicks(fields[i], step_[3 + 2 * i + 1]);
    }
  }

  void openCoilEntry() {
    tw::Navigator* nav = tw::appNavigatorKey().currentState();
    const tw::Route* top = nav ? nav->currentRoute() : nullptr;
    if (!top) return;
    if (!opened_) {
      if (top->name() != QLatin1String("/")) return;  // the hub, after the splash
      opened_ = true;
      tw::AppDatabase& database = tw::AppDatabase::instance();
      tw::VesselDetailsRepository particulars(database);
      tw::coil::JobRepository jobs(database, tw::JobIdentity::shared(), particulars);
      tw::coil::JobFields fields;
      fields.name = QStringLiteral("MV Pace Trial");
      fields.date = QDate::currentDate();
      fields.holdCount = 3;
      fields.defaultProductType = tw::coil::ProductType::cr;
      const tw::coil::Job job = jobs.createJob(fields, tw::coil::JobMode::barcode, tw::VesselDetails(0));
      jobId_ = job.id;
      databasePath_ = database.filePath();
      nav->pushNamed(QString(tw::routes::kCoilEntryBarcode),
                     QVariantMap{{QStringLiteral("job"), QVariant::fromValue(job)}});
      return;
    }
    QWidget* screen = top->widget();
    auto* barcode = screen ? screen->findChild<QLineEdit*>(QStringLiteral("barcodeLineEdit")) : nullptr;
    auto* saveNext = screen ? screen->findChild<QPushButton*>(QStringLiteral("saveAndScanNextButton")) : nullptr;
    if (!barcode || !saveNext || !saveNext->isVisible() || QApplication::focusWidget() != barcode) return;
    done_ = true;
    const QPoint field = barcode->mapToGlobal(barcode->rect().center());
    const QPoint button = saveNext->mapToGlobal(saveNext->rect().center());
    std::printf("input-driver: coil-entry job=%lld barcode=%d,%d save-next=%d,%d database=%s\n", jobId_, field.x(),
                field.y(), button.x(), button.y(), databasePath_.toLocal8Bit().constData());
    std::printf("input-driver: done\n");
    std::fflush(stdout);
  }

  QStringList step_;
  long long jobId_ = 0;
  QString databasePath_;
  bool opened_ = false;
  bool done_ = false;
};

class InputDriverPlugin final : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "input_driver.json")
 public:
  QObject* create(const QString&, const QString&) override {
    const QStringList step = qEnvironmentVariable("TIDEWICK_INPUT_DRIVER").split(QLatin1Char(':'));
    const bool survey = step.size() == 5 && step[0] == QLatin1String("survey");
    const bool click = step.size() == 2 && step[0] == QLatin1String("click");
    const bool open = step.size() >= 5 && step.size() % 2 == 1 && step[0] == QLatin1String("open");
    const bool coilEntry = step.size() == 1 && step[0] == QLatin1String("coilentry");
    if (!survey && !click && !open && !coilEntry) {
      std::fprintf(stderr, "input-driver: TIDEWICK_INPUT_DRIVER is none of survey:…, click:…, open:… and coilentry\n");
      return nullptr;
    }
    return new InputDriver(step);
  }
};

}  // namespace

#include "input_driver.moc"
