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
//
//   commands
//     reads commands from the standard input, one a line, and answers each on
//     the standard output with a line "input-driver: <command word> …"
//     (tests/support/x11_session.h sends them and reads the answers):
//       hub                       "hub ready" once the hub shows
//       coilentry barcode|data [cr]
//                                 makes a steel coil job of that mode (with
//                                 CR as its default product type) and
//                                 opens its coil entry screen; "coilentry
//                                 job=<id> database=<path>" once its first
//                                 field has the keyboard
//       signin                    signs in (a token in the key store, as a
//                                 sign-in leaves it); "signin ok" once signed
//                                 in
//       company <name>            stores a company profile of that name
//                                 (an export then asks nothing first);
//                                 "company ok" once stored
//       open <route> [job id]     pushes the route; "open ok"
//       coiljob <name>            makes a barcode-mode steel coil job of that
//                                 name and opens its job card; "coiljob
//                                 job=<id> database=<path>"
//       hcjob <name>              signs in (a token in the key store, as a
//                                 sign-in leaves it), makes a hold condition
//                                 job of that name and opens its job card;
//                                 "hcjob job=<id> database=<path>" once
//                                 signed in
//       where <name>|key:<key>    "where <name> <x> <y> <w> <h> <window id>":
//                                 the visible widget with that object name
//                                 (or focus key), looked for on the route on
//                                 top first, in its window's coordinates;
//                                 "where <name> none"
//       focus                     "focus <widget> window=<window>"
//       text <name>               "text <name>=<what it shows>" (a row or
//                                 card: its labels' texts, one blank apart)
//       routes                    "routes <name> <name> …", bottom first
//       presses                   "presses <n>": how many mouse button
//                                 presses the X server has reported to the
//                                 program so far
//       windows                   "windows <name>=<X window id> …": every
//                                 window of the program that has an X window
//                                 (its main window, dialogs, sheets, popups),
//                                 shown or hidden, named by its object name
//                                 (or class)
//       resize <w> <h>            resizes the main window; "resize ok"

#include "core/async/tasks.h"
#include "core/auth/auth_service.h"
#include "core/company/company_config.h"
#include "core/company/company_config_service.h"
#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/draft_survey/screens/ds_survey_screen.h"
#include "modules/hold_condition/repository/hc_job_repository.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "platform/platform_registry.h"
#include "platform/secure_store.h"
#include "shared/constants/app_keys.h"
#include "shell/navigator.h"

#include <qgenericplugin.h>
#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <unistd.h>
#include <xcb/xcb.h>
#include <cstdio>
#include <functional>
#include <tuple>
#include <utility>

namespace {

// Makes a steel coil job of that mode in the program's database (CR its
// default product type when crDefault) and opens its coil entry screen: the
// job's id and the database's path.
std::pair<long long, QString> openNewCoilEntry(bool data, bool crDefault) {
  tw::AppDatabase& database = tw::AppDatabase::instance();
  tw::VesselDetailsRepository particulars(database);
  tw::coil::JobRepository jobs(database, tw::JobIdentity::shared(), particulars);
  tw::coil::JobFields fields;
  fields.name = QStringLiteral("MV Pace Trial");
  fields.date = QDate::currentDate();
  fields.holdCount = 3;
  if (crDefault) fields.defaultProductType = tw::coil::ProductType::cr;
  const tw::coil::Job job =
      jobs.createJob(fields, data ? tw::coil::JobMode::data : tw::coil::JobMode::barcode, tw::VesselDetails(0));
  tw::appNavigatorKey().currentState()->pushNamed(
      data ? QString(tw::routes::kCoilEntryData) : QString(tw::routes::kCoilEntryBarcode),
      QVariantMap{{QStringLiteral("job"), QVariant::fromValue(job)}});
  return {job.id, database.filePath()};
}

// Makes a barcode-mode steel coil job of that name and opens its job card.
std::pair<long long, QString> openNewCoilJob(const QString& name) {
  tw::AppDatabase& database = tw::AppDatabase::instance();
  tw::VesselDetailsRepository particulars(database);
  tw::coil::JobRepository jobs(database, tw::JobIdentity::shared(), particulars);
  tw::coil::JobFields fields;
  fields.name = name;
  fields.date = QDate::currentDate();
  fields.holdCount = 3;
  const tw::coil::Job job = jobs.createJob(fields, tw::coil::JobMode::barcode, tw::VesselDetails(0));
  tw::appNavigatorKey().currentState()->pushNamed(QString(tw::routes::kCoilJob), QVariant::fromValue(job));
  return {job.id, database.filePath()};
}

// Makes a hold condition job of that name and opens its job card.
std::pair<long long, QString> openNewHcJob(const QString& name) {
  tw::AppDatabase& database = tw::AppDatabase::instance();
  tw::VesselDetailsRepository particulars(database);
  tw::HcJobRepository jobs(database, tw::JobIdentity::shared(), particulars);
  tw::HcJobValues values;
  values.name = name;
  values.vessel = QStringLiteral("MV Star");  // its report can be exported
  values.date = QDate::currentDate();
  values.holdCount = 3;
  const tw::HcJob job = jobs.createJob(values, tw::VesselDetails(0));
  tw::appNavigatorKey().currentState()->pushNamed(QString(tw::routes::kHoldConditionJob), QVariant::fromValue(job));
  return {job.id, database.filePath()};
}

// Signs in as a sign-in leaves the program: a token in the key store, read
// again by the account service.
QCoro::Task<> signInWithStoredToken(bool* done) {
  co_await tw::platform<tw::SecureStore>().write(QString::fromLatin1(tw::AuthService::kTokenKey),
                                                 QStringLiteral("input-driver-token"));
  co_await tw::AuthService::instance().bootstrap();
  *done = true;
}

// Stores a company profile with that name.
QCoro::Task<> storeCompanyProfile(QString name, bool* done) {
  tw::CompanyConfig profile;
  profile.companyName = std::move(name);
  co_await tw::CompanyConfigService::instance().save(std::move(profile));
  *done = true;
}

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
      std::tie(jobId_, databasePath_) = openNewCoilEntry(false, true);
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

// Answers the commands a test sends on the standard input.
// Counts the mouse button presses the X server reports to the program, as
// it reports them (Qt hands a press on a window that a dialog blocks to no
// window at all).
class PressCount final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~0x80;
    // The core event, or XInput 2's (XI_ButtonPress), which Qt asks for.
    constexpr uint16_t kXiButtonPress = 4;
    if (type == XCB_BUTTON_PRESS ||
        (type == XCB_GE_GENERIC &&
         reinterpret_cast<const xcb_ge_generic_event_t*>(event)->event_type == kXiButtonPress))
      ++count;
    return false;
  }
  quint64 count = 0;
};

class Commands final : public QObject {
 public:
  Commands() {
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &Commands::readInput);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Commands::poll);
    timer->start(20);
    QCoreApplication::instance()->installNativeEventFilter(&presses_);
  }
  ~Commands() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(&presses_);
  }

 private:
  static void answer(const QString& line) {
    std::printf("input-driver: %s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
  }

  static tw::Navigator* navigator() { return tw::appNavigatorKey().currentState(); }

  static bool hubShown() {
    tw::Navigator* nav = navigator();
    return nav && !nav->routes().isEmpty() && nav->routes().first()->name() == QLatin1String("/") &&
           nav->routes().first()->widget() && nav->routes().first()->widget()->isVisible();
  }

  void readInput() {
    char buffer[4096];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) return;
    pending_ += QByteArray(buffer, static_cast<int>(count));
    while (true) {
      const qsizetype end = pending_.indexOf('\n');
      if (end < 0) break;
      queue_ << QString::fromUtf8(pending_.left(end)).trimmed();
      pending_.remove(0, end + 1);
    }
    poll();
  }

  // Runs the queued commands in order; one that waits for the program keeps
  // the rest queued.
  void poll() {
    while (!queue_.isEmpty()) {
      if (waiting_ && !waiting_()) return;
      waiting_ = nullptr;
      const QString line = queue_.takeFirst();
      if (!line.isEmpty()) run(line);
    }
    if (waiting_ && waiting_()) waiting_ = nullptr;
  }

  void run(const QString& line) {
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString& command = words[0];
    if (command == QLatin1String("hub")) {
      waiting_ = [] {
        if (!hubShown()) return false;
        answer(QStringLiteral("hub ready"));
        return true;
      };
    } else if (command == QLatin1String("coilentry")) {
      const bool data = words.value(1) == QLatin1String("data");
      const bool crDefault = words.value(2) == QLatin1String("cr");
      waiting_ = [this, data, crDefault, step = 0]() mutable {
        if (step == 0) {
          if (!hubShown()) return false;
          std::tie(jobId_, databasePath_) = openNewCoilEntry(data, crDefault);
          step = 1;
        }
        if (data) {
          // A data-mode coil starts at its label photo.
          QWidget* tile = find(QStringLiteral("captureLabelTile"));
          if (!tile || !tile->isVisible()) return false;
        } else {
          QWidget* focused = QApplication::focusWidget();
          if (!focused || focused->objectName() != QStringLiteral("barcodeLineEdit")) return false;
        }
        answer(QStringLiteral("coilentry job=%1 database=%2").arg(jobId_).arg(databasePath_));
        return true;
      };
    } else if (command == QLatin1String("coiljob") || command == QLatin1String("hcjob")) {
      const bool coil = command == QLatin1String("coiljob");
      const QString name = words.mid(1).join(QLatin1Char(' '));
      waiting_ = [this, coil, name, command, step = 0]() mutable {
        if (step == 0) {
          if (!hubShown()) return false;
          step = 1;
          // Signed in: adding a coil or an area from the card needs it.
          tw::runAndForget(signInWithStoredToken(&signedIn_));
        }
        if (!signedIn_) return false;
        std::tie(jobId_, databasePath_) = coil ? openNewCoilJob(name) : openNewHcJob(name);
        answer(QStringLiteral("%1 job=%2 database=%3").arg(command).arg(jobId_).arg(databasePath_));
        return true;
      };
    } else if (command == QLatin1String("signin")) {
      waiting_ = [this, step = 0]() mutable {
        if (step == 0) {
          if (!hubShown()) return false;
          step = 1;
          tw::runAndForget(signInWithStoredToken(&signedIn_));
        }
        if (!signedIn_) return false;
        answer(QStringLiteral("signin ok"));
        return true;
      };
    } else if (command == QLatin1String("company")) {
      const QString name = words.mid(1).join(QLatin1Char(' '));
      waiting_ = [this, name, step = 0]() mutable {
        if (step == 0) {
          step = 1;
          companyStored_ = false;
          tw::runAndForget(storeCompanyProfile(name, &companyStored_));
        }
        if (!companyStored_) return false;
        answer(QStringLiteral("company ok"));
        return true;
      };
    } else if (command == QLatin1String("open")) {
      const QString route = words.value(1);
      const QVariant argument = words.size() > 2 ? QVariant::fromValue<qlonglong>(words[2].toLongLong()) : QVariant();
      waiting_ = [this, route, argument] {
        // Once the hub has shown (it may be covered by now).
        hubSeen_ = hubSeen_ || hubShown();
        if (!hubSeen_) return false;
        navigator()->pushNamed(route, argument);
        answer(QStringLiteral("open ok"));
        return true;
      };
    } else if (command == QLatin1String("survey")) {
      // survey <job id> <survey id>: the survey's entry screen over the page
      // on top, once the hub has been shown.
      const long long jobId = words.value(1).toLongLong();
      const long long surveyId = words.value(2).toLongLong();
      waiting_ = [jobId, surveyId] {
        tw::Navigator* nav = navigator();
        if (!nav || nav->routes().isEmpty() || nav->routes().first()->name() != QLatin1String("/")) return false;
        nav->push(QString(tw::kDsSurveyRouteName),
                  tw::dsSurveyBuilder(surveyId, jobId, QStringLiteral("Initial Survey")));
        answer(QStringLiteral("survey ok"));
        return true;
      };
    } else if (command == QLatin1String("where")) {
      const QString name = words.value(1);
      QWidget* widget = find(name);
      if (!widget) {
        answer(QStringLiteral("where %1 none").arg(name));
      } else {
        // Where the widget stands in its window, and that window: the test
        // asks the X server where the window is (Qt learns of a window
        // manager's placement a little later).
        const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
        answer(QStringLiteral("where %1 %2 %3 %4 %5 %6")
                   .arg(name)
                   .arg(at.x())
                   .arg(at.y())
                   .arg(widget->width())
                   .arg(widget->height())
                   .arg(widget->window()->winId()));
      }
    } else if (command == QLatin1String("focus")) {
      QWidget* focused = QApplication::focusWidget();
      QWidget* active = QApplication::activeWindow();
      answer(QStringLiteral("focus %1 window=%2").arg(describe(focused), describe(active)));
    } else if (command == QLatin1String("text")) {
      const QString name = words.value(1);
      QString shown;
      if (QWidget* widget = find(name)) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) shown = edit->text();
        if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) shown = button->text();
        if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) shown = box->toPlainText();
        // A row or card drawn from labels (a picker field): what its labels say.
        if (shown.isEmpty() && !qobject_cast<QLineEdit*>(widget) && !qobject_cast<QPlainTextEdit*>(widget)) {
          QStringList parts;
          for (const QLabel* label : widget->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) parts << label->text();
          }
          shown = parts.join(QLatin1Char(' '));
        }
      }
      answer(QStringLiteral("text %1=%2").arg(name, shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"))));
    } else if (command == QLatin1String("routes")) {
      tw::Navigator* nav = navigator();
      answer(QStringLiteral("routes %1").arg(nav ? nav->routeNames().join(QLatin1Char(' ')) : QString()));
    } else if (command == QLatin1String("presses")) {
      answer(QStringLiteral("presses %1").arg(presses_.count));
      // First among the native filters again (the program installs its own
      // after the driver was loaded, and one may take a press).
      QCoreApplication::instance()->installNativeEventFilter(&presses_);
    } else if (command == QLatin1String("windows")) {
      QStringList named;
      for (QWidget* window : QApplication::topLevelWidgets()) {
        // handle(): winId() would make an X window for one that has none.
        if (!window->windowHandle() || !window->windowHandle()->handle()) continue;
        named << QStringLiteral("%1=%2").arg(describe(window)).arg(window->winId());
      }
      answer(QStringLiteral("windows %1").arg(named.join(QLatin1Char(' '))));
    } else if (command == QLatin1String("resize")) {
      const int width = words.value(1).toInt();
      const int height = words.value(2).toInt();
      tw::Navigator* nav = navigator();
      if (QWidget* window = nav && nav->stack() ? nav->stack()->window() : nullptr) window->resize(width, height);
      answer(QStringLiteral("resize ok"));
    } else {
      answer(QStringLiteral("%1 unknown").arg(command));
    }
  }

  static QString describe(const QWidget* widget) {
    if (!widget) return QStringLiteral("none");
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
  }

  static bool matches(const QWidget* widget, const QString& name) {
    if (name.startsWith(QLatin1String("key:"))) return widget->property("key").toString() == name.mid(4);
    return widget->objectName() == name;
  }

  static QWidget* findIn(QWidget* root, const QString& name) {
    if (!root || !root->isVisible()) return nullptr;
    if (matches(root, name)) return root;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
      if (widget->isVisible() && matches(widget, name)) return widget;
    }
    return nullptr;
  }

  static QWidget* find(const QString& name) {
    if (tw::Navigator* nav = navigator()) {
      if (const tw::Route* top = nav->currentRoute(); top && top->widget()) {
        if (QWidget* found = findIn(top->widget(), name)) return found;
      }
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (QWidget* found = findIn(window, name)) return found;
    }
    return nullptr;
  }

  QByteArray pending_;
  QStringList queue_;
  std::function<bool()> waiting_;
  long long jobId_ = 0;
  QString databasePath_;
  bool signedIn_ = false;
  bool hubSeen_ = false;
  bool companyStored_ = false;
  PressCount presses_;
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
    if (step.size() == 1 && step[0] == QLatin1String("commands")) return new Commands;
    if (!survey && !click && !open && !coilEntry) {
      std::fprintf(
          stderr, "input-driver: TIDEWICK_INPUT_DRIVER is none of survey:…, click:…, open:…, coilentry and commands\n");
      return nullptr;
    }
    return new InputDriver(step);
  }
};

}  // namespace

#include "input_driver.moc"
