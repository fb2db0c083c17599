// A steel coil job's card on a real database: counts (the particulars bucket
// left out), the bar's second line, the capture buckets, the import limits
// and summaries, a real label import, sign-in gates, completing and
// reactivating; then the screen offscreen: reload on return, the buttons and
// the import questions with the fake file dialogs.

#include "coil_test_support.h"
#include "core/async/tasks.h"
#include "core/photos/job_photos_repository.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "core/widgets/photo_routes.h"
#include "features/auth/auth_routes.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/screens/coil_job_card_controller.h"
#include "modules/steel_coil/v2/screens/coil_job_card_screen.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "screen_fixture.h"
#include "shared/models/batch_progress.h"
#include "shell/kit_dialog.h"

#include "image_bytes.h"

#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tw::test {
namespace {

using coil::BulkImportResult;
using coil::CoilJobCardController;
using coil::ImportAllowance;

// Drives the card in two ways against one real database. Tests of the logic call cardFor, which
// hands back a loaded controller to question directly; tests of the screen call useCardRoutes,
// then open the card and click through it. Both ways share the same database, storage, importer
// and signedIn flag, so a row written straight through a repository is what the next load of the
// card reads. Controller tasks are awaited, while screen tests let the event loop run after each
// click before they look at the result.
class CoilJobCardTest : public CoilDatabaseTest, protected ScreenFixture {
 protected:
  // The shell is inherited, so left alone it would outlive importer and signedIn, which this class
  // declares and which are destroyed first. Its card screens were built with that importer and a
  // lambda that captures this, so the shell goes while they still exist. Running the events
  // afterwards clears what that teardown queued.
  void TearDown() override {
    shell.reset();
    processEvents();
  }
  // Stores a job through the repository and returns it with its database id. The defaults give
  // three holds, barcode mode and neither vessel nor port. The vessel details carry 0 because the
  // job has no id until createJob has run.
  coil::Job makeJob(int holds = 3, QString vessel = {}, QString port = {},
                    coil::JobMode mode = coil::JobMode::barcode) {
    coil::JobFields fields;
    fields.name = QStringLiteral("Berth 7");
    fields.vessel = vessel;
    fields.port = port;
    fields.date = QDate(2024, 5, 1);
    fields.holdCount = holds;
    return jobs.createJob(fields, mode, VesselDetails(0));
  }
  // Passes the job in a QVariant, the same form in which the screen tests hand it to the route,
  // and waits for the first load, so the caller can read counts at once. Rows a test writes
  // directly afterwards need another load. The check inside is an EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  std::unique_ptr<CoilJobCardController> cardFor(const coil::Job& job) {
    auto card = std::make_unique<CoilJobCardController>(*database, storage, importer, [this] { return signedIn; });
    EXPECT_TRUE(card->takeArgument(QVariant::fromValue(job)));
    awaitTask(card->load());
    return card;
  }
  // Writes real JPEG files named label_0.jpg, label_1.jpg and so on into the scratch folder and
  // returns their paths in that order. A second call in the same test would reuse the names and
  // overwrite the files.
  QStringList writeImages(int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      QImage image(32, 24, QImage::Format_RGB32);
      // The hue steps by 47 and wraps at 360, the range fromHsv accepts: picture 0 gets 0, picture
      // 1 gets 47 and picture 8 gets 376 - 360 = 16. The pictures of one import therefore differ
      // in content and not just in name.
      image.fill(QColor::fromHsv((i * 47) % 360, 200, 200));
      const QString path = env.scratchDir() + QStringLiteral("/label_%1.jpg").arg(i);
      EXPECT_TRUE(image.save(path, "JPEG", 90));
      paths << path;
    }
    return paths;
  }
  // Registers the card's route with the real screen, and the other places its buttons lead to
  // through pagesTable, so a click has somewhere to go and the test can read the route name. Call
  // it before open.
  void useCardRoutes() {
    RouteTable table = pagesTable({QStringLiteral("/"), QString(routes::kLogin), QString(routes::kCoilList),
                                   QString(routes::kCoilEntryBarcode), QString(routes::kCoilEntryData),
                                   QString(routes::kJobPhotos), QString(routes::kParticulars)});
    // Runs each time the route is opened, so each card screen gets a controller of its own and
    // shares only the fixture's database, storage and importer.
    table.add(routes::kCoilJob, [this](const RouteContext&) {
      return new coil::JobCardScreen(
          new CoilJobCardController(*database, storage, importer, [this] { return signedIn; }));
    });
    useRoutes(std::move(table));
  }

  // This and the importer below dereference the inherited database in their initialisers, which
  // run during construction and before SetUp, so the base class must have created the database in
  // its constructor.
  JobPhotosRepository photos{*database, storage};
  coil::BulkImportService importer{*database, storage};
  // The controllers get a lambda that reads this flag through the fixture, not a copy of its
  // value. A test can flip it while a card is open and the next question about signing in sees the
  // change.
  bool signedIn = true;
};

// Four photo rows go in and three must be counted: two holds and general count, coil_particulars
// does not. Hold 2 has no photo, which must not disturb the sum. Only rows are written, no files,
// as counting needs nothing on disk.
TEST_F(CoilJobCardTest, TheParticularsBucketDoesNotCountAmongThePhotos) {
  const coil::Job job = makeJob();
  photos.insertPhoto(job.id, QStringLiteral("hold_1"), QStringLiteral("photos/1/job/hold_1/a.jpg"));
  photos.insertPhoto(job.id, QStringLiteral("hold_3"), QStringLiteral("photos/1/job/hold_3/b.jpg"));
  photos.insertPhoto(job.id, QStringLiteral("general"), QStringLiteral("photos/1/job/general/c.jpg"));
  photos.insertPhoto(job.id, QStringLiteral("coil_particulars"), QStringLiteral("photos/1/job/cp/d.jpg"));
  coil::CoilRepository(*database, storage).createCoil(job.id);
  auto card = cardFor(job);
  EXPECT_FALSE(card->isLoading());
  EXPECT_EQ(card->photoCount(), 3);
  EXPECT_EQ(card->coilCount(), 1);
}

// One hold gives two buckets, the hold first and general last, each with its own count. The
// general bucket is listed even though it has no photo yet.
TEST_F(CoilJobCardTest, CaptureBucketsRunThroughTheHoldsThenGeneral) {
  const coil::Job job = makeJob(1);
  photos.insertPhoto(job.id, QStringLiteral("hold_1"), QStringLiteral("photos/1/job/hold_1/a.jpg"));
  auto card = cardFor(job);
  const auto buckets = card->captureBuckets();
  ASSERT_EQ(buckets.size(), 2);
  EXPECT_EQ(buckets[0].category, QStringLiteral("hold_1"));
  EXPECT_EQ(buckets[0].label, QStringLiteral("Hold 1"));
  // The wording is singular for exactly 1 and plural for 0.
  EXPECT_EQ(CoilJobCardController::photoCountText(buckets[0].photoCount), QStringLiteral("1 photo"));
  EXPECT_EQ(buckets[1].category, QStringLiteral("general"));
  EXPECT_EQ(buckets[1].label, QStringLiteral("General"));
  EXPECT_EQ(CoilJobCardController::photoCountText(buckets[1].photoCount), QStringLiteral("0 photos"));
  EXPECT_EQ(card->captureFolder(QStringLiteral("general")), QStringLiteral("photos/%1/job/general").arg(job.id));

  // The test does not call load after this, so the controller itself has to bring its total up to
  // date: 1 photo before plus 2 added gives 3. The repository is asked as well, to prove that the
  // rows were stored under the right category.
  awaitTask(card->addCapturedPhotos(QStringLiteral("general"),
                                    {QStringLiteral("photos/x/1.jpg"), QStringLiteral("photos/x/2.jpg")}));
  EXPECT_EQ(card->photoCount(), 3);
  EXPECT_EQ(photos.photoCountsByCategory(job.id).value(QStringLiteral("general")), 2);
}

TEST_F(CoilJobCardTest, TheSecondLineShowsVesselAndPortWhenSet) {
  struct Case {
    QString vessel, port, line;
  };
  // The separator belongs only between two values that are both set. With one missing the other
  // stands alone, and with both missing the line is empty, with no stray dash.
  const Case cases[] = {{QStringLiteral("MV Orion"), QStringLiteral("Antwerp"), QStringLiteral("MV Orion - Antwerp")},
                        {QString(), QStringLiteral("Antwerp"), QStringLiteral("Antwerp")},
                        {QStringLiteral("MV Orion"), QString(), QStringLiteral("MV Orion")},
                        {QString(), QString(), QString()}};
  // Each case stores its own job and loads its own card. The temporary card lives until the end of
  // the full expression, long enough for the comparison.
  for (const Case& c : cases) EXPECT_EQ(cardFor(makeJob(3, c.vessel, c.port))->subtitle(), c.line);
}

// The checks sit on both sides of each limit: 500 still goes straight through, 501 to 1000 need a
// confirmation, and 1001 is refused. The functions are called on the class itself, so no job or
// card is needed.
TEST_F(CoilJobCardTest, ImportLimitsAndSummaries) {
  EXPECT_EQ(CoilJobCardController::importAllowance(0), ImportAllowance::nothing);
  EXPECT_EQ(CoilJobCardController::importAllowance(500), ImportAllowance::go);
  EXPECT_EQ(CoilJobCardController::importAllowance(501), ImportAllowance::askFirst);
  EXPECT_EQ(CoilJobCardController::importAllowance(1000), ImportAllowance::askFirst);
  EXPECT_EQ(CoilJobCardController::importAllowance(1001), ImportAllowance::tooMany);
  EXPECT_EQ(CoilJobCardController::tooManyPhotos(1001).text,
            QStringLiteral("You've selected 1001. Maximum 1000 per import. Pick fewer or import in batches."));
  EXPECT_EQ(CoilJobCardController::askBeforeImport(501).title, QStringLiteral("Import 501 photos?"));

  struct Case {
    BulkImportResult result;
    QString title, text;
  };
  // The numbers are the total, the succeeded and the failed, then the cancelled flag and the
  // refused paths. Refused files are also part of the failed count, so the last sentence covers
  // only the difference: with 6 failed and 5 refused, 1 "could not be imported", and with 1 and 1
  // that sentence drops out. At most three names are spelled out, so five refused files become
  // three names "and 2 more". Without a cancel, the title says failed only when nothing succeeded.
  const Case cases[] = {
      {{12, 4, 0, true, {}}, QStringLiteral("Cancelled"), QStringLiteral("Cancelled. Imported 4 of 12 photos so far.")},
      {{1, 1, 0, false, {}}, QStringLiteral("Import complete"), QStringLiteral("Imported the photo.")},
      {{7, 7, 0, false, {}}, QStringLiteral("Import complete"), QStringLiteral("Imported all 7 photos.")},
      {{7, 5, 2, false, {}},
       QStringLiteral("Import complete"),
       QStringLiteral("Imported 5 of 7 photos. 2 could not be imported.")},
      {{3, 0, 3, false, {}}, QStringLiteral("Import failed"), QStringLiteral("Could not import any photos.")},
      // Refused images are counted and named apart from other failures.
      {{3, 2, 1, false, {QStringLiteral("/p/notes.jpg")}},
       QStringLiteral("Import complete"),
       QStringLiteral("Imported 2 of 3 photos. \"notes.jpg\" is not a readable image and was not added.")},
      {{9, 3, 6, false, {"/p/a.jpg", "/p/b.jpg", "/p/c.txt", "/p/d.jpg", "/p/e.jpg"}},
       QStringLiteral("Import complete"),
       QStringLiteral("Imported 3 of 9 photos. 5 files are not readable images and were not added: \"a.jpg\", "
                      "\"b.jpg\", \"c.txt\" and 2 more. 1 could not be imported.")},
      {{2, 0, 2, false, {QStringLiteral("/p/a.jpg")}},
       QStringLiteral("Import failed"),
       QStringLiteral("Could not import any photos. \"a.jpg\" is not a readable image and was not added. 1 could "
                      "not be imported.")},
      {{4, 1, 1, true, {QStringLiteral("/p/a.jpg")}},
       QStringLiteral("Cancelled"),
       QStringLiteral("Cancelled. Imported 1 of 4 photos so far. \"a.jpg\" is not a readable image and was not "
                      "added.")},
  };
  for (const Case& c : cases) {
    const auto summary = CoilJobCardController::importSummary(c.result);
    EXPECT_EQ(summary.title, c.title);
    EXPECT_EQ(summary.text, c.text);
  }
}

// Three pictures and one bad path give 3 succeeded and 1 failed, and one failure does not stop the
// rest. The coils are then counted from the database through a fresh load.
TEST_F(CoilJobCardTest, ARealImportTurnsEachPictureIntoACoil) {
  const coil::Job job = makeJob(3, {}, {}, coil::JobMode::data);
  auto card = cardFor(job);
  QStringList paths = writeImages(3);
  // This path is never written. A file that is not there counts as a plain failure and is not
  // named as an unreadable image, which the summary text below confirms.
  paths << env.scratchDir() + QStringLiteral("/missing.jpg");
  // The total matches the list of paths: three pictures and the missing one.
  BatchProgressNotifier progress(BatchProgress::start(4));
  const BulkImportResult result = awaitTask(card->importLabels(progress, paths));
  EXPECT_EQ(result.succeeded, 3);
  EXPECT_EQ(result.failed, 1);
  EXPECT_EQ(CoilJobCardController::importSummary(result).text,
            QStringLiteral("Imported 3 of 4 photos. 1 could not be imported."));
  // The card read its counts in cardFor, before the import, so it loads again before the coils are
  // compared.
  awaitTask(card->load());
  EXPECT_EQ(card->coilCount(), 3);
}

// A text file and a damaged JPEG among the picked labels make no coil, and
// the summary names them; the photo folders hold the real pictures only.
TEST_F(CoilJobCardTest, AnImportRefusesFilesThatAreNoImageByName) {
  const coil::Job job = makeJob(3, {}, {}, coil::JobMode::data);
  auto card = cardFor(job);
  // The file object goes out of scope on return, which flushes and closes it, so the importer
  // finds the whole content. The && makes sure that nothing is written unless the file opened.
  const auto write = [this](const QString& name, const QByteArray& bytes) {
    const QString path = env.scratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    return path;
  };
  QStringList paths = writeImages(2);
  // Put between the two pictures, so the order becomes label_0, notes, label_1, damaged. The bad
  // files sit at positions 1 and 3, which shows that the import carries on after a refusal in the
  // middle.
  paths.insert(1, write(QStringLiteral("notes.jpg"), tw::test::textFileBytes()));
  paths << write(QStringLiteral("damaged.jpg"), tw::test::damagedJpegBytes());
  BatchProgressNotifier progress(BatchProgress::start(4));
  const BulkImportResult result = awaitTask(card->importLabels(progress, paths));
  EXPECT_EQ(result.succeeded, 2);
  EXPECT_EQ(result.failed, 2);
  // The result keeps the full paths in the order they were picked; the summary cuts them down to
  // file names.
  EXPECT_EQ(result.refused, QStringList({paths[1], paths[3]}));
  const auto summary = CoilJobCardController::importSummary(result);
  EXPECT_EQ(summary.title, QStringLiteral("Import complete"));
  EXPECT_EQ(summary.text,
            QStringLiteral("Imported 2 of 4 photos. 2 files are not readable images and were not added: \"notes.jpg\", "
                           "\"damaged.jpg\"."));
  awaitTask(card->load());
  EXPECT_EQ(card->coilCount(), 2);
  // Walks all folders below the job's coils folder, because a refused file must leave neither a
  // coil nor a stored copy behind. Two pictures imported means exactly two files, and a failure
  // prints the paths that were found.
  QDirIterator stored(env.path(QStringLiteral("photos/%1/coils").arg(job.id)), QDir::Files,
                      QDirIterator::Subdirectories);
  QStringList storedFiles;
  while (stored.hasNext()) storedFiles << stored.next();
  EXPECT_EQ(storedFiles.size(), 2) << storedFiles.join(QLatin1Char(' ')).toStdString();
}

// One card is asked signed out and then signed in. Signed out, adding a coil leads to the login
// route; signed in, signInRequired is empty and the same call leads to the barcode entry, matching
// the job's mode.
TEST_F(CoilJobCardTest, SignedOutCoilAndImportGoToLoginOnly) {
  auto card = cardFor(makeJob());
  signedIn = false;
  EXPECT_EQ(card->addCoilTarget()->route, QString(routes::kLogin));
  EXPECT_EQ(card->signInRequired()->route, QString(routes::kLogin));
  signedIn = true;
  EXPECT_FALSE(card->signInRequired().has_value());
  EXPECT_EQ(card->addCoilTarget()->route, QString(routes::kCoilEntryBarcode));
  // The photos and particulars routes take a map as their argument. The hold count in it is the 3
  // that makeJob sets by default, and the category is the bucket that the photo count leaves out.
  EXPECT_EQ(card->photosTarget()->argument.toMap().value(QStringLiteral("holdCount")).toInt(), 3);
  EXPECT_EQ(card->particularsTarget()->argument.toMap().value(QStringLiteral("category")).toString(),
            QStringLiteral("coil_particulars"));
}

TEST_F(CoilJobCardTest, AYearBuiltAloneIsEnoughForTheParticularsCard) {
  const coil::Job job = makeJob();
  auto card = cardFor(job);
  EXPECT_FALSE(card->hasParticulars());
  VesselParticulars blank;
  // Two spaces make a stored record whose only text is blank. The card then has particulars, yet
  // hasParticulars stays false: the row alone is not enough, a field must hold something real.
  blank.flag = QStringLiteral("  ");
  particulars.upsert(job.id, VesselDetails(job.id, blank));
  awaitTask(card->load());
  EXPECT_TRUE(card->particulars().has_value());
  EXPECT_FALSE(card->hasParticulars());
  VesselParticulars year;
  // A number with no text beside it is enough to make hasParticulars true. The upsert replaces the
  // blank record of the same job.
  year.yearBuilt = 2011;
  particulars.upsert(job.id, VesselDetails(job.id, year));
  awaitTask(card->load());
  EXPECT_TRUE(card->hasParticulars());
}

TEST_F(CoilJobCardTest, ReactivatingBringsBackTheActiveJob) {
  const coil::Job job = makeJob();
  // The status changes only in the database; the job variable is still the copy from before. The
  // card is opened with that old copy and must nevertheless report the job as completed, so it has
  // to go by the stored row.
  jobs.setStatus(job.id, coil::JobStatus::completed);
  auto card = cardFor(job);
  EXPECT_TRUE(card->isCompleted());
  EXPECT_EQ(awaitTask(card->reactivate()), QStringLiteral("Job reactivated"));
  EXPECT_FALSE(card->isCompleted());
  EXPECT_EQ(jobs.getJobById(job.id)->status, coil::JobStatus::active);
  EXPECT_EQ(card->completeQuestion().title, QStringLiteral("Complete job Berth 7?"));
}

TEST_F(CoilJobCardTest, AStatusChangeThatIsNotStoredSaysSo) {
  // Must come before the first failure, as the errors provoked below are meant to happen. Their
  // number is checked at the end.
  env.expectUncaughtErrors();  // the crash log records each failure
  const coil::Job job = makeJob();
  auto card = cardFor(job);
  // With query_only on, SQLite refuses writes on this connection but still answers reads. That
  // gives a genuine write error without touching the file's permissions. It is switched off again
  // before the next step that has to store something.
  database->database().execute(QStringLiteral("PRAGMA query_only = ON"));
  EXPECT_EQ(card->complete(), QStringLiteral("Couldn't save — the database is read-only."));
  database->database().execute(QStringLiteral("PRAGMA query_only = OFF"));
  EXPECT_EQ(jobs.getJobById(job.id)->status, coil::JobStatus::active);

  // An empty result means the change was stored; text is the message for the user. Unlike
  // complete, reactivate returns a text in both cases, so its success has to be told by the
  // wording.
  EXPECT_EQ(card->complete(), std::nullopt);
  // Brings the card up to the completed status before reactivating is tried.
  awaitTask(card->load());
  database->database().execute(QStringLiteral("PRAGMA query_only = ON"));
  EXPECT_EQ(awaitTask(card->reactivate()), QStringLiteral("Couldn't save — the database is read-only."));
  database->database().execute(QStringLiteral("PRAGMA query_only = OFF"));
  EXPECT_EQ(jobs.getJobById(job.id)->status, coil::JobStatus::completed);
  // One error for the failed complete and one for the failed reactivate; the successful complete
  // between them adds none.
  EXPECT_EQ(env.uncaughtErrors().size(), 2);
}

TEST_F(CoilJobCardTest, ReturningFromAPushedRouteReloadsTheCounts) {
  const coil::Job job = makeJob();
  useCardRoutes();
  open<coil::JobCardScreen>(QString(routes::kCoilJob), QVariant::fromValue(job));
  processEvents();
  // The pointer is kept across the push and the pop. Reading the new count from the same label
  // later shows that the existing card was refreshed, not replaced by a new one.
  auto* count = find<QWidget>("coilsRow")->findChild<QLabel*>(QStringLiteral("countLabel"));
  EXPECT_EQ(count->text(), QStringLiteral("0"));
  QTest::mouseClick(find<QWidget>("coilsRow"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(nav().routeNames().last(), QString(routes::kCoilList));
  EXPECT_EQ(nav().currentRoute()->arguments().value<coil::Job>().id, job.id);
  // The coil is stored behind the card's back while the list covers it. Nothing tells the card, so
  // only a reload on return can turn 0 into 1.
  coil::CoilRepository(*database, storage).createCoil(job.id);
  nav().pop();
  processEvents();
  EXPECT_EQ(count->text(), QStringLiteral("1"));
}

TEST_F(CoilJobCardTest, CompletingAsksFirstAndReactivatingKeepsTheCard) {
  const coil::Job job = makeJob();
  useCardRoutes();
  open<coil::JobCardScreen>(QString(routes::kCoilJob), QVariant::fromValue(job));
  processEvents();
  EXPECT_TRUE(find<QToolButton>("editJobButton")->isVisible());
  EXPECT_FALSE(find<QLabel>("completedBadgeLabel")->isVisible());
  QTest::mouseClick(find<QPushButton>("toggleCompleteButton"), Qt::LeftButton);
  processEvents();
  // Kept in a variable because the same question must appear twice, first to be dismissed and
  // later, after reactivating, to be confirmed.
  const ExpectedConfirm question{
      QStringLiteral("Complete job Berth 7?"),
      QStringLiteral("The job moves to Past Jobs. You can reactivate it later if more work is needed."),
      QStringLiteral("Complete"), QStringLiteral("Cancel"), QStringLiteral("filled")};
  // Dismissing must change nothing: the job stays active and the card stays open.
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Dismiss));
  EXPECT_EQ(jobs.getJobById(job.id)->status, coil::JobStatus::active);
  EXPECT_EQ(nav().routeNames().last(), QString(routes::kCoilJob));

  // Completes the job directly in the repository and opens a card with the freshly read row, so
  // the completed look is tested apart from the complete button.
  jobs.setStatus(job.id, coil::JobStatus::completed);
  open<coil::JobCardScreen>(QString(routes::kCoilJob), QVariant::fromValue(*jobs.getJobById(job.id)));
  processEvents();
  EXPECT_FALSE(find<QToolButton>("editJobButton")->isVisible());
  EXPECT_TRUE(find<QLabel>("completedBadgeLabel")->isVisible());
  EXPECT_EQ(find<QPushButton>("toggleCompleteButton")->text(), QStringLiteral("Reactivate Job"));
  // Reactivating asks no question. The notice appears at once, and the same card switches back to
  // its active look, with the edit button and the old button text.
  QTest::mouseClick(find<QPushButton>("toggleCompleteButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("Job reactivated"));
  EXPECT_TRUE(find<QToolButton>("editJobButton")->isVisible());
  EXPECT_EQ(find<QPushButton>("toggleCompleteButton")->text(), QStringLiteral("Complete Job"));

  // Taken before the question opens, so that the dialog does not count. Confirming closes the
  // card, which leaves one route fewer.
  const qsizetype depth = nav().routeNames().size();
  QTest::mouseClick(find<QPushButton>("toggleCompleteButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Confirm));
  processEvents();
  EXPECT_EQ(jobs.getJobById(job.id)->status, coil::JobStatus::completed);
  EXPECT_EQ(nav().routeNames().size(), depth - 1);
}

TEST_F(CoilJobCardTest, ImportAsksAbove500AndRefusesAbove1000) {
  const coil::Job job = makeJob();
  useCardRoutes();
  open<coil::JobCardScreen>(QString(routes::kCoilJob), QVariant::fromValue(job));
  processEvents();
  QStringList many;
  // None of these files exists, and none needs to: the first pick is refused and the second is
  // cancelled, so the import never gets to read them.
  for (int i = 0; i < 1001; ++i) many << QStringLiteral("/nowhere/%1.jpg").arg(i);
  // The fake dialog hands out its answers in order, 1001 paths for the first pick and then 501 for
  // the second. Both must be queued before the clicks that use them.
  env.platform().fileDialogs->nextOpenFiles.push_back(many);
  env.platform().fileDialogs->nextOpenFiles.push_back(many.mid(0, 501));

  QTest::mouseClick(find<QWidget>("importLabelsRow"), Qt::LeftButton);
  processEvents();
  QTest::mouseClick(topDialog<KitDialog>(nav())->findChild<QPushButton*>(QStringLiteral("pickFromFilesButton")),
                    Qt::LeftButton);
  processEvents();
  auto* tooMany = topDialog<KitDialog>(nav());
  ASSERT_TRUE(tooMany);
  EXPECT_EQ(tooMany->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("Too many photos"));
  QTest::mouseClick(tooMany->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
  processEvents();
  // After OK no dialog is left, so an import that is too large ends there and offers no way to
  // continue.
  EXPECT_EQ(topDialog<KitDialog>(nav()), nullptr);

  QTest::mouseClick(find<QWidget>("importLabelsRow"), Qt::LeftButton);
  processEvents();
  // The gallery button takes its answer from the same fake file dialog as the files button, which
  // is why the call count below reaches 2.
  QTest::mouseClick(topDialog<KitDialog>(nav())->findChild<QPushButton*>(QStringLiteral("pickFromGalleryButton")),
                    Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm({QStringLiteral("Import 501 photos?"),
                             QStringLiteral("Importing more than 500 photos may use significant storage and take "
                                            "a while. Continue?"),
                             QStringLiteral("Continue"), QStringLiteral("Cancel"), QStringLiteral("filled")},
                            ConfirmAnswer::Cancel));
  EXPECT_EQ(jobs.countCoilsForJob(job.id), 0);
  EXPECT_EQ(env.platform().fileDialogs->calls.size(), 2);

  // The screen is already open when the user is signed out. The import row must now lead to login
  // instead of its choice of sources, and after going back the add button must do the same.
  signedIn = false;
  QTest::mouseClick(find<QWidget>("importLabelsRow"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(nav().routeNames().last(), QString(routes::kLogin));
  nav().pop();
  processEvents();
  QTest::mouseClick(find<QPushButton>("addCoilButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(nav().routeNames().last(), QString(routes::kLogin));
}

TEST_F(CoilJobCardTest, AnImportRunsUnderItsProgressDialogThenSummarises) {
  const coil::Job job = makeJob(3, {}, {}, coil::JobMode::data);
  useCardRoutes();
  auto* screen = open<coil::JobCardScreen>(QString(routes::kCoilJob), QVariant::fromValue(job));
  processEvents();
  // Started without waiting for its end, so the test can watch the dialogs while the import runs
  // and then answer the summary itself.
  runAndForget(screen->runBulkImport(writeImages(2)));
  // Other dialogs can be on top while the import runs, or none at all. The null check comes first,
  // and the object name picks out the closing summary.
  waitUntil([&] {
    return topDialog<KitDialog>(nav()) && topDialog<KitDialog>(nav())->objectName() == QStringLiteral("okDialog");
  });
  auto* summary = topDialog<KitDialog>(nav());
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->findChild<QLabel*>(QStringLiteral("messageLabel"))->text(),
            QStringLiteral("Imported all 2 photos."));
  // The count is already 2 while the summary is still open, so the card reloads before the user
  // presses OK.
  EXPECT_EQ(find<QWidget>("coilsRow")->findChild<QLabel*>(QStringLiteral("countLabel"))->text(), QStringLiteral("2"));
  QTest::mouseClick(summary->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(nav().routeNames().last(), QString(routes::kCoilJob));
}

// Picked through "Import Labels" like the surveyor does: a real label and a
// text file named .jpg. The summary dialog names the file that made no coil.
TEST_F(CoilJobCardTest, TheImportSummaryNamesAPickedFileThatIsNoImage) {
  const coil::Job job = makeJob(3, {}, {}, coil::JobMode::data);
  useCardRoutes();
  open<coil::JobCardScreen>(QString(routes::kCoilJob), QVariant::fromValue(job));
  processEvents();
  QStringList picked = writeImages(1);
  const QString notes = env.scratchDir() + QStringLiteral("/notes.jpg");
  QFile text(notes);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  ASSERT_EQ(text.write(tw::test::textFileBytes()), tw::test::textFileBytes().size());
  // Unlike a file local to a helper, this object lives until the test ends. Closing it here
  // flushes the bytes, so the importer does not read an empty or partial file.
  text.close();
  picked << notes;
  env.platform().fileDialogs->nextOpenFiles.push_back(picked);

  QTest::mouseClick(find<QWidget>("importLabelsRow"), Qt::LeftButton);
  processEvents();
  QTest::mouseClick(topDialog<KitDialog>(nav())->findChild<QPushButton*>(QStringLiteral("pickFromFilesButton")),
                    Qt::LeftButton);
  // Waits for the summary by name, as the import goes on after the click and a fixed number of
  // event rounds might be too few.
  waitUntil([&] {
    return topDialog<KitDialog>(nav()) && topDialog<KitDialog>(nav())->objectName() == QStringLiteral("okDialog");
  });
  auto* summary = topDialog<KitDialog>(nav());
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("Import complete"));
  EXPECT_EQ(summary->findChild<QLabel*>(QStringLiteral("messageLabel"))->text(),
            QStringLiteral("Imported 1 of 2 photos. \"notes.jpg\" is not a readable image and was not added."));
  // Two files were picked and one is a real picture, so the row behind the dialog shows one coil.
  EXPECT_EQ(find<QWidget>("coilsRow")->findChild<QLabel*>(QStringLiteral("countLabel"))->text(), QStringLiteral("1"));
}
}  // namespace
}  // namespace tw::test
