// The bundle export and import flows and their dialogs, driven offscreen in a
// shell with the fake file dialogs and real bundles on two devices.

#include "bundle_fixture.h"
#include "core/async/tasks.h"
#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/job_bundle_reader.h"
#include "core/export/widgets/bundle_dialogs.h"
#include "core/export/widgets/bundle_export_flow.h"
#include "core/export/widgets/bundle_import_flow.h"
#include "core/utils/app_paths.h"
#include "features/settings/settings_screen.h"
#include "features/settings/settings_tile.h"
#include "features/settings/settings_wiring.h"
#include "log_capture.h"
#include "mount_sandbox.h"
#include "screen_fixture.h"
#include "screen_shots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

using namespace tw;
using namespace tw::test;

namespace {

// Noon is used so that the moment lies well inside the wanted day in the local time zone, where
// names with a date are checked.
TimePoint localTime(int year, int month, int day) {
  const QDateTime time(QDate(year, month, day), QTime(12, 0), Qt::LocalTime);
  return TimePoint(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

// Makes the folders above the file and replaces any old content. A failed open is recorded as a
// fatal failure but returns only from this helper, so the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Sets the modification time of path itself (a link is not followed).
void setModified(const QString& path, TimePoint time) {
  // The clock counts microseconds while utimensat wants seconds and nanoseconds: 1500000 becomes 1
  // second and 500000000 nanoseconds. Access and modification time get the same value.
  const auto us = time.time_since_epoch().count();
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(us / 1000000);
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((us % 1000000) * 1000);
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Texts from left to right as the user sees them. findChildren gives the order of creation, so the
// buttons are sorted by x, which compares well only while they share a parent.
QStringList buttonTexts(const QWidget* dialog) {
  QStringList texts;
  QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
  std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
  for (QPushButton* button : buttons) texts << button->text();
  return texts;
}

// The window with the dialog drawn where it stands over it.
void saveShot(QWidget* window, QWidget* dialog, const QString& path) {
  // Grabbing the window leaves out a dialog that is a window of its own, so that one is painted on
  // top. A dialog embedded in the window is in the picture already.
  QPixmap shot = window->grab();
  if (dialog && dialog->isWindow()) {
    QPainter painter(&shot);
    // Both positions are screen coordinates, and their difference is the place inside the picture:
    // a dialog at (300, 200) over a window at (100, 50) is drawn at (200, 150).
    painter.drawPixmap(dialog->frameGeometry().topLeft() - window->geometry().topLeft(), dialog->grab());
  }
  shot.save(path);
}

QString labelText(const QWidget* dialog, const char* name) {
  const auto* label = findIn<QLabel>(dialog, name);
  return label ? label->text() : QStringLiteral("<none>");
}

}  // namespace

// --- Pure functions --------------------------------------------------------

TEST(BundleFileNames, SanitisesEachPartAndJoinsTheNonEmptyOnes) {
  struct Case {
    std::optional<QString> name, vessel, date;
    QString expected;
  };
  // A name with nothing usable left becomes "job", while an empty vessel or date is simply left
  // out. In "/// ()" every character is replaced and trimmed, giving "job_X"; letters outside
  // ASCII go the same way, so "Über  cargo" ends as "ber_cargo" and "é" vanishes.
  const Case cases[] = {
      {"M/V Blue Star (Loading)", "Blue Star", "2024-03-05", "M_V_Blue_Star_Loading_Blue_Star_2024-03-05.twjob"},
      {"", std::nullopt, std::nullopt, "job.twjob"},
      {"/// ()", "X", std::nullopt, "job_X.twjob"},
      {"Job", "%%%", "2024-03-05", "Job_2024-03-05.twjob"},
      {"Über  cargo", "é", "", "ber_cargo.twjob"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bundleJobFileName(c.name, c.vessel, c.date), c.expected) << c.expected.toStdString();

  // Runs of underscores shrink to one, and underscores and hyphens are trimmed from both ends. A
  // hyphen inside is kept, so "a-_-b" stays as it is: its single underscore has no neighbour to
  // merge with.
  const std::pair<QString, QString> steps[] = {
      {"a b", "a_b"},   {"a__b", "a_b"},    {"a _ b", "a_b"}, {"--a-b--", "a-b"},
      {"_-_a_-_", "a"}, {"a-_-b", "a-_-b"}, {"", ""},         {"a.b/c\\d", "a_b_c_d"},
  };
  for (const auto& [input, expected] : steps)
    EXPECT_EQ(sanitiseBundleFileNamePart(input), expected) << input.toStdString();
}

// Each part is cut to a length the file system takes; the date and the
// extension stay.
TEST(BundleFileNames, LongPartsAreCappedAndTheDateKept) {
  const QString name = bundleJobFileName(QString(300, QLatin1Char('A')), QStringLiteral("Blue Star ").repeated(30),
                                         QStringLiteral("2024-03-05"));
  // The 300 characters of the vessel are cut to 80, which ends just after an underscore. That
  // underscore is trimmed, leaving 79 characters, and the one before the date is the joiner. The
  // trimming must therefore also hold after the cut, or two underscores would meet.
  EXPECT_EQ(name, QString(80, QLatin1Char('A')) + QLatin1Char('_') + QStringLiteral("Blue_Star_").repeated(7) +
                      QStringLiteral("Blue_Star_2024-03-05.twjob"));
  // The cap of 80 applies to the date as well, and a null vessel leaves no doubled underscore
  // behind.
  EXPECT_EQ(bundleJobFileName(QStringLiteral("Job"), QString(), QString(300, QLatin1Char('9'))),
            QStringLiteral("Job_") + QString(80, QLatin1Char('9')) + QStringLiteral(".twjob"));
}

TEST(BundleFileNames, BackupNamePadsTheDate) {
  // Month and day are padded to two digits and the year to four, so 987 is written 0987 and names
  // sort by date.
  EXPECT_EQ(bundleBackupFileName(localTime(2024, 3, 5)), "Tidewick_Backup_2024-03-05.twbackup");
  EXPECT_EQ(bundleBackupFileName(localTime(987, 11, 9)), "Tidewick_Backup_0987-11-09.twbackup");
}

TEST(BundleTexts, BackupResultMessage) {
  struct Case {
    int written, missing;
    QMap<QString, int> skipped;
    QString expected;
  };
  // Each count picks its own singular or plural, with 0 taking the plural. Skipped jobs are summed
  // over all cargo types: one "coil" and two "other" read as 3 jobs. A part whose count is zero is
  // left out of the sentence.
  const Case cases[] = {
      {1, 0, {}, "Backed up 1 job"},
      {3, 1, {{"coil", 2}}, "Backed up 3 jobs, 1 photo was missing on disk, 2 jobs skipped (modules not on this app)"},
      {2, 4, {}, "Backed up 2 jobs, 4 photos were missing on disk"},
      {0, 0, {{"coil", 1}}, "Backed up 0 jobs, 1 job skipped (modules not on this app)"},
      {5, 0, {{"coil", 1}, {"other", 2}}, "Backed up 5 jobs, 3 jobs skipped (modules not on this app)"},
  };
  for (const Case& c : cases) {
    ExportResult result;
    result.jobsWritten = c.written;
    result.photosMissing = c.missing;
    result.jobsSkipped = c.skipped;
    EXPECT_EQ(backupResultMessage(result), c.expected);
  }
}

TEST(BundleTexts, ApproxBytesAtTheBoundaries) {
  // Megabytes are rounded to the nearest: 1572864 bytes are exactly 1.5 MB and give 2, one byte
  // less gives 1. The unit is chosen by the raw size, so one byte below a gigabyte still reads
  // "1024 MB". Anything below a full megabyte is "under 1 MB", even where rounding would give 1.
  const std::pair<long long, QString> cases[] = {
      {0, "under 1 MB"}, {524288, "under 1 MB"},  {1048575, "under 1 MB"}, {1048576, "1 MB"},      {1572864, "2 MB"},
      {1572863, "1 MB"}, {1073741823, "1024 MB"}, {1073741824, "1.0 GB"},  {1610612736, "1.5 GB"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(formatApproxBytes(bytes), expected) << bytes;
  // The size text is put into the sentence unchanged, hence "about under 1 MB" for an empty photo
  // folder.
  EXPECT_EQ(backupConfirmMessage(0, 1),
            "Back up 1 job (about under 1 MB)?\n\nEvery job on this device, with its photos, goes into one file. "
            "Generated reports are not included.");
  // 3145728 is three times 1048576, so the size comes out as an even 3 MB.
  EXPECT_TRUE(backupConfirmMessage(3145728, 4).startsWith("Back up 4 jobs (about 3 MB)?\n\n"));
}

TEST(BundleTexts, ProgressFraction) {
  struct Case {
    std::optional<int> done, total;
    std::optional<double> expected;
  };
  // A fraction exists only when done is known and total is above zero; a total of 0 or -1 gives
  // none, which also avoids a division by zero. Otherwise it is held between 0 and 1, so 5 of 4
  // gives 1.0 and -2 of 4 gives 0.0.
  const Case cases[] = {{3, 0, std::nullopt},
                        {5, 4, 1.0},
                        {1, 4, 0.25},
                        {-2, 4, 0.0},
                        {std::nullopt, 4, std::nullopt},
                        {2, std::nullopt, std::nullopt},
                        {0, -1, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ((BundleProgress{"x", c.done, c.total}.fraction()), c.expected);
}

namespace {
// A subclass that differs from its base in type alone. It shows that the import texts go by the
// exact type: it keeps its own message but gets the general title "Import failed".
class FormatSubError : public BundleFormatError {
 public:
  FormatSubError() : BundleFormatError("sub") {}
};
}  // namespace

TEST(BundleTexts, FailureTextsMatchExactKinds) {
  // The error is taken by value as its own static type, so make_exception_ptr stores exactly that
  // type and a subclass is not cut down to its base.
  const auto texts = [](auto error, BundleImportStage stage) {
    const BundleFailureTexts t = bundleImportFailureTexts(std::make_exception_ptr(error), stage);
    return t.title + " | " + t.text;
  };
  using S = BundleImportStage;
  // The text is fixed here; the detail "x" carried by the error does not reach the user.
  EXPECT_EQ(texts(BundleCorruptError("x"), S::reading),
            "This file cannot be read | This file is not a valid Tidewick job file or is damaged.");
  EXPECT_EQ(texts(BundleTooNewError(9, 9), S::importing),
            "Update Tidewick first | This file was made by a newer Tidewick. Update Tidewick first.");
  EXPECT_EQ(texts(BundleFormatError("bad"), S::reading),
            "This file cannot be read | " + BundleFormatError("bad").message());
  EXPECT_EQ(texts(FormatSubError(), S::reading), "Import failed | " + FormatSubError().message());
  EXPECT_EQ(texts(BundleModuleUnavailableError("coil"), S::importing),
            "Import failed | " + BundleModuleUnavailableError("coil").message());
  // For an unknown error the stage decides the text: while reading, the file could not be opened;
  // while importing, something went wrong. The error's own "x" is shown in neither.
  EXPECT_EQ(texts(std::runtime_error("x"), S::reading), "Import failed | The file could not be opened.");
  EXPECT_TRUE(
      texts(std::runtime_error("x"), S::importing).startsWith("Import failed | Something went wrong while importing."));

  // The message of a logic_error is shown as it stands, whereas the runtime_error further down
  // gets a general sentence.
  EXPECT_EQ(exportFailureText(std::make_exception_ptr(std::logic_error("This job no longer exists."))),
            "This job no longer exists.");
  EXPECT_EQ(exportFailureText(std::make_exception_ptr(BundleModuleUnavailableError("coil"))),
            BundleModuleUnavailableError("coil").message());
  // Only the start is compared, because the system's wording for the error code follows it and can
  // differ between platforms.
  EXPECT_TRUE(exportFailureText(std::make_exception_ptr(std::system_error(EACCES, std::generic_category(), "disk")))
                  .startsWith("The file could not be written: disk"));
  // A full disk in the program's words, whichever writer met it.
  EXPECT_EQ(exportFailureText(std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category(), "disk"))),
            "The file could not be written: the disk is full.");
  // The import has its own full-disk sentence, since jobs finished before the disk ran full remain
  // on the device.
  EXPECT_EQ(texts(std::system_error(ENOSPC, std::generic_category(), "photo"), S::importing),
            "Import failed | The disk is full. Jobs already imported from this file have been kept; the rest were "
            "not changed.");
  EXPECT_EQ(exportFailureText(std::make_exception_ptr(std::runtime_error("?"))),
            "Something went wrong while exporting. Please try again.");

  // Case does not matter, but the extension has to be the last one and needs its dot: "twjob"
  // alone and "a.twjob.zip" are both refused.
  for (const QString name : {"JOB.TWJOB", "a.twbackup", "b.TwJob"}) EXPECT_TRUE(isBundleFileName(name));
  for (const QString name : {"a.zip", "twjob", "a.twjob.zip", "a"}) EXPECT_FALSE(isBundleFileName(name));
}

// --- Flows -----------------------------------------------------------------

class BundleFlowTest : public BundleTest, protected ScreenFixture {
 protected:
  // A second module, "other_cargo", joins the registry. Device A can thus write jobs of a type
  // that makeImportFlow hides from device B, which gives the cases of a module not available on
  // the importing app.
  BundleFlowTest() {
    ModuleManifest other;
    other.id = QStringLiteral("other");
    other.title = QStringLiteral("Other");
    other.bundleCodec = std::make_shared<FakeCargoCodec>(QStringLiteral("other_cargo"));
    registry.registerManifest(other);
    useRoutes(pagesTable({QStringLiteral("/"), QStringLiteral("/second")}));
    // The widget of the first route is the screen that the tests hand to the flows to open their
    // dialogs over.
    screen = nav().currentRoute()->widget();
  }

  // The flow keeps references to the device and to this fixture, so both must outlive it. Its
  // temporary root lies in the test's scratch folder, which lets exportLeftovers() look for files
  // left behind.
  BundleExportFlow makeExportFlow(Device& device) {
    BundleExportCollaborators c;
    JobBundleCollaborators writerParts = on(device);
    c.writerFactory = [writerParts] { return std::make_unique<JobBundleWriter>(writerParts); };
    c.database = [&device]() -> SqliteDatabase& { return device.db(); };
    c.temporaryRoot = [this] { return tempRoot(); };
    const QString documents = device.documents;
    c.documentsRoot = [documents] { return documents; };
    c.clock = clock;
    return BundleExportFlow(std::move(c));
  }

  // Imports into device B, whose app lacks the module "other_cargo".
  BundleImportFlow makeImportFlow() {
    // One lookup serves both describing and importing, so the counts a summary shows agree with
    // what the importer can take. The registry does know "other_cargo"; a null codec is what makes
    // the type unavailable.
    CodecLookup lookup = [this](const QString& cargo) {
      return cargo == QLatin1String("other_cargo") ? nullptr : registry.codecFor(cargo);
    };
    DescribeBundle describe = [this, lookup](QString path) {
      // Counts how often a file was really looked into, which proves that some files are refused
      // before that.
      ++describes;
      return describeBundleFile(std::move(path), &deviceB.db(), lookup);
    };
    JobBundleCollaborators parts = on(deviceB);
    parts.codecFor = lookup;
    ImportBundle import = [parts](QString path, ExistingJobCallback onExisting, ImportProgress onProgress) {
      return importWith(parts, std::move(path), std::move(onExisting), std::move(onProgress));
    };
    return BundleImportFlow(describe, import);
  }

  // Everything comes in by value because a coroutine keeps its parameters in its own frame. The
  // importer and the callbacks so live until the import ends, even if the lambda that called this
  // is gone by then.
  static QCoro::Task<ImportResult> importWith(JobBundleCollaborators parts, QString path,
                                              ExistingJobCallback onExisting, ImportProgress onProgress) {
    JobBundleImporter importer(parts);
    co_return co_await importer.importFile(std::move(path), std::move(onExisting), std::move(onProgress));
  }

  QString tempRoot() const { return env.scratchDir() + QStringLiteral("/tmproot"); }
  QString exportFolder() const { return tempRoot() + QStringLiteral("/tidewick_export"); }
  // Hidden and system entries are included, so a broken link or a dotted temporary file also
  // counts as a leftover. If the folder was never made the list is empty.
  QStringList exportLeftovers() const {
    return QDir(exportFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
  }
  // Only composes the path. The tests make the folder themselves before a flow or a writer is to
  // save there.
  QString out(const QString& name) const { return env.scratchDir() + QStringLiteral("/out/") + name; }

  // Starts a flow; the test awaits it with finish().
  std::shared_ptr<Pending<int>> start(QCoro::Task<> task) {
    // Wraps the task in one that gives 1, so that its end can be collected like a value. The task
    // is passed as a parameter and not captured, which keeps it alive in the coroutine's frame.
    return collectValue([](QCoro::Task<> t) -> QCoro::Task<int> {
      co_await std::move(t);
      co_return 1;
    }(std::move(task)));
  }
  bool finish(const std::shared_ptr<Pending<int>>& pending) {
    // Events must be processed for the flow to get on. 2000 rounds with a pause of 2 ms allow at
    // least four seconds; after that false is returned and the caller's assertion fails.
    for (int i = 0; i < 2000 && !pending->done; ++i) processEvents(), QThread::msleep(2);
    return pending->done;
  }

  // Waits for the dialog of that object name on top; null after a timeout.
  QDialog* waitForDialog(const QString& name) {
    // Only the topmost dialog counts, and it must be visible already. A dialog of that name lying
    // under another one is not found.
    for (int i = 0; i < 2000; ++i) {
      if (QDialog* top = topDialog(nav()); top && top->objectName() == name && top->isVisible()) return top;
      processEvents();
      QThread::msleep(2);
    }
    // The failure is noted and null returned; click() takes that null and fails on it, so callers
    // may pass the result straight on.
    ADD_FAILURE() << "no dialog " << name.toStdString();
    return nullptr;
  }
  // The assertions leave only this helper, not the test. Events are processed after the click so
  // that the waiting flow receives the answer.
  void click(QDialog* dialog, const char* button) {
    ASSERT_TRUE(dialog);
    auto* b = findIn<QPushButton>(dialog, button);
    ASSERT_TRUE(b) << button;
    b->click();
    processEvents();
  }
  // The title and message of a message dialog on top, closed afterwards.
  QString takeMessage() {
    QDialog* dialog = waitForDialog(QStringLiteral("bundleMessageDialog"));
    if (!dialog) return QStringLiteral("<none>");
    // The texts are read before the click, since the dialog may be gone once it is closed.
    const QString text = labelText(dialog, "titleLabel") + " | " + labelText(dialog, "messageLabel");
    click(dialog, "closeButton");
    return text;
  }

  // Tests queue the user's choice in nextSaveFile or nextOpenFile before they start a flow, then
  // read calls to see which dialogs were opened. With nothing queued the dialog counts as
  // cancelled.
  FakeFileDialogs& files() { return *env.platform().fileDialogs; }

  QWidget* screen = nullptr;
  int describes = 0;
};

TEST_F(BundleFlowTest, JobExportSavesTheBundleAndReportsMissingPhotos) {
  const long long job = addJob(deviceA, QStringLiteral("M/V Blue Star (Loading)"));
  // The row stays in the database while its file is deleted, which is what "missing on disk" means
  // here. Two of the three photos are treated so, and the notice must say 2.
  QFile::remove(deviceA.path(addPhoto(deviceA, job, "hold_1", "a.jpg", "aaa")));
  QFile::remove(deviceA.path(addPhoto(deviceA, job, "hold_1", "b.jpg", "bbb")));
  addPhoto(deviceA, job, "hold_1", "c.jpg", "ccc");
  BundleExportFlow flow = makeExportFlow(deviceA);
  files().nextSaveFile.push_back(out("a.twjob"));
  QDir().mkpath(out(""));
  writeFile(out("a.twjob"), "old");  // replaced

  auto run = start(flow.exportJob(screen, job));
  ASSERT_TRUE(finish(run));
  EXPECT_EQ(noticeText(), "Saved to a.twjob, 2 photos were missing on disk");
  ASSERT_EQ(files().calls.size(), 1);
  EXPECT_EQ(files().calls[0].title, "Tidewick job");
  // Name, vessel and date joined: addJob puts "MV " before the name to make the vessel, so the
  // job's name occurs twice, each time with its slash, spaces and brackets turned into single
  // underscores.
  EXPECT_EQ(files().calls[0].suggestedName, "M_V_Blue_Star_Loading_MV_M_V_Blue_Star_Loading_2025-01-31.twjob");
  // The dialog names the file's type, so a bare name gets ".twjob".
  ASSERT_EQ(files().calls[0].filters.size(), 1);
  EXPECT_EQ(files().calls[0].filters[0].label, "Tidewick job");
  EXPECT_EQ(files().calls[0].filters[0].extensions, QStringList{"twjob"});
  // The bundle is first built in the export folder, so nothing may remain there once it has been
  // saved.
  EXPECT_TRUE(exportLeftovers().isEmpty());
  EXPECT_FALSE(flow.isBusy());
  EXPECT_EQ(topDialog(nav()), nullptr);

  // Opening the saved file shows that a real bundle took the place of the text "old" written
  // above.
  auto reader = awaitTask(JobBundleReader::open(out("a.twjob")));
  ASSERT_EQ(reader->jobs().size(), 1u);
  EXPECT_EQ(reader->manifest().kind(), BundleKind::job);
}

// A job whose name and vessel run to 300 characters exports and backs up: the
// file's name is capped, the bundle keeps the full texts.
TEST_F(BundleFlowTest, LongJobTextsStillExportAndBackUp) {
  // Twenty times fifteen characters make 300, far beyond the 80 that a part of a file name may
  // have.
  const QString longName = QStringLiteral("Blue Star coal ").repeated(20);
  const long long job = addJob(deviceA, longName, QStringLiteral("fake_cargo"), QStringLiteral("uuid-long"));
  BundleExportFlow flow = makeExportFlow(deviceA);
  QDir().mkpath(out(""));
  files().nextSaveFile.push_back(out("long.twjob"));
  auto run = start(flow.exportJob(screen, job));
  ASSERT_TRUE(finish(run));
  EXPECT_EQ(topDialog(nav()), nullptr);
  EXPECT_EQ(noticeText(), "Saved to long.twjob");
  ASSERT_EQ(files().calls.size(), 1);
  const QString suggested = files().calls[0].suggestedName;
  EXPECT_TRUE(suggested.startsWith(QStringLiteral("Blue_Star_coal_Blue_Star_coal"))) << suggested.toStdString();
  EXPECT_TRUE(suggested.endsWith(QStringLiteral("_2025-01-31.twjob"))) << suggested.toStdString();
  // At most 80 for the name, 80 for the vessel, 10 for the date, two joiners and ".twjob" make 178
  // bytes, below the limit checked here.
  EXPECT_LE(suggested.toUtf8().size(), 200);
  const CodecLookup lookup = [this](const QString& cargo) { return registry.codecFor(cargo); };
  auto reader = awaitTask(JobBundleReader::open(out("long.twjob")));
  const std::vector<BundleJobDescription> described = awaitTask(reader->describe(deviceB.db(), lookup));
  ASSERT_EQ(described.size(), 1u);
  // The cap concerns the file name alone; the text inside the bundle must come back in full.
  EXPECT_EQ(described.front().name, longName);
  reader->close();

  // The same flow object is used again, so it has to be idle once the first export has ended.
  files().nextSaveFile.push_back(out("long.twbackup"));
  auto backup = start(flow.exportBackup(screen));
  // The question comes before the save dialog, and the queued file name is used only after "Back
  // up" was clicked.
  click(waitForDialog(QStringLiteral("backupConfirmDialog")), "backUpButton");
  ASSERT_TRUE(finish(backup));
  EXPECT_EQ(noticeText(), "Backed up 1 job");
  auto backupReader = awaitTask(JobBundleReader::open(out("long.twbackup")));
  ASSERT_TRUE(backupReader->manifest().jobs());
  ASSERT_EQ(backupReader->manifest().jobs()->size(), 1u);
  EXPECT_EQ(backupReader->manifest().jobs()->front().name, longName);
  // The manifest holds the vessel uncut as well: 303 characters with the "MV " in front.
  EXPECT_EQ(backupReader->manifest().jobs()->front().vessel, QStringLiteral("MV ") + longName);
}

TEST_F(BundleFlowTest, JobExportOutcomesWithoutAFile) {
  const long long job = addJob(deviceA, QStringLiteral("Job"));
  // No module is registered for "steel_coil", so device A can hold this job but has no codec to
  // write it with.
  const long long coil = addJob(deviceA, QStringLiteral("Coil"), QStringLiteral("steel_coil"));
  BundleExportFlow flow = makeExportFlow(deviceA);

  // Cancelling the save dialog: no notice, no temporary file.
  auto cancelled = start(flow.exportJob(screen, job));
  // No file name was queued, so the save dialog is answered as cancelled. It was still opened,
  // which the count of one call shows.
  ASSERT_TRUE(finish(cancelled));
  EXPECT_EQ(noticeText(), std::nullopt);
  EXPECT_EQ(files().calls.size(), 1);
  EXPECT_TRUE(exportLeftovers().isEmpty());

  // A job of a module this app lacks: the module's notice, no dialog.
  auto module = start(flow.exportJob(screen, coil));
  ASSERT_TRUE(finish(module));
  EXPECT_EQ(noticeText(), BundleModuleUnavailableError("steel_coil").message());
  // Still one call, the cancelled one: a job without a codec is refused before the user is asked
  // where to save.
  EXPECT_EQ(files().calls.size(), 1);
  EXPECT_TRUE(exportLeftovers().isEmpty());

  // A missing job fails in the dialog; while it is open a second start is
  // ignored, afterwards one runs normally.
  auto missing = start(flow.exportJob(screen, 999));
  // No job has the id 999. The dialog is left open on purpose, because the flow stays busy until
  // it is closed.
  QDialog* failed = waitForDialog(QStringLiteral("bundleMessageDialog"));
  ASSERT_TRUE(failed);
  EXPECT_EQ(labelText(failed, "titleLabel") + " | " + labelText(failed, "messageLabel"),
            "Export failed | This job no longer exists.");
  // This start finds the flow busy and returns at once. The failed dialog must remain on top, and
  // no notice about an empty device may appear.
  auto ignored = start(flow.exportBackup(screen));
  ASSERT_TRUE(finish(ignored));
  EXPECT_NE(noticeText(), "There are no jobs on this device to back up");
  EXPECT_EQ(topDialog(nav()), failed);
  click(failed, "closeButton");
  ASSERT_TRUE(finish(missing));
  EXPECT_FALSE(flow.isBusy());

  // After the dialog was closed the flow is free again, so an ordinary export has to succeed.
  files().nextSaveFile.push_back(out("again.twjob"));
  QDir().mkpath(out(""));
  auto again = start(flow.exportJob(screen, job));
  ASSERT_TRUE(finish(again));
  EXPECT_EQ(noticeText(), "Saved to again.twjob");
  EXPECT_TRUE(QFileInfo(out("again.twjob")).isFile());
}

TEST_F(BundleFlowTest, SecondStartWhileWritingIsIgnored) {
  const long long job = addJob(deviceA, QStringLiteral("Job"));
  BundleExportFlow flow = makeExportFlow(deviceA);
  files().nextSaveFile.push_back(out("one.twjob"));
  QDir().mkpath(out(""));
  auto first = start(flow.exportJob(screen, job));
  // The flow must be marked busy before it first gives up control; otherwise the second start
  // below would slip through.
  EXPECT_TRUE(flow.isBusy());
  auto second = start(flow.exportJob(screen, job));
  // Done without any event being processed, so an ignored start returns without waiting for
  // anything.
  EXPECT_TRUE(second->done);
  ASSERT_TRUE(finish(first));
  EXPECT_EQ(files().calls.size(), 1);
  EXPECT_EQ(noticeText(), "Saved to one.twjob");
}

TEST_F(BundleFlowTest, SavingOntoTheTemporaryFileKeepsIt) {
  const long long job = addJob(deviceA, QStringLiteral("Job"));
  BundleExportFlow flow = makeExportFlow(deviceA);
  // This is the export folder plus the suggested name, the very file in which the bundle is built
  // before it is saved.
  const QString temporary = exportFolder() + QStringLiteral("/Job_MV_Job_2025-01-31.twjob");
  files().nextSaveFile.push_back(temporary);
  auto run = start(flow.exportJob(screen, job));
  ASSERT_TRUE(finish(run));
  EXPECT_EQ(noticeText(), "Saved to Job_MV_Job_2025-01-31.twjob");
  // Source and target are one file here. Tidying up the temporary file must notice this, or it
  // would delete what the user has just saved.
  ASSERT_TRUE(QFileInfo(temporary).isFile());
  EXPECT_EQ(awaitTask(JobBundleReader::open(temporary))->jobs().size(), 1u);
}

TEST_F(BundleFlowTest, BackupAsksFirstAndReportsWhatWasWritten) {
  BundleExportFlow flow = makeExportFlow(deviceA);
  // No jobs: the notice alone.
  auto empty = start(flow.exportBackup(screen));
  ASSERT_TRUE(finish(empty));
  EXPECT_EQ(noticeText(), "There are no jobs on this device to back up");
  EXPECT_EQ(topDialog(nav()), nullptr);

  // Only jobs of modules this app lacks: nothing to ask about, nothing offered.
  addJob(deviceA, QStringLiteral("Coil"), QStringLiteral("steel_coil"));
  auto onlyMissing = start(flow.exportBackup(screen));
  ASSERT_TRUE(finish(onlyMissing));
  // The device does hold a job, so the notice has to differ from the one for a device with none.
  // No question and no file dialog follow.
  EXPECT_EQ(noticeText(), "Nothing was backed up: no job here is from a module on this app");
  EXPECT_EQ(topDialog(nav()), nullptr);
  EXPECT_TRUE(files().calls.isEmpty());

  // Two jobs and one left out; the photo size counts files below "photos"
  // except the importer's staging folders.
  const long long job = addJob(deviceA, QStringLiteral("One"));
  addJob(deviceA, QStringLiteral("Two"));
  // 1572864 bytes are 1.5 MB, which the question below rounds to 2 MB.
  addPhoto(deviceA, job, "hold_1", "big.jpg", QByteArray(1572864, 'x'));
  // Three more megabytes in a staging folder that must not count; with them the total would be 4.5
  // MB.
  writeFile(deviceA.path("photos/.import_u/job/x.jpg"), QByteArray(3 * 1048576, 'y'));
  EXPECT_EQ(measurePhotoBytes(deviceA.documents), 1572864);

  auto cancelled = start(flow.exportBackup(screen));
  QDialog* asked = waitForDialog(QStringLiteral("backupConfirmDialog"));
  ASSERT_TRUE(asked);
  EXPECT_EQ(labelText(asked, "titleLabel"), "Export full backup");
  // The question counts the two jobs the backup can hold, not the coil job.
  EXPECT_TRUE(labelText(asked, "messageLabel").startsWith("Back up 2 jobs (about 2 MB)?\n\n"))
      << labelText(asked, "messageLabel").toStdString();
  EXPECT_EQ(buttonTexts(asked), (QStringList{"Cancel", "Back up"}));
  click(asked, "cancelButton");
  ASSERT_TRUE(finish(cancelled));
  // Cancelling the question ends the flow before a save dialog is opened.
  EXPECT_TRUE(files().calls.isEmpty());

  // The flow shares this clock, so the new time reaches it although it was made earlier, and the
  // suggested name carries that date.
  clock->set(localTime(2024, 3, 5));
  files().nextSaveFile.push_back(out("b.twbackup"));
  QDir().mkpath(out(""));
  auto run = start(flow.exportBackup(screen));
  click(waitForDialog(QStringLiteral("backupConfirmDialog")), "backUpButton");
  ASSERT_TRUE(finish(run));
  // One call after four starts: neither the two refused backups nor the cancelled one got as far
  // as the save dialog.
  ASSERT_EQ(files().calls.size(), 1);
  EXPECT_EQ(files().calls[0].title, "Tidewick backup");
  EXPECT_EQ(files().calls[0].suggestedName, "Tidewick_Backup_2024-03-05.twbackup");
  ASSERT_EQ(files().calls[0].filters.size(), 1);
  EXPECT_EQ(files().calls[0].filters[0].label, "Tidewick backup");
  EXPECT_EQ(files().calls[0].filters[0].extensions, QStringList{"twbackup"});
  // The coil job is reported as skipped only here, after the backup; the question had left it out
  // of its count.
  EXPECT_EQ(noticeText(), "Backed up 2 jobs, 1 job skipped (modules not on this app)");
  EXPECT_TRUE(exportLeftovers().isEmpty());
  auto reader = awaitTask(JobBundleReader::open(out("b.twbackup")));
  EXPECT_EQ(reader->manifest().kind(), BundleKind::backup);
  EXPECT_EQ(reader->jobs().size(), 2u);
}

// Another user took, in the shared temporary folder, every name the program
// once tried for its private temporary folder: a job export and a backup
// still go through a private folder of the program's own there, the same on
// every look, which the export folders' rules name; the other user's folders
// are left as they were. Where the shared folder cannot take a folder at
// all, the "Export failed" dialog says what failed and where, and so does
// the log.
TEST_F(BundleFlowTest, ExportsGoThroughAPrivateFolderNobodyElseCanTakeOrSayWhyNot) {
  const TakenSharedTemporaryFolder shared(env.scratchDir() + QStringLiteral("/shared-tmp"));
  if (!shared.taken()) GTEST_SKIP() << "needs the super-user to act as another user";
  const long long job = addJob(deviceA, QStringLiteral("Blue Star"));
  addPhoto(deviceA, job, "hold_1", "a.jpg", "aaa");
  // No temporaryRoot is set, unlike in makeExportFlow, so the flow falls back on the program's own
  // choice of folder, which is what this test is about.
  BundleExportCollaborators parts;  // the program's own temporary root
  const JobBundleCollaborators writerParts = on(deviceA);
  parts.writerFactory = [writerParts] { return std::make_unique<JobBundleWriter>(writerParts); };
  parts.database = [this]() -> SqliteDatabase& { return deviceA.db(); };
  const QString documents = deviceA.documents;
  parts.documentsRoot = [documents] { return documents; };
  parts.clock = clock;
  BundleExportFlow flow(std::move(parts));
  QDir().mkpath(out(""));

  files().nextSaveFile.push_back(out("a.twjob"));
  auto exported = start(flow.exportJob(screen, job));
  ASSERT_TRUE(finish(exported));
  EXPECT_EQ(noticeText(), "Saved to a.twjob");
  files().nextSaveFile.push_back(out("all.twbackup"));
  auto backup = start(flow.exportBackup(screen));
  click(waitForDialog(QStringLiteral("backupConfirmDialog")), "backUpButton");
  ASSERT_TRUE(finish(backup));
  EXPECT_EQ(noticeText(), "Backed up 1 job");
  EXPECT_EQ(awaitTask(JobBundleReader::open(out("a.twjob")))->jobs().size(), 1u);
  EXPECT_EQ(awaitTask(JobBundleReader::open(out("all.twbackup")))->jobs().size(), 1u);

  const QString root = AppPaths::tempRoot();
  // Canonical paths are compared, so a link somewhere in the path to the shared folder makes no
  // difference.
  EXPECT_EQ(QFileInfo(QFileInfo(root).path()).canonicalFilePath(), QFileInfo(shared.path()).canonicalFilePath());
  EXPECT_TRUE(QFileInfo(root).fileName().startsWith(QStringLiteral("tidewick-%1-").arg(::getuid())));
  EXPECT_FALSE(shared.takenFolders().contains(root));
  // Filled by lstat, which does not follow links: a link placed under the folder's name would fail
  // the check for a directory.
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(root).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  // Only the owner may list, enter or change the folder; group and others have no rights at all.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(AppPaths::tempRoot(), root) << "found again by a later look";
  // The flow and the writer's list of output folders must agree on this path, so both are checked
  // against the same root.
  EXPECT_EQ(flow.exportFolder(), root + QStringLiteral("/tidewick_export"));
  EXPECT_EQ(JobBundleWriter::outputFolders(),
            (QStringList{root + QStringLiteral("/tidewick_export"), root + QStringLiteral("/cloud_sync")}));
  for (const QString& folder : shared.takenFolders()) {
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
    // The owner is unchanged and, as checked next, the folder is still empty, so the program
    // neither took it over nor wrote into it.
    EXPECT_EQ(st.st_uid, 65534u) << folder.toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty()) << folder.toStdString();
  }

  const QString notAFolder = env.scratchDir() + QStringLiteral("/not-a-folder");
  // A plain file stands where TMPDIR points, so no folder can be made below it, whatever rights
  // the user has.
  writeFile(notAFolder, "a file where the shared temporary folder should be");
  const ScopedEnvironmentVariable unusable("TMPDIR", notAFolder);
  LogCapture log;
  files().nextSaveFile.push_back(out("b.twjob"));
  auto failed = start(flow.exportJob(screen, job));
  const QString why =
      QStringLiteral("Tidewick could not make a private folder for its temporary files in %1: ").arg(notAFolder);
  const QString message = takeMessage();
  // Only the beginning is compared, because the system's own reason follows the colon.
  EXPECT_TRUE(message.startsWith(QStringLiteral("Export failed | ") + why)) << message.toStdString();
  ASSERT_TRUE(finish(failed));
  // The log must have the reason exactly once, and the saved file must not exist in any form.
  EXPECT_EQ(log.count(why), 1) << log.all().toStdString();
  EXPECT_FALSE(QFileInfo::exists(out("b.twjob")));
}

// A job and a backup saved onto a full USB stick: the "Export failed" dialog
// says the disk is full (never "Saved to …"), the stick holds no new file,
// half-written or empty, and a bundle already there stays as it was.
TEST_F(BundleFlowTest, ExportsOntoAFullDiskSaySoAndLeaveNothingHalfWritten) {
  TW_IN_MOUNT_SANDBOX();
  const QString stick = MountSandbox::smallDisk();
  // Written while there is still room; the disk is filled only afterwards, so this older bundle is
  // complete.
  writeFile(stick + QStringLiteral("/old.twjob"), "an older bundle");
  MountSandbox::fill(stick);
  const long long job = addJob(deviceA, QStringLiteral("Blue Star"));
  addPhoto(deviceA, job, "hold_1", "a.jpg", QByteArray(300000, 'a'));
  // The bundle is built under the test's temporary root, not on the stick, so the lack of room is
  // met when it is saved to the chosen place.
  BundleExportFlow flow = makeExportFlow(deviceA);

  // One name is new and one exists already. The first must leave no file behind, the second must
  // leave the old content alone.
  for (const QString name : {"new.twjob", "old.twjob"}) {
    files().nextSaveFile.push_back(stick + QLatin1Char('/') + name);
    auto run = start(flow.exportJob(screen, job));
    EXPECT_EQ(takeMessage(), "Export failed | The file could not be written: the disk is full.") << name.toStdString();
    ASSERT_TRUE(finish(run));
    EXPECT_NE(noticeText().value_or(QString()), "Saved to " + name);
  }
  files().nextSaveFile.push_back(stick + QStringLiteral("/all.twbackup"));
  auto backup = start(flow.exportBackup(screen));
  click(waitForDialog(QStringLiteral("backupConfirmDialog")), "backUpButton");
  EXPECT_EQ(takeMessage(), "Export failed | The file could not be written: the disk is full.");
  ASSERT_TRUE(finish(backup));

  // Hidden entries are listed as well, so a partial file under a dotted name would show. "filler"
  // is what took up the free space.
  EXPECT_EQ(QDir(stick).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            (QStringList{"filler", "old.twjob"}));
  QFile old(stick + QStringLiteral("/old.twjob"));
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  // Had the old bundle been opened for writing directly, it would be empty or cut short by now.
  EXPECT_EQ(old.readAll(), "an older bundle");
  EXPECT_TRUE(exportLeftovers().isEmpty());
  EXPECT_FALSE(flow.isBusy());
}

// A backup restored onto a computer whose disk is full: the import stops
// with "The disk is full." in its dialog, not "Something went wrong".
TEST_F(BundleFlowTest, AnImportOntoAFullDiskSaysTheDiskIsFull) {
  TW_IN_MOUNT_SANDBOX();
  const QString disk = MountSandbox::smallDisk();
  const long long job = addJob(deviceA, QStringLiteral("Blue Star"));
  addPhoto(deviceA, job, "hold_1", "a.jpg", QByteArray(600000, 'a'));
  QDir().mkpath(out(""));
  // Exported to the scratch folder before the small disk is filled, so the bundle itself is whole
  // and only the import can fail.
  awaitTask(JobBundleWriter(on(deviceA)).exportJob(job, out("a.twjob")));

  // The device is made before the disk is filled, because creating its database needs room.
  Device full(disk + QStringLiteral("/c.db"), disk + QStringLiteral("/documents"));
  MountSandbox::fill(disk);
  JobBundleCollaborators parts = on(full);
  // The flow of makeImportFlow works on device B, so this test builds its own pair of callbacks
  // around the device on the full disk.
  DescribeBundle describe = [this, &full](QString path) {
    CodecLookup lookup = [this](const QString& cargo) { return registry.codecFor(cargo); };
    return describeBundleFile(std::move(path), &full.db(), lookup);
  };
  ImportBundle import = [parts](QString path, ExistingJobCallback onExisting, ImportProgress onProgress) {
    return importWith(parts, std::move(path), std::move(onExisting), std::move(onProgress));
  };
  BundleImportFlow flow(describe, import);
  files().nextOpenFile.push_back(out("a.twjob"));
  auto run = start(flow.run(screen));
  EXPECT_EQ(takeMessage(),
            "Import failed | The disk is full. Jobs already imported from this file have been kept; the rest were not "
            "changed.");
  ASSERT_TRUE(finish(run));
  // Neither the job's row nor any photo may remain: the failed job has to be undone in the
  // database and on disk alike.
  EXPECT_EQ(countRows(full, "SELECT COUNT(*) FROM jobs"), 0);
  EXPECT_TRUE(filesBelow(full.path("photos")).isEmpty()) << filesBelow(full.path("photos")).join(' ').toStdString();
}

// The same onto a disk that still has bytes free but no room for one more
// file: the photos' folders and files cannot even be created, and that is
// the disk being full too.
TEST_F(BundleFlowTest, AnImportOntoADiskWithoutRoomForFilesSaysTheDiskIsFull) {
  TW_IN_MOUNT_SANDBOX();
  const QString disk = MountSandbox::smallDisk() + QStringLiteral("/nofiles");
  const long long job = addJob(deviceA, QStringLiteral("Blue Star"));
  addPhoto(deviceA, job, "hold_1", "a.jpg", QByteArray(3000, 'a'));
  QDir().mkpath(out(""));
  awaitTask(JobBundleWriter(on(deviceA)).exportJob(job, out("a.twjob")));
  // The documents folder is there from the start, since nothing could be created on that disk
  // later.
  MountSandbox::mountWithoutRoomForFiles(disk, {QStringLiteral("documents")});
  // The database beside, where it can still be written.
  Device full(env.scratchDir() + QStringLiteral("/c.db"), disk + QStringLiteral("/documents"));
  JobBundleCollaborators parts = on(full);
  DescribeBundle describe = [this, &full](QString path) {
    CodecLookup lookup = [this](const QString& cargo) { return registry.codecFor(cargo); };
    return describeBundleFile(std::move(path), &full.db(), lookup);
  };
  ImportBundle import = [parts](QString path, ExistingJobCallback onExisting, ImportProgress onProgress) {
    return importWith(parts, std::move(path), std::move(onExisting), std::move(onProgress));
  };
  // The third argument is a check that runs before a file is asked for. Here it does nothing, so
  // the import itself has to meet the full disk.
  BundleImportFlow flow(describe, import, [] {});
  files().nextOpenFile.push_back(out("a.twjob"));
  auto run = start(flow.run(screen));
  EXPECT_EQ(takeMessage(),
            "Import failed | The disk is full. Jobs already imported from this file have been kept; the rest were not "
            "changed.");
  ASSERT_TRUE(finish(run));
  EXPECT_EQ(countRows(full, "SELECT COUNT(*) FROM jobs"), 0);
}

// A documents folder on a read-only mount: the database opens read-only, so
// an import says that first, before a file is even asked for; and should the
// importer be reached all the same (a job file, a backup), it says the same
// before reading or writing anything.
TEST_F(BundleFlowTest, AnImportIntoAReadOnlyFolderSaysTheDatabaseIsReadOnlyFirst) {
  TW_IN_MOUNT_SANDBOX();
  const long long job = addJob(deviceA, QStringLiteral("Blue Star"));
  addPhoto(deviceA, job, "hold_1", "a.jpg", QByteArray(3000, 'a'));
  QDir().mkpath(out(""));
  awaitTask(JobBundleWriter(on(deviceA)).exportJob(job, out("a.twjob")));
  // The backup is needed as well, because it takes another path through the flow, with a summary
  // dialog in front of the import.
  awaitTask(JobBundleWriter(on(deviceA)).exportAll({}, out("all.twbackup")));
  const QString folder = env.scratchDir() + QStringLiteral("/mounted");
  { Device made(folder + QStringLiteral("/c.db"), folder + QStringLiteral("/documents")); }
  // The Device made just above is already destroyed, so its database and folder exist and are
  // closed when the folder becomes read-only. Opening it again must then work without writing.
  MountSandbox::makeReadOnly(folder);
  Device readOnly(folder + QStringLiteral("/c.db"), folder + QStringLiteral("/documents"));
  ASSERT_TRUE(readOnly.db().isReadOnly());

  JobBundleCollaborators parts = on(readOnly);
  DescribeBundle describe = [this, &readOnly](QString path) {
    CodecLookup lookup = [this](const QString& cargo) { return registry.codecFor(cargo); };
    return describeBundleFile(std::move(path), &readOnly.db(), lookup);
  };
  ImportBundle import = [parts](QString path, ExistingJobCallback onExisting, ImportProgress onProgress) {
    return importWith(parts, std::move(path), std::move(onExisting), std::move(onProgress));
  };
  // The same sentence is expected from the early check and from the importer itself.
  const QString said = QStringLiteral("Import failed | The database is read-only, so nothing can be imported.");

  // The program's flow: no file is asked for.
  BundleImportFlow flow(describe, import, [&readOnly] { readOnly.db().requireWritable(); });
  // The file is queued but must not be taken: it is still in the queue at the end, which proves
  // that no file dialog was opened.
  files().nextOpenFile.push_back(out("a.twjob"));
  auto run = start(flow.run(screen));
  // Waited for but not closed, so that the dialog is still visible when the screen shots are
  // taken.
  ASSERT_TRUE(waitForDialog(QStringLiteral("bundleMessageDialog")));
  saveScreenShots(screen->window(), QStringLiteral("import_read_only"));
  EXPECT_EQ(takeMessage(), said);
  ASSERT_TRUE(finish(run));
  EXPECT_EQ(files().nextOpenFile.size(), 1u) << "the file dialog was opened";
  // Emptied so that the next runs take the files queued for them and not this one.
  files().nextOpenFile.clear();

  // The importer itself, for a job file and for a backup.
  BundleImportFlow unchecked(describe, import, [] {});
  for (const QString name : {"a.twjob", "all.twbackup"}) {
    files().nextOpenFile.push_back(out(name));
    auto importing = start(unchecked.run(screen));
    // Only a backup shows a summary to confirm. The job file goes straight to the importer because
    // its job is not on this device.
    if (name.endsWith(QStringLiteral(".twbackup"))) {
      click(waitForDialog(QStringLiteral("backupSummaryDialog")), "importButton");
    }
    EXPECT_EQ(takeMessage(), said) << name.toStdString();
    ASSERT_TRUE(finish(importing));
  }
  EXPECT_EQ(countRows(readOnly, "SELECT COUNT(*) FROM jobs"), 0);
  EXPECT_TRUE(filesBelow(readOnly.documents).isEmpty());
}

TEST_F(BundleFlowTest, PurgeRemovesOnlyEntriesOlderThanAnHour) {
  BundleExportFlow flow = makeExportFlow(deviceA);
  const QString folder = exportFolder();
  const QString outside = env.scratchDir() + QStringLiteral("/outside.txt");
  writeFile(outside, "keep me");
  writeFile(folder + "/recent.twjob", "r");
  writeFile(folder + "/old.twjob", "o");
  writeFile(folder + "/olddir/inner/x", "x");
  // A link inside the folder to a file outside it. Purging may remove the link but never what it
  // points to.
  ASSERT_TRUE(QFile::link(outside, folder + "/oldlink"));
  // The ages are counted from the test's clock, not from the real time, as the flow asks the same
  // clock.
  const TimePoint now = clock->now();
  // At 59 and 61 minutes the files lie just on either side of the one-hour limit.
  setModified(folder + "/recent.twjob", now - std::chrono::minutes(59));
  setModified(folder + "/old.twjob", now - std::chrono::minutes(61));
  // Only the folder's own time is set back, while the file inside keeps the time it was written.
  // This comes after that file was made, because adding an entry would renew the folder's time.
  setModified(folder + "/olddir", now - std::chrono::minutes(61));
  setModified(folder + "/oldlink", now - std::chrono::minutes(61));
  setModified(outside, now - std::chrono::hours(5));

  // Asking for a path is what triggers the purge. It gives the place for the new file but does not
  // create it, as the listing below shows.
  EXPECT_EQ(flow.prepareTemporaryPath("n.twjob"), folder + "/n.twjob");
  EXPECT_EQ(exportLeftovers(), QStringList{"recent.twjob"});
  EXPECT_TRUE(QFileInfo(outside).isFile());
}

TEST_F(BundleFlowTest, ImportRefusesOtherExtensionsBeforeReading) {
  BundleImportFlow flow = makeImportFlow();
  writeFile(out("a.zip"), "PK");
  files().nextOpenFile.push_back(out("a.zip"));
  auto run = start(flow.run(screen));
  EXPECT_EQ(takeMessage(), "That is not a Tidewick file | Choose a file ending in .twjob or .twbackup.");
  ASSERT_TRUE(finish(run));
  // The name alone led to the refusal; the file was never described.
  EXPECT_EQ(describes, 0);
  ASSERT_EQ(files().calls.size(), 1);
  // A single filter with both extensions, so job files and backups are offered together.
  EXPECT_EQ(files().calls[0].filters.size(), 1);
  EXPECT_EQ(files().calls[0].filters[0].extensions, (QStringList{"twjob", "twbackup"}));

  // Damaged and newer files end in the failure dialog.
  writeFile(out("bad.TWJOB"), "not a zip at all");
  // The upper-case extension passes the name check, so this file is read and fails by its content.
  // That makes it the first one to be described.
  files().nextOpenFile.push_back(out("bad.TWJOB"));
  auto bad = start(flow.run(screen));
  EXPECT_EQ(takeMessage(), "This file cannot be read | This file is not a valid Tidewick job file or is damaged.");
  ASSERT_TRUE(finish(bad));
  EXPECT_EQ(describes, 1);

  const long long job = addJob(deviceA, QStringLiteral("Job"));
  awaitTask(JobBundleWriter(on(deviceA)).exportJob(job, out("new.twjob")));
  Json manifest = zipJson(out("new.twjob"), "manifest.json");
  // Only the manifest is rewritten and the rest of the bundle stays valid, so the version number
  // is the sole reason for the refusal.
  manifest["format_version"] = 99;
  putZipEntry(out("new.twjob"), "manifest.json", jsonBytes(manifest));
  files().nextOpenFile.push_back(out("new.twjob"));
  auto newer = start(flow.run(screen));
  EXPECT_EQ(takeMessage(), "Update Tidewick first | This file was made by a newer Tidewick. Update Tidewick first.");
  ASSERT_TRUE(finish(newer));
  EXPECT_EQ(countRows(deviceB, "SELECT COUNT(*) FROM jobs"), 0);
}

TEST_F(BundleFlowTest, JobImportAsksOnlyForAJobAlreadyHere) {
  BundleImportFlow flow = makeImportFlow();
  const long long job = addJob(deviceA, QStringLiteral("Job"));
  QDir().mkpath(out(""));
  awaitTask(JobBundleWriter(on(deviceA)).exportJob(job, out("j.twjob")));

  files().nextOpenFile.push_back(out("j.twjob"));
  auto fresh = start(flow.run(screen));
  QDialog* result = waitForDialog(QStringLiteral("importResultDialog"));
  ASSERT_TRUE(result);
  // The count labels share one object name and are told apart by order: the first is "Created",
  // the one at index 2 is "Skipped".
  EXPECT_TRUE(result->findChildren<QLabel*>("countLabel").front()->text() == "Created: 1");
  click(result, "closeButton");
  ASSERT_TRUE(finish(fresh));
  EXPECT_EQ(countRows(deviceB, "SELECT COUNT(*) FROM jobs"), 1);

  // Already here: the question; "Cancel" imports nothing, "Skip" still runs
  // the importer.
  files().nextOpenFile.push_back(out("j.twjob"));
  auto cancelled = start(flow.run(screen));
  QDialog* asked = waitForDialog(QStringLiteral("existingJobDialog"));
  ASSERT_TRUE(asked);
  EXPECT_EQ(labelText(asked, "titleLabel"), "This job is already on this device");
  EXPECT_EQ(labelText(asked, "deviceJobLabel"), "On this device: Job");
  // The date comes from the file's job and stands in brackets; the line for the device shows the
  // name alone.
  EXPECT_EQ(labelText(asked, "fileJobLabel"), "In the file: Job (2025-01-31)");
  EXPECT_EQ(buttonTexts(asked), (QStringList{"Cancel", "Skip", "Replace"}));
  click(asked, "cancelButton");
  ASSERT_TRUE(finish(cancelled));
  // No result dialog follows a cancelled question, since the importer never ran.
  EXPECT_EQ(topDialog(nav()), nullptr);

  files().nextOpenFile.push_back(out("j.twjob"));
  auto skipped = start(flow.run(screen));
  click(waitForDialog(QStringLiteral("existingJobDialog")), "skipButton");
  result = waitForDialog(QStringLiteral("importResultDialog"));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->findChildren<QLabel*>("countLabel").at(2)->text(), "Skipped: 1");
  // A start from another screen while this one runs is ignored.
  QWidget otherScreen;
  auto ignored = start(flow.run(&otherScreen));
  EXPECT_TRUE(ignored->done);
  // Three runs have opened a file dialog by now: the fresh one, the cancelled one and the skipped
  // one. The ignored start added none.
  EXPECT_EQ(files().calls.size(), 3);
  click(result, "closeButton");
  ASSERT_TRUE(finish(skipped));
  EXPECT_FALSE(flow.isBusy());
}

TEST_F(BundleFlowTest, BackupImportSummaryAndFailures) {
  BundleImportFlow flow = makeImportFlow();
  addJob(deviceA, QStringLiteral("One"));
  addJob(deviceA, QStringLiteral("Two"));
  // Device A knows this module and can write the job; the import flow on device B has no codec for
  // it and must count it as not available.
  addJob(deviceA, QStringLiteral("Other"), QStringLiteral("other_cargo"));
  QDir().mkpath(out(""));
  awaitTask(JobBundleWriter(on(deviceA)).exportAll({}, out("all.twbackup")));

  files().nextOpenFile.push_back(out("all.twbackup"));
  auto first = start(flow.run(screen));
  QDialog* summary = waitForDialog(QStringLiteral("backupSummaryDialog"));
  ASSERT_TRUE(summary);
  EXPECT_EQ(labelText(summary, "countsLabel"), "2 new, 0 already on this device, 1 not available on this app");
  // No note is expected, as there is nothing to replace and something to import.
  EXPECT_EQ(labelText(summary, "noteLabel"), "<none>");
  EXPECT_EQ(buttonTexts(summary), (QStringList{"Cancel", "Import"}));
  click(summary, "importButton");
  click(waitForDialog(QStringLiteral("importResultDialog")), "closeButton");
  ASSERT_TRUE(finish(first));
  EXPECT_EQ(countRows(deviceB, "SELECT COUNT(*) FROM jobs"), 2);

  files().nextOpenFile.push_back(out("all.twbackup"));
  auto second = start(flow.run(screen));
  summary = waitForDialog(QStringLiteral("backupSummaryDialog"));
  ASSERT_TRUE(summary);
  EXPECT_EQ(labelText(summary, "countsLabel"), "0 new, 2 already on this device, 1 not available on this app");
  // With jobs already here the single "Import" splits into two choices, even though no new job is
  // left in the file.
  EXPECT_EQ(buttonTexts(summary), (QStringList{"Cancel", "Skip existing", "Replace all existing"}));
  click(summary, "cancelButton");
  ASSERT_TRUE(finish(second));

  // A backup of jobs this app cannot take: "Close" alone, nothing imported.
  Device deviceC(env.scratchDir() + "/c.db", env.scratchDir() + "/deviceC");
  // The only job is of the type that device B lacks, so the backup holds nothing for it.
  addJob(deviceC, QStringLiteral("X"), QStringLiteral("other_cargo"));
  awaitTask(JobBundleWriter(on(deviceC)).exportAll({}, out("other.twbackup")));
  files().nextOpenFile.push_back(out("other.twbackup"));
  auto nothing = start(flow.run(screen));
  summary = waitForDialog(QStringLiteral("backupSummaryDialog"));
  ASSERT_TRUE(summary);
  EXPECT_EQ(labelText(summary, "noteLabel"), "There is nothing in this file to import here.");
  EXPECT_EQ(buttonTexts(summary), QStringList{"Close"});
  click(summary, "closeButton");
  ASSERT_TRUE(finish(nothing));
  // Still the two jobs from the first run: the cancelled summary and the closed one changed
  // nothing.
  EXPECT_EQ(countRows(deviceB, "SELECT COUNT(*) FROM jobs"), 2);
}

TEST_F(BundleFlowTest, FailureInTheSecondJobKeepsTheFirst) {
  addJob(deviceA, QStringLiteral("One"));
  addJob(deviceA, QStringLiteral("Two"));
  QDir().mkpath(out(""));
  awaitTask(JobBundleWriter(on(deviceA)).exportAll({}, out("all.twbackup")));
  JobBundleCollaborators parts = on(deviceB);
  DescribeBundle describe = [this](QString path) {
    CodecLookup lookup = [this](const QString& cargo) { return registry.codecFor(cargo); };
    return describeBundleFile(std::move(path), &deviceB.db(), lookup);
  };
  ImportBundle import = [parts](QString path, ExistingJobCallback onExisting, ImportProgress onProgress) {
    // Passes the progress on first and then throws once one job is done. The failure so strikes
    // after the first job is complete and is put down to the second.
    ImportProgress failAfterFirst = [onProgress](int done, int total) {
      onProgress(done, total);
      if (done == 1) throw std::runtime_error("disk gone");
    };
    return importWith(parts, std::move(path), std::move(onExisting), failAfterFirst);
  };
  BundleImportFlow flow(describe, import);
  files().nextOpenFile.push_back(out("all.twbackup"));
  auto run = start(flow.run(screen));
  click(waitForDialog(QStringLiteral("backupSummaryDialog")), "importButton");
  // The injected "disk gone" is a plain runtime_error and not shown; the text says which jobs are
  // here and which one failed.
  EXPECT_EQ(takeMessage(),
            "Restore stopped part-way | Restored 1 of 2 jobs: \"One\". \"Two\" could not be imported: something "
            "went wrong while importing.");
  ASSERT_TRUE(finish(run));
  EXPECT_EQ(countRows(deviceB, "SELECT COUNT(*) FROM jobs"), 1);
}

// A real backup whose second job's photo has one byte flipped: the restore
// keeps its order of work (the first job stays imported with its photos) and
// says what is on this device now and what is not.
TEST_F(BundleFlowTest, ARestoreStoppedByADamagedPhotoNamesWhatWasRestored) {
  BundleImportFlow flow = makeImportFlow();
  const long long alpha = addJob(deviceA, QStringLiteral("Alpha"));
  for (int i = 0; i < 3; ++i) {
    addPhoto(deviceA, alpha, QStringLiteral("general"), QStringLiteral("alpha%1.jpg").arg(i),
             QByteArray("alpha photo body number ") + QByteArray::number(i));
  }
  const long long beta = addJob(deviceA, QStringLiteral("Beta"));
  addPhoto(deviceA, beta, QStringLiteral("general"), QStringLiteral("beta.jpg"),
           QByteArray("beta-photo-body-that-gets-one-byte-flipped"));
  const long long gamma = addJob(deviceA, QStringLiteral("Gamma"));
  addPhoto(deviceA, gamma, QStringLiteral("general"), QStringLiteral("gamma.jpg"), QByteArray("gamma photo body"));
  QDir().mkpath(out(""));
  awaitTask(JobBundleWriter(on(deviceA)).exportAll({}, out("damaged.twbackup")));
  // The marker is found only because the photo's bytes stand uncompressed in the backup. The
  // 42-byte text loses the "g" of "gets", so the zip keeps its structure and just this one photo
  // is wrong.
  damageFile(out("damaged.twbackup"), "beta-photo-body-that-gets-one-byte-flipped");

  files().nextOpenFile.push_back(out("damaged.twbackup"));
  auto run = start(flow.run(screen));
  click(waitForDialog(QStringLiteral("backupSummaryDialog")), "importButton");
  // Jobs are restored in the order they were added: Alpha is complete, Beta fails on its photo,
  // and Gamma is listed as not imported.
  EXPECT_EQ(takeMessage(),
            "Restore stopped part-way | Restored 1 of 3 jobs: \"Alpha\". \"Beta\" could not be read: the file is "
            "damaged. The 1 job after it was not imported: \"Gamma\".");
  ASSERT_TRUE(finish(run));

  // Alpha with its three photos; Beta rolled back, Gamma never reached.
  const std::optional<DbRow> restored = deviceB.db().queryFirst(QStringLiteral("SELECT id, name FROM jobs"), {});
  ASSERT_TRUE(restored);
  EXPECT_EQ(countRows(deviceB, "SELECT COUNT(*) FROM jobs"), 1);
  EXPECT_EQ(restored->asText(QStringLiteral("name")), QStringLiteral("Alpha"));
  const long long id = *restored->asInt(QStringLiteral("id"));
  EXPECT_EQ(countRows(deviceB, "SELECT COUNT(*) FROM job_photos WHERE job_id = ?", {id}), 3);
  // Files are counted as well as rows, so photos with a row but no file, or the reverse, would be
  // noticed.
  EXPECT_EQ(filesBelow(deviceB.path(QStringLiteral("photos/%1").arg(id))).size(), 3);
  const QStringList photoFolders =
      QDir(deviceB.path(QStringLiteral("photos"))).entryList(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
  // Hidden folders are listed too. One folder, named by Alpha's new id, means that neither Beta's
  // photos nor a staging folder were left behind.
  EXPECT_EQ(photoFolders, QStringList{QString::number(id)});
}

TEST(BundleRestoreStopped, SaysWhatIsHereAndWhatIsNot) {
  const auto job = [](const char* name, bool available, std::optional<long long> localId) {
    BundleJobDescription d;
    d.name = QString::fromUtf8(name);
    d.available = available;
    d.localId = localId;
    return d;
  };
  BundleFileDescription file;
  file.kind = BundleKind::backup;
  // Each job stands for one case: B is already on the device with id 4, C has no module here, and
  // the fifth has no name, so the texts call it "Job 5" after its place, counted from 1.
  file.jobs = {job("A", true, std::nullopt), job("B", true, 4),           job("C", false, std::nullopt),
               job("D", true, std::nullopt), job("", true, std::nullopt), job("F", true, std::nullopt)};
  const std::exception_ptr corrupt = std::make_exception_ptr(BundleCorruptError(QStringLiteral("crc")));
  const std::exception_ptr layout = std::make_exception_ptr(BundleFormatError(QStringLiteral("odd")));
  struct Case {
    ExistingJobDecision decision;
    int done;
    std::exception_ptr error;
    const char* text;
  };
  // The number is how many jobs were handled, and so also the index of the one that failed. With
  // 3, D failed: under skip A is restored, B skipped and C left out; under replace B counts as
  // restored too. Without an error object the reason is the general one.
  const Case cases[] = {
      {ExistingJobDecision::skip, 0, corrupt,
       "Restored 0 of 6 jobs. \"A\" could not be read: the file is damaged. The 5 jobs after it were not imported: "
       "\"B\", \"C\", \"D\", Job 5, \"F\"."},
      {ExistingJobDecision::skip, 3, corrupt,
       "Restored 1 of 6 jobs: \"A\". Skipped 1 already on this device. Left out 1 not available on this app. \"D\" "
       "could not be read: the file is damaged. The 2 jobs after it were not imported: Job 5, \"F\"."},
      {ExistingJobDecision::replace, 3, layout,
       "Restored 2 of 6 jobs: \"A\", \"B\". Left out 1 not available on this app. \"D\" could not be read: its "
       "data has an unexpected layout. The 2 jobs after it were not imported: Job 5, \"F\"."},
      {ExistingJobDecision::replace, 4, nullptr,
       "Restored 3 of 6 jobs: \"A\", \"B\", \"D\". Left out 1 not available on this app. Job 5 could not be "
       "imported: something went wrong while importing. The 1 job after it was not imported: \"F\"."},
      {ExistingJobDecision::replace, 5, corrupt,
       "Restored 4 of 6 jobs: \"A\", \"B\", \"D\", Job 5. Left out 1 not available on this app. \"F\" could not "
       "be read: the file is damaged."},
  };
  for (const Case& c : cases) {
    const BundleFailureTexts texts = bundleRestoreStoppedTexts(file, c.decision, c.done, c.error);
    EXPECT_EQ(texts.text, QString::fromUtf8(c.text)) << c.done;
  }
  // Once a job was handled the title says the restore stopped part-way;
  // stopped at the first job, the failure's own title stands.
  EXPECT_EQ(bundleRestoreStoppedTexts(file, ExistingJobDecision::skip, 1, corrupt).title,
            QStringLiteral("Restore stopped part-way"));
  EXPECT_EQ(bundleRestoreStoppedTexts(file, ExistingJobDecision::skip, 0, corrupt).title,
            QStringLiteral("This file cannot be read"));
  BundleFileDescription one;
  one.kind = BundleKind::backup;
  one.jobs = {job("Solo", true, std::nullopt)};
  // With a single job the text uses the singular and says nothing about jobs after it.
  EXPECT_EQ(bundleRestoreStoppedTexts(one, ExistingJobDecision::skip, 0, corrupt).text,
            QStringLiteral("Restored 0 of 1 job. \"Solo\" could not be read: the file is damaged."));

  // A long backup names five jobs of a list and counts the rest; a long name
  // is cut short, so the message stays a few lines.
  BundleFileDescription many;
  many.kind = BundleKind::backup;
  for (int i = 1; i <= 25; ++i) many.jobs.push_back(job(QStringLiteral("J%1").arg(i).toUtf8().constData(), true, {}));
  // Index 12 is the 13th job, the one that fails when twelve have been handled, so its long name
  // is the one to be shortened.
  many.jobs[12].name = QStringLiteral("Blue Star coal ").repeated(20);
  const QString text = bundleRestoreStoppedTexts(many, ExistingJobDecision::skip, 12, corrupt).text;
  // Both lists have twelve jobs, five named and seven counted: J1 to J12 before the failure, J14
  // to J25 after it. The long name keeps 59 characters and an ellipsis, 60 together.
  EXPECT_EQ(text, QStringLiteral("Restored 12 of 25 jobs: \"J1\", \"J2\", \"J3\", \"J4\", \"J5\" and 7 more. \"") +
                      QStringLiteral("Blue Star coal ").repeated(4).left(59) +
                      QStringLiteral("…\" could not be read: the file is damaged. The 12 jobs after it were not "
                                     "imported: \"J14\", \"J15\", \"J16\", \"J17\", \"J18\" and 7 more."));
}

// The settings tiles reach the program's shared flows: the import asks for a
// file, the backup reports the database that is not open.
TEST_F(BundleFlowTest, SettingsTilesRunTheSharedFlows) {
  // Only the two bundle actions are taken from the program's options; the screen gets its defaults
  // for the rest.
  const SettingsScreenOptions program = programSettingsOptions();
  SettingsScreenOptions options;
  options.exportBackup = program.exportBackup;
  options.importFromFile = program.importFromFile;
  RouteTable table = pagesTable({QStringLiteral("/")});
  // The options are captured by value because the route builds its screen later, when it is
  // opened.
  table.add(QStringLiteral("/settings"), [options](const RouteContext&) { return new SettingsScreen(options); });
  useRoutes(std::move(table));
  ASSERT_TRUE(ScreenFixture::open<SettingsScreen>(QStringLiteral("/settings")));

  auto* import = find<SettingsTile>("importFromFileTile");
  ASSERT_TRUE(import && import->isEnabled());
  emit import->clicked();
  processEvents();
  // Nothing is queued, so the file dialog is opened once and counts as cancelled, which ends the
  // import without any message.
  ASSERT_EQ(files().calls.size(), 1);
  EXPECT_EQ(files().calls[0].kind, "openFile");
  // The shared flow lives on after this test, and one left busy would ignore each later start.
  EXPECT_FALSE(BundleImportFlow::shared().isBusy());

  auto* backup = find<SettingsTile>("exportBackupTile");
  ASSERT_TRUE(backup && backup->isEnabled());
  emit backup->clicked();
  // The shared export flow uses the program's database and not a device of this fixture. As that
  // one was never initialised, its error text arrives in the dialog.
  EXPECT_EQ(takeMessage(), "Export failed | AppDatabase.initialize() has not been called.");
  processEvents();
  EXPECT_FALSE(BundleExportFlow::shared().isBusy());
}

// --- Dialogs ---------------------------------------------------------------

TEST_F(BundleFlowTest, ProgressDialogFollowsItsValueAndClosesOnce) {
  auto value = std::make_shared<BundleProgressValue>(BundleProgress{"Importing…", 0, 4});
  std::function<void()> close = showBundleProgressDialog(screen, value);
  QDialog* dialog = waitForDialog(QStringLiteral("bundleProgressDialog"));
  ASSERT_TRUE(dialog);
  auto* bar = findIn<QProgressBar>(dialog, "progressBar");
  EXPECT_EQ(labelText(dialog, "progressLabel"), "Importing…");
  // The label is checked without processing events, so the dialog has to follow the value at once.
  value->set(BundleProgress{"Importing 3 of 4", 3, 4});
  EXPECT_EQ(labelText(dialog, "progressLabel"), "Importing 3 of 4");
  // The bar's scale is left open: its value is converted back to quarters, so 3 of 4 gives 3
  // whatever the maximum is. A maximum of 0 would give -1 and fail.
  EXPECT_EQ(bar->maximum() > 0 ? bar->value() * 4 / bar->maximum() : -1, 3);
  value->set(BundleProgress{"x", 3, 0});
  // With minimum and maximum both 0, Qt draws a moving bar without a percentage. A total of 0 must
  // lead to that.
  EXPECT_EQ(bar->maximum(), 0);  // without a known end

  // Escape closes an ordinary dialog, but this one must stay while the work goes on.
  QTest::keyClick(dialog, Qt::Key_Escape);
  processEvents();
  EXPECT_EQ(topDialog(nav()), dialog);

  close();
  close();  // a second call must not close the screen below
  processEvents();
  ASSERT_TRUE(nav().currentRoute());
  // The screen from the start is on top again, so the closing function removed its own dialog and
  // nothing more.
  EXPECT_EQ(nav().currentRoute()->widget(), screen);
}

TEST_F(BundleFlowTest, ExistingJobDialogWithoutADate) {
  // The empty date must leave out the brackets too, where a job with a date reads "Job
  // (2025-01-31)".
  auto answer = collectValue(showExistingJobDialog(screen, "File job", "", "Here"));
  QDialog* dialog = waitForDialog(QStringLiteral("existingJobDialog"));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(labelText(dialog, "fileJobLabel"), "In the file: File job");
  EXPECT_EQ(labelText(dialog, "noteLabel"),
            "Replace swaps the job's data and photos for the file's. Its generated reports stay.");
  click(dialog, "replaceButton");
  // No waiting is needed, as click() has already processed the events that carry the answer.
  ASSERT_TRUE(answer->done);
  EXPECT_EQ(answer->value, ExistingJobChoice::replace);

  auto dismissed = collectValue(showBackupSummaryDialog(screen, 3, 0, 0));
  QDialog* summary = waitForDialog(QStringLiteral("backupSummaryDialog"));
  ASSERT_TRUE(summary);
  EXPECT_EQ(labelText(summary, "noteLabel"),
            "Replacing swaps each existing job's data and photos for the file's. Generated reports stay.");
  QTest::keyClick(summary, Qt::Key_Escape);
  processEvents();
  ASSERT_TRUE(dismissed->done);
  // Escape gives no value at all, so the caller can tell a dismissed summary from a decision to
  // skip or replace.
  EXPECT_EQ(dismissed->value, std::nullopt);
}

// Grabs the window with each question open at the two window sizes when
// TW_BUNDLE_SHOTS names a folder, so the dialogs can be looked at.
TEST_F(BundleFlowTest, DialogScreenshots) {
  const QString folder = qEnvironmentVariable("TW_BUNDLE_SHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "set TW_BUNDLE_SHOTS to grab the dialogs";
  for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
    shell->resize(size);
    // Lets the shell take its new size before a dialog is placed over it.
    processEvents();
    // At the first size the question is saved as "confirm_1280x820.png", so the pictures of the
    // two sizes do not overwrite each other.
    const QString suffix = QStringLiteral("_%1x%2.png").arg(size.width()).arg(size.height());
    auto confirm = collectValue(showBackupConfirmDialog(screen, 1572864, 12));
    QDialog* dialog = waitForDialog(QStringLiteral("backupConfirmDialog"));
    saveShot(shell->window(), dialog, folder + "/confirm" + suffix);
    // Each dialog is closed before the next opens, because waitForDialog looks only at the topmost
    // one.
    click(dialog, "cancelButton");
    auto existing = collectValue(showExistingJobDialog(screen, "M/V Blue Star (Loading)", "2024-03-05", "Blue Star"));
    dialog = waitForDialog(QStringLiteral("existingJobDialog"));
    saveShot(shell->window(), dialog, folder + "/existing" + suffix);
    click(dialog, "cancelButton");
    auto summary = collectValue(showBackupSummaryDialog(screen, 3, 2, 1));
    dialog = waitForDialog(QStringLiteral("backupSummaryDialog"));
    saveShot(shell->window(), dialog, folder + "/summary" + suffix);
    click(dialog, "cancelButton");
    auto progress = std::make_shared<BundleProgressValue>(BundleProgress{"Backing up 3 of 12", 3, 12});
    std::function<void()> close = showBundleProgressDialog(screen, progress);
    dialog = waitForDialog(QStringLiteral("bundleProgressDialog"));
    saveShot(shell->window(), dialog, folder + "/progress" + suffix);
    // The progress dialog is not answered by the user; the function it was opened with closes it
    // before the next size begins.
    close();
    processEvents();
  }
}
