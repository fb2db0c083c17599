// The program's file dialogs over a documents folder whose database is open:
// each dialog lists the folder and closes, and then a second process finds
// the program's locks on the database still in place and cannot take the
// write-ahead log away from it. Also where each dialog opens, and that the
// database's own files cannot be chosen.

#include "core/company/company_config_service.h"
#include "core/database/app_database.h"
#include "core/export/bundle/job_bundle_reader.h"
#include "core/export/widgets/bundle_export_flow.h"
#include "core/export/widgets/bundle_import_flow.h"
#include "core/export/widgets/share_or_save_report.h"
#include "core/images/image_readability.h"
#include "core/photos/photo_acquisition.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/file_read.h"
#include "core/utils/file_write.h"
#include "core/utils/program_files.h"
#include "features/settings/company_config_controller.h"
#include "modules/draft_survey/draft_survey_manifest.h"
#include "modules/hold_condition/repository/hold_condition_database_module.h"
#include "modules/steel_coil/v2/repository/coil_database_module.h"
#include "modules/stowage/stowage_manifest.h"
#include "platform/desktop_services.h"
#include "platform/name_only_icon_provider.h"
#include "platform/platform_registry.h"
#include "qt_printers.h"
#include "shell_test_support.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

using namespace tw;
using namespace tw::test;

namespace {

// What the probe process reported, key by key.
QHash<QString, QString> runLockProbe(const QString& database, const QString& query) {
  QProcess probe;
  probe.start(QStringLiteral(TW_LOCK_PROBE_PROGRAM), {database, query});
  QHash<QString, QString> report;
  if (!probe.waitForFinished(30000)) return report;
  for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq > 0) report.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
  }
  return report;
}

// What a file is and holds, as stat tells it: the test never opens the live
// database itself (closing a descriptor of it would drop its locks).
struct StatOfFile {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;
  bool operator==(const StatOfFile&) const = default;
};
StatOfFile statOfFile(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

// One dialog of the program, opened the way its caller opens it.
struct ProgramDialog {
  const char* name;
  std::function<QCoro::Task<>(QWidget* screen, const QString& reportPath)> open;
  QFileDialog::AcceptMode mode;
  FileDialogFolder folder;
};

QCoro::Task<> importJob(QWidget* screen, QString) { co_await importFromFileFlow(screen); }
QCoro::Task<> saveReport(QWidget* screen, QString report) {
  co_await shareOrSaveReport(screen, report, QStringLiteral("Inspection Report"));
}
QCoro::Task<> saveBundle(QWidget*, QString) {
  const QList<FileFilter> noFilter;
  co_await platform<FileDialogs>().saveFile(QStringLiteral("Tidewick job"), QStringLiteral("Job_Vessel.twjob"),
                                            noFilter, FileDialogFolder::Documents);
}
QCoro::Task<> addPhotos(QWidget* screen, QString) {
  co_await PhotoAcquisition::acquireForAdd(screen, false, false, std::nullopt, QStringLiteral("photos/1/job/general"));
}
QCoro::Task<> replacePhoto(QWidget* screen, QString) {
  co_await PhotoAcquisition::acquireForReplace(screen, false, false, QStringLiteral("photos/1/job/general"));
}
QCoro::Task<> chooseLogo(QWidget*, QString) {
  CompanyConfigController controller;
  co_await controller.chooseLogo();
}
QCoro::Task<> pickLabelImages(QWidget*, QString) {
  const QList<FileFilter> images{FileFilter{QStringLiteral("Images"), {QStringLiteral("jpg"), QStringLiteral("png")}}};
  co_await platform<FileDialogs>().openFiles(QStringLiteral("Pick from Files"), images, FileDialogFolder::Pictures);
}

void PrintTo(const ProgramDialog& dialog, std::ostream* out) { *out << dialog.name; }

const ProgramDialog kProgramDialogs[] = {
    {"ImportJob", importJob, QFileDialog::AcceptOpen, FileDialogFolder::Downloads},
    {"SaveReport", saveReport, QFileDialog::AcceptSave, FileDialogFolder::Documents},
    {"SaveJobBundle", saveBundle, QFileDialog::AcceptSave, FileDialogFolder::Documents},
    {"AddPhotos", addPhotos, QFileDialog::AcceptOpen, FileDialogFolder::Pictures},
    {"ReplacePhoto", replacePhoto, QFileDialog::AcceptOpen, FileDialogFolder::Pictures},
    {"ChooseLogo", chooseLogo, QFileDialog::AcceptOpen, FileDialogFolder::Pictures},
    {"PickLabelImages", pickLabelImages, QFileDialog::AcceptOpen, FileDialogFolder::Pictures},
};

QString folderName(FileDialogFolder folder) {
  switch (folder) {
    case FileDialogFolder::Pictures: return QStringLiteral("Pictures");
    case FileDialogFolder::Downloads: return QStringLiteral("Downloads");
    case FileDialogFolder::Documents: return QStringLiteral("Documents");
  }
  return {};
}

// The real dialogs over a documents folder holding the program's database
// with every module's tables, in a home whose Documents, Downloads and
// Pictures folders are the test's own.
class FileDialogLocksTest : public TidewickTest {
 protected:
  FileDialogLocksTest() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) saved_.insert(name, qgetenv(name));
    qputenv("HOME", QFile::encodeName(home_.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path() + QStringLiteral("/.config")));
    for (const char* folder : {"Documents", "Downloads", "Pictures"}) QDir(home_.path()).mkpath(folder);
    PlatformRegistry::instance().add<FileDialogs>(std::make_shared<DesktopFileDialogs>(&window));
    window.resize(1000, 700);
    window.show();

    database.registerModule(draftSurveyManifest(database).databaseModule);
    database.registerModule(stowageManifest(database).databaseModule);
    database.registerModule(std::make_shared<coil::CoilDatabaseModule>());
    database.registerModule(std::make_shared<HoldConditionDatabaseModule>());
    database.initialize();
  }
  ~FileDialogLocksTest() override {
    for (auto it = saved_.constBegin(); it != saved_.constEnd(); ++it) qputenv(it.key().constData(), it.value());
  }

  void addJob(const QString& name) {
    database.database().execute(
        QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, status, created_at, updated_at) "
                       "VALUES (?, '2024-05-01', 'draft_survey', 'data', 'active', '2024-05-01T16:05:00.000Z', "
                       "'2024-05-01T16:05:00.000Z')"),
        {name});
  }
  QString home(const QString& folder) const { return home_.path() + QLatin1Char('/') + folder; }

  // The database file is as it was before (never replaced or written), and a
  // second process finds the program's locks on it and the last job written.
  void expectUntouchedAndLocked(const StatOfFile& before, const QString& lastJob) {
    EXPECT_TRUE(statOfFile(databasePath()) == before) << "the database file was replaced or written";
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const auto probe = runLockProbe(databasePath(), QStringLiteral("SELECT name FROM jobs ORDER BY id DESC LIMIT 1"));
    EXPECT_EQ(probe.value("db_shared_holder"), pid);
    EXPECT_EQ(probe.value("shm_dms_holder"), pid);
    EXPECT_EQ(probe.value("query"), lastJob);
    EXPECT_EQ(probe.value("wal_after_close"), "1");
  }
  QString databasePath() const { return env.path(QStringLiteral("tidewick_desktop.db")); }

  // Points the shown dialog at the documents folder and waits until it has
  // listed it.
  void listDocumentsFolder(QFileDialog* dialog) { listFolder(dialog, env.documentsDir()); }
  void listFolder(QFileDialog* dialog, const QString& folder) {
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    bool loaded = false;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [&](const QString& path) {
      if (QFileInfo(path).canonicalFilePath() == QFileInfo(folder).canonicalFilePath()) loaded = true;
    });
    dialog->setDirectory(folder);
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    // The model takes in what was listed (types and icons of every file,
    // also of those the name filter hides) on the next turns of the loop.
    processEvents(20);
  }

  QTemporaryDir home_;
  QHash<QByteArray, QByteArray> saved_;
  QMainWindow window;
  AppDatabase database{env.path(QStringLiteral("tidewick_desktop.db"))};
};

class EveryFileDialogTest : public FileDialogLocksTest, public ::testing::WithParamInterface<ProgramDialog> {};

TEST_P(EveryFileDialogTest, ListingTheDocumentsFolderLeavesTheDatabaseLockedAgainstOtherProcesses) {
  const ProgramDialog& param = GetParam();
  const QString report = env.path(QStringLiteral("reports/job_1/Vessel_Report.docx"));
  QDir().mkpath(QFileInfo(report).absolutePath());
  QFile(report).open(QIODevice::WriteOnly);
  addJob(QStringLiteral("before the dialog"));

  QWidget screen(&window);
  screen.show();
  QCoro::Task<> opening = param.open(&screen, report);
  ASSERT_TRUE(waitUntil([] { return shownWindow<QFileDialog>() != nullptr; })) << param.name;
  QFileDialog* dialog = shownWindow<QFileDialog>();
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(dialog->acceptMode(), param.mode);
  EXPECT_EQ(dialog->directory().absolutePath(), home(folderName(param.folder))) << param.name;
  listDocumentsFolder(dialog);
  dialog->reject();
  awaitTask(std::move(opening));

  // A second process: the program still holds SQLite's read lock on the
  // database and the dead-man switch of its shared memory, so another
  // connection neither resets the log's index nor, when it closes, takes
  // itself for the last one and deletes the log.
  const QString pid = QString::number(QCoreApplication::applicationPid());
  const auto first = runLockProbe(databasePath(), QStringLiteral("SELECT name FROM jobs ORDER BY id DESC LIMIT 1"));
  EXPECT_EQ(first.value("db_shared_holder"), pid) << param.name;
  EXPECT_EQ(first.value("shm_dms_holder"), pid) << param.name;
  EXPECT_EQ(first.value("query"), "before the dialog");
  EXPECT_EQ(first.value("wal_after_close"), "1") << param.name;

  // What the program writes afterwards reaches the file other processes read.
  addJob(QStringLiteral("after the dialog"));
  const auto second = runLockProbe(databasePath(), QStringLiteral("SELECT name FROM jobs ORDER BY id DESC LIMIT 1"));
  EXPECT_EQ(second.value("query"), "after the dialog") << param.name;
  EXPECT_EQ(second.value("db_shared_holder"), pid);
}

INSTANTIATE_TEST_SUITE_P(ProgramDialogs, EveryFileDialogTest, ::testing::ValuesIn(kProgramDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileDialogLocksTest, DialogsOpenInTheUsersFolderForWhatTheyAreForOrElseTheHomeFolder) {
  EXPECT_EQ(fileDialogStartFolder(FileDialogFolder::Pictures), home("Pictures"));
  EXPECT_EQ(fileDialogStartFolder(FileDialogFolder::Downloads), home("Downloads"));
  EXPECT_EQ(fileDialogStartFolder(FileDialogFolder::Documents), home("Documents"));
  ASSERT_TRUE(QDir(home("Downloads")).removeRecursively());
  EXPECT_EQ(fileDialogStartFolder(FileDialogFolder::Downloads), home_.path());

  // The save dialog suggests the caller's name in the Documents folder.
  QCoro::Task<> saving = saveBundle(nullptr, QString());
  ASSERT_TRUE(waitUntil([] { return shownWindow<QFileDialog>() != nullptr; }));
  QFileDialog* dialog = shownWindow<QFileDialog>();
  EXPECT_EQ(dialog->windowTitle(), "Tidewick job");
  EXPECT_EQ(dialog->selectedFiles(), QStringList{home("Documents") + QStringLiteral("/Job_Vessel.twjob")});
  dialog->reject();
  awaitTask(std::move(saving));
}

// The save dialogs name the file's type, and a name typed without its ending
// gets it before anything is written: a report copy saved as "samename" is
// "samename.docx", one saved as "M.V. Star" (a dot in the name, no ending)
// "M.V. Star.docx", one saved as "Upper.DOCX" keeps its name; a job file
// saved as "samename" is "samename.twjob" and a backup "samename.twbackup".
// A folder's name typed still opens the folder.
TEST_F(FileDialogLocksTest, ANameTypedWithoutItsEndingGetsIt) {
  const QString report = env.path(QStringLiteral("reports/job_1/Report.docx"));
  QDir().mkpath(QFileInfo(report).path());
  {
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK report bytes");
  }
  ASSERT_TRUE(QDir(home("Documents")).mkpath(QStringLiteral("sub")));
  // Types into the shown save dialog, and once more when the first name
  // opened a folder; gives the dialog's type names.
  const auto answer = [this](const QStringList& typed) {
    EXPECT_TRUE(waitUntil([] { return shownWindow<QFileDialog>() != nullptr; }));
    QFileDialog* dialog = shownWindow<QFileDialog>();
    if (!dialog) return QStringList();
    const QStringList types = dialog->nameFilters();
    listFolder(dialog, home("Documents"));
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    for (const QString& name : typed) {
      nameField->clear();
      QTest::keyClicks(nameField, name);
      QTest::keyClick(nameField, Qt::Key_Return);
      processEvents(5);
    }
    return types;
  };

  struct Case {
    QStringList typed;
    QString written;  // below the Documents folder
  };
  for (const Case& c : {Case{{QStringLiteral("samename")}, QStringLiteral("samename.docx")},
                        Case{{QStringLiteral("M.V. Star")}, QStringLiteral("M.V. Star.docx")},
                        Case{{QStringLiteral("Upper.DOCX")}, QStringLiteral("Upper.DOCX")},
                        Case{{QStringLiteral("sub"), QStringLiteral("inner")}, QStringLiteral("sub/inner.docx")}}) {
    SCOPED_TRACE(c.written.toStdString());
    std::optional<ShareOrSaveOutcome> outcome;
    auto run = [](QString path, std::optional<ShareOrSaveOutcome>* out) -> QCoro::Task<> {
      *out = co_await shareOrSaveReport(nullptr, path, QStringLiteral("Inspection Report"));
    };
    QCoro::Task<> saving = run(report, &outcome);
    EXPECT_EQ(answer(c.typed), QStringList{QStringLiteral("Word document (*.docx)")});
    awaitTask(std::move(saving));
    EXPECT_EQ(outcome, ShareOrSaveOutcome::Saved);
    QFile copy(home("Documents") + QLatin1Char('/') + c.written);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << "not written under its name";
    EXPECT_EQ(copy.readAll(), "PK report bytes");
  }
  EXPECT_FALSE(QFileInfo::exists(home("Documents") + QStringLiteral("/samename")));

  for (const FileFilter& type : {jobFileFilter(), backupFileFilter()}) {
    std::optional<QString> chosen;
    auto run = [](FileFilter filter, std::optional<QString>* out) -> QCoro::Task<> {
      const QList<FileFilter> filters{filter};
      *out = co_await platform<FileDialogs>().saveFile(QStringLiteral("Tidewick job"), QStringLiteral("Job"), filters,
                                                       FileDialogFolder::Documents);
    };
    QCoro::Task<> saving = run(type, &chosen);
    EXPECT_EQ(answer({QStringLiteral("samename")}),
              QStringList{type.label + QStringLiteral(" (*.") + type.extensions.first() + QLatin1Char(')')});
    awaitTask(std::move(saving));
    EXPECT_EQ(chosen, home("Documents") + QStringLiteral("/samename.") + type.extensions.first());
  }
}

TEST_F(FileDialogLocksTest, TypesAreToldByNameWithoutOpeningTheFile) {
  // A file nobody may read still gets its type from its name.
  const QString unreadable = env.path(QStringLiteral("scan.pdf"));
  QFile file(unreadable);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4");
  file.close();
  ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions()));
  NameOnlyIconProvider provider;
  EXPECT_EQ(provider.mimeTypeOf(QFileInfo(unreadable)).name(), "application/pdf");
  EXPECT_EQ(provider.mimeTypeOf(QFileInfo(databasePath() + QStringLiteral("-wal"))).name(), "application/octet-stream");
  EXPECT_EQ(provider.mimeTypeOf(QFileInfo(env.documentsDir())).name(), "inode/directory");
  EXPECT_FALSE(provider.type(QFileInfo(unreadable)).isEmpty());
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Copying a report over the live database, or reading its log as a photo,
// would break the open database: such a choice is refused and the dialog
// stays open.
TEST_F(FileDialogLocksTest, TheDatabasesOwnFilesCannotBeChosen) {
  addJob(QStringLiteral("kept"));
  const QFileInfo before(databasePath());
  struct Choice {
    bool save;
    QString name;
  };
  for (const Choice& choice : {Choice{true, QStringLiteral("tidewick_desktop.db")},
                               Choice{false, QStringLiteral("tidewick_desktop.db-wal")}}) {
    std::optional<QString> chosen = QStringLiteral("unset");
    auto run = [](bool save, std::optional<QString>* out) -> QCoro::Task<> {
      const QList<FileFilter> noFilter;
      if (save) {
        *out = co_await platform<FileDialogs>().saveFile(
            QStringLiteral("Inspection Report"), QStringLiteral("Report.docx"), noFilter, FileDialogFolder::Documents);
      } else {
        *out = co_await platform<FileDialogs>().openFile(QStringLiteral("Replace Photo"), noFilter,
                                                         FileDialogFolder::Pictures);
      }
    };
    QCoro::Task<> choosing = run(choice.save, &chosen);
    ASSERT_TRUE(waitUntil([] { return shownWindow<QFileDialog>() != nullptr; }));
    QFileDialog* dialog = shownWindow<QFileDialog>();
    listDocumentsFolder(dialog);
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr);
    nameField->clear();
    QTest::keyClicks(nameField, choice.name);
    QTest::keyClick(nameField, Qt::Key_Return);
    processEvents(5);
    auto* refusal = dialog->findChild<QMessageBox*>(QStringLiteral("programFileMessageBox"));
    ASSERT_NE(refusal, nullptr) << choice.name.toStdString();
    EXPECT_EQ(refusal->text(), choice.name +
                                   " holds Tidewick's own data and cannot be chosen here. "
                                   "Choose another file.");
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open for another choice";
    refusal->accept();
    dialog->reject();
    awaitTask(std::move(choosing));
    EXPECT_EQ(chosen, std::nullopt);
  }
  const QFileInfo after(databasePath());
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after.lastModified(), before.lastModified());
  EXPECT_EQ(database.database().query(QStringLiteral("SELECT name FROM jobs")).size(), 1u);
}

// A link of any name to the live database is the database: a symbolic and a
// hard link "alias.jpg" (and "alias.docx" for a save) chosen as a photo, as the
// logo or as the place to save a copy are refused as the database's own name
// is, the dialog stays open, and the program's locks on the database hold.
TEST_F(FileDialogLocksTest, LinksToTheDatabaseAreRefusedWhateverTheirName) {
  addJob(QStringLiteral("kept"));
  const QString symbolic = env.scratchDir() + QStringLiteral("/symbolic");
  const QString hard = env.scratchDir() + QStringLiteral("/hard");
  for (const QString& folder : {symbolic, hard}) ASSERT_TRUE(QDir().mkpath(folder));
  for (const QString name : {"alias.jpg", "alias.docx"}) {
    ASSERT_TRUE(QFile::link(databasePath(), symbolic + QLatin1Char('/') + name));
    ASSERT_EQ(::link(QFile::encodeName(databasePath()).constData(),
                     QFile::encodeName(hard + QLatin1Char('/') + name).constData()),
              0);
  }
  const QString report = env.path(QStringLiteral("reports/job_1/Vessel_Report.docx"));
  QDir().mkpath(QFileInfo(report).absolutePath());
  QFile(report).open(QIODevice::WriteOnly);
  const StatOfFile before = statOfFile(databasePath());

  struct Choice {
    const ProgramDialog* dialog;
    const char* name;
  };
  const Choice choices[] = {{&kProgramDialogs[3], "alias.jpg"},    // AddPhotos
                            {&kProgramDialogs[4], "alias.jpg"},    // ReplacePhoto
                            {&kProgramDialogs[5], "alias.jpg"},    // ChooseLogo
                            {&kProgramDialogs[1], "alias.docx"},   // SaveReport
                            {&kProgramDialogs[2], "alias.docx"}};  // SaveJobBundle
  QWidget screen(&window);
  screen.show();
  for (const QString& folder : {symbolic, hard}) {
    for (const Choice& choice : choices) {
      const std::string what = std::string(choice.dialog->name) + " " + folder.toStdString();
      QCoro::Task<> opening = choice.dialog->open(&screen, report);
      ASSERT_TRUE(waitUntil([] { return shownWindow<QFileDialog>() != nullptr; })) << what;
      QFileDialog* dialog = shownWindow<QFileDialog>();
      auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(nameField, nullptr);
      nameField->clear();
      QTest::keyClicks(nameField, folder + QLatin1Char('/') + QLatin1String(choice.name));
      QTest::keyClick(nameField, Qt::Key_Return);
      ASSERT_TRUE(waitUntil([&] {
        return dialog->findChild<QMessageBox*>(QStringLiteral("programFileMessageBox")) != nullptr;
      })) << what;
      auto* refusal = dialog->findChild<QMessageBox*>(QStringLiteral("programFileMessageBox"));
      EXPECT_EQ(refusal->text(), QLatin1String(choice.name) +
                                     " holds Tidewick's own data and cannot be chosen here. Choose another file.")
          << what;
      EXPECT_TRUE(dialog->isVisible()) << what;
      refusal->accept();
      delete refusal;
      dialog->reject();
      awaitTask(std::move(opening));
    }
  }

  // Nothing replaced it, nothing read it, and what the program writes next
  // reaches it.
  expectUntouchedAndLocked(before, QStringLiteral("kept"));
  EXPECT_EQ(QFileInfo(symbolic + QStringLiteral("/alias.docx")).symLinkTarget(), databasePath());
  addJob(QStringLiteral("after"));
  EXPECT_EQ(
      runLockProbe(databasePath(), QStringLiteral("SELECT name FROM jobs ORDER BY id DESC LIMIT 1")).value("query"),
      "after");
}

// Past the dialogs too, nothing in the program opens a link to the database:
// the photo store, the camera's "Choose photos…", the logo reader, the bundle
// reader and the copy of a saved report refuse it before opening it, and the
// locks hold.
TEST_F(FileDialogLocksTest, NothingOpensALinkToTheDatabase) {
  addJob(QStringLiteral("kept"));
  const QString symbolic = env.scratchDir() + QStringLiteral("/alias.jpg");
  const QString hard = env.scratchDir() + QStringLiteral("/alias.twjob");
  ASSERT_TRUE(QFile::link(databasePath(), symbolic));
  ASSERT_EQ(::link(QFile::encodeName(databasePath()).constData(), QFile::encodeName(hard).constData()), 0);
  const QString report = env.scratchDir() + QStringLiteral("/Report.docx");
  {
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK report");
  }
  const StatOfFile before = statOfFile(databasePath());
  const QString refusal = QStringLiteral(" holds Tidewick's own data and cannot be chosen here. Choose another file.");

  for (const QString& alias : {symbolic, hard}) {
    const std::string what = alias.toStdString();
    EXPECT_TRUE(holdsProgramData(alias)) << what;
    try {
      awaitTask(PhotoStorageService::instance().copyFile(alias, QStringLiteral("photos/1/job/general")));
      ADD_FAILURE() << "stored " << what;
    } catch (const ProgramFileError& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), QFileInfo(alias).fileName() + refusal);
    }
    EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("photos/1")))) << "no folder for a refused photo";
    EXPECT_EQ(readWholeFile(alias, 0).error, QFileInfo(alias).fileName() + refusal) << what;
    EXPECT_THROW(awaitTask(JobBundleReader::open(alias)), ProgramFileError) << what;
    // The check that a picked photo is a readable image never opens it: the
    // store refuses it by identity instead.
    EXPECT_TRUE(awaitTask(unreadableImageFiles({alias})).isEmpty()) << what;
    // A report copied over the link would have replaced the live database.
    EXPECT_THROW(copyFileReplacing(report, alias), ProgramFileError) << what;
    EXPECT_THROW(writeFileReplacing(alias, "PK bundle"), ProgramFileError) << what;
  }

  expectUntouchedAndLocked(before, QStringLiteral("kept"));
  EXPECT_TRUE(QFileInfo(symbolic).isSymLink());
  EXPECT_EQ(QFileInfo(hard).size(), QFileInfo(databasePath()).size());
}

}  // namespace
