// The area screen: its load, the summary card, finding subtitles, the grade
// and notes update, deleting findings (cancelled, confirmed and failing), the
// photo bucket's count, the sign-in gate of "Add Issue", and the screen's
// cards, dialog and routes.

#include "modules/hold_condition/screens/hc_area_screen.h"
#include "core/photos/job_photos_repository.h"
#include "hc_screen_support.h"
#include "modules/hold_condition/constants/hc_damage_catalog.h"
#include "modules/hold_condition/screens/hc_area_controller.h"
#include "modules/hold_condition/screens/hc_finding_controller.h"
#include "modules/hold_condition/screens/hc_finding_screen.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "modules/hold_condition/widgets/hc_widgets.h"
#include "shared/widgets/load_error_panel.h"
#include "shell/gestures.h"
#include "shell/screen_frame.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tw::test {
namespace {

// Creates one job with the area "Hold 2" and drives the controller without a screen. Tests change
// data through the repositories or the controller, then compare what the controller shows with
// what the row holds. The screen tests below build on the same job and area.
class HcAreaControllerTest : public HcScreenTest {
 protected:
  void SetUp() override {
    HcScreenTest::SetUp();
    jobId = addJob();
    area = addArea(jobId, HcAreaType::hold, 2);
  }
  // Opens the controller in the order it needs: the area first, then the load, which cannot finish
  // without one. The area passed in may be older than its row, as load() reads the current one
  // from the database.
  std::unique_ptr<HcAreaController> openArea(const HcArea& shown) {
    auto c = std::make_unique<HcAreaController>(database, storage, *crashLogger, signedInCheck());
    EXPECT_TRUE(c->takeArgument(QVariant::fromValue(shown)));
    c->load();
    return c;
  }
  // Reads the stored row directly, so a NULL in a column can be told from an empty text on the
  // controller. The area must still exist when this is called.
  DbRow areaRow() { return db().queryFirst(QStringLiteral("SELECT * FROM hc_areas WHERE id = ?"), {area.id}).value(); }

  long long jobId = 0;
  HcArea area;
};

TEST_F(HcAreaControllerTest, TheSummaryShowsOnlyWhatIsSet) {
  // One combination of grade and notes with what the summary should show for it. An empty text
  // means that the line has nothing to show.
  struct Case {
    std::optional<HcOverallGrade> grade;
    QString notes;
    bool summary;
    QString gradeLine;
    QString notesText;
  };
  // The four rows cover both values unset, each one alone, and both together; either one is enough
  // to bring up the summary.
  const Case cases[] = {
      {std::nullopt, QString(), false, QString(), QString()},
      {HcOverallGrade::fair, QString(), true, QStringLiteral("Overall grade: Fair"), QString()},
      {std::nullopt, QStringLiteral("Scale on tank top"), true, QString(), QStringLiteral("Scale on tank top")},
      {HcOverallGrade::critical, QStringLiteral("Holed"), true, QStringLiteral("Overall grade: Critical"),
       QStringLiteral("Holed")},
  };
  for (const Case& k : cases) {
    // Each round overwrites the same row, so values from the round before must not linger. The
    // area handed to the controller is still the one from the setup, without grade or notes, so
    // the texts can only come from the load.
    areas.updateGradeAndNotes(area.id, k.grade, k.notes);
    auto c = openArea(area);
    EXPECT_EQ(c->hasSummary(), k.summary) << k.notes.toStdString();
    EXPECT_EQ(c->gradeLine(), k.gradeLine);
    EXPECT_EQ(c->notesText(), k.notesText);
    EXPECT_EQ(c->title(), QStringLiteral("Hold 2"));
  }
}

TEST_F(HcAreaControllerTest, FindingCardsNameTheirTypeLocationActionAndPhotos) {
  HcFindingValues values;
  values.damageTypeId = QStringLiteral("corrosion_general");
  values.position = HcPosition::port;
  values.subComponent = HcSubComponent::shellPlating;
  values.frameFrom = 12;
  values.frameTo = 15;
  values.actionRequired = HcActionRequired::repairNextPort;
  const HcFinding withPhoto = findings.createFinding(area.id, values);
  // No file is written for these paths. The subtitle counts photo rows and does not look at the
  // disk.
  findings.insertPhotos(withPhoto.id, {QStringLiteral("photos/x/a.jpg")});
  // The pause gives each finding its own creation stamp, which fixes the order that the indexes 0,
  // 1 and 2 below rely on.
  clock->advance(std::chrono::seconds(1));
  const HcFinding several = addFinding(area.id, HcSeverity::critical);
  findings.insertPhotos(several.id, {QStringLiteral("photos/x/b.jpg"), QStringLiteral("photos/x/c.jpg")});
  clock->advance(std::chrono::seconds(1));
  // This type id is not in the catalog. The finding must still be listed, with a stand-by title in
  // place of a label.
  const HcFinding none = addFinding(area.id, HcSeverity::moderate, "no_such_type");

  auto c = openArea(area);
  ASSERT_EQ(c->findings().size(), 3u);
  EXPECT_EQ(c->issuesHeading(), QStringLiteral("Issues (3)"));
  EXPECT_EQ(c->findingSubtitle(c->findings()[0]),
            QStringLiteral("Port - Shell Plating - Fr 12-15 - Repair at Next Port - 1 photo"));
  // Parts that are not set are skipped together with their separator: no position and no frames
  // leave "Shell Plating - Monitor". The count is "1 photo", then "2 photos", and is left out at
  // zero, as for the third finding.
  EXPECT_EQ(c->findingSubtitle(c->findings()[1]), QStringLiteral("Shell Plating - Monitor - 2 photos"));
  EXPECT_EQ(c->findingSubtitle(c->findings()[2]), QStringLiteral("Shell Plating - Monitor"));
  EXPECT_EQ(HcAreaController::findingTitle(c->findings()[2]), QStringLiteral("Unknown damage type"));
  // The question uses the same fallback title as the card, so what the user confirms matches what
  // was swiped.
  EXPECT_EQ(HcAreaController::deleteQuestion(c->findings()[2]),
            QStringLiteral("Delete finding \"Unknown damage type\"?"));
  EXPECT_EQ(HcAreaController::findingTitle(c->findings()[0]),
            hcDamageTypeById(QStringLiteral("corrosion_general")).label);
}

TEST_F(HcAreaControllerTest, NotSetAndBlankNotesAreStoredAsNull) {
  // Both columns are filled first, so the NULLs below prove that the update cleared them and did
  // not merely leave them untouched.
  areas.updateGradeAndNotes(area.id, HcOverallGrade::good, QStringLiteral("fine"));
  auto c = openArea(area);
  c->updateGradeAndNotes(std::nullopt, QStringLiteral("   "));
  EXPECT_FALSE(areaRow().asText(QStringLiteral("overall_grade")).has_value());
  EXPECT_FALSE(areaRow().asText(QStringLiteral("notes")).has_value());
  EXPECT_FALSE(c->hasSummary()) << "the screen reloads after the update";

  // The controller shows the trimmed text, not the one passed in, because it reads the area again
  // after storing it.
  c->updateGradeAndNotes(HcOverallGrade::poor, QStringLiteral(" Rust scale \n"));
  EXPECT_EQ(c->gradeLine(), QStringLiteral("Overall grade: Poor"));
  EXPECT_EQ(c->notesText(), QStringLiteral("Rust scale"));
}

TEST_F(HcAreaControllerTest, AFailedGradeUpdateIsRecordedAndNothingReloads) {
  auto c = openArea(area);
  // From here on the table refuses updates. The failure has to reach both sides: the returned
  // message is for the user and the crash log keeps the record.
  failUpdatesOf("hc_areas");
  EXPECT_EQ(c->updateGradeAndNotes(HcOverallGrade::good, QStringLiteral("x")),
            QStringLiteral("Couldn't save — the change could not be stored."));
  // The area had no grade before. A summary here would mean that the rejected grade had reached
  // the screen although it was not stored.
  EXPECT_FALSE(c->hasSummary());
  EXPECT_TRUE(crashLogText().contains(QStringLiteral("Hold condition area: grade update failed")));
}

TEST_F(HcAreaControllerTest, DeletingFindingsAndAFailedDeleteThatBringsTheFindingBack) {
  const HcFinding first = addFinding(area.id);
  // Here a real file is written, because the check below is that the finding's folder disappears
  // from disk along with its row.
  findings.insertPhotos(first.id, {writePhoto(QStringLiteral("photos/%1/hcf_%2/a.jpg").arg(jobId).arg(first.id))});
  auto c = openArea(area);
  // The awaited result is empty on success and holds the message for the user on failure, so the
  // caller need not catch an exception.
  EXPECT_EQ(awaitTask(c->deleteFinding(first.id)), std::nullopt);
  EXPECT_TRUE(c->findings().empty());
  EXPECT_FALSE(QDir(env.path(QStringLiteral("photos/%1/hcf_%2").arg(jobId).arg(first.id))).exists());

  const HcFinding second = addFinding(area.id);
  // The second finding was added past the controller, which does not see it until it loads again.
  c->load();
  failDeletesFrom("hc_findings");
  int emptied = 0;
  // Counts the change signals sent while the list is empty. The finding is back by the time the
  // task ends, so its brief absence can be observed only from inside the signal.
  QObject::connect(c.get(), &HcAreaController::changed, [&] { emptied += c->findings().empty() ? 1 : 0; });
  const auto failure = awaitTask(c->deleteFinding(second.id));
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->startsWith(QStringLiteral("Could not delete finding: "))) << failure->toStdString();
  // At least one such signal is required, not an exact number, so further notifications during the
  // delete do not break the test.
  EXPECT_GE(emptied, 1) << "the card leaves at once";
  ASSERT_EQ(c->findings().size(), 1u) << "the reload brings it back";
  EXPECT_EQ(c->findings()[0].id, second.id);
}

TEST_F(HcAreaControllerTest, TheBucketCountAndTheFreshAreaComeWithEveryLoad) {
  auto c = openArea(area);
  EXPECT_EQ(c->areaPhotoCount(), 0);
  JobPhotosRepository photos(database, storage);
  // The photos are stored behind the controller's back, so its count changes with the next load.
  // The third one is in the same job but another category, which is why the count becomes 2 and
  // not 3.
  photos.insertPhoto(jobId, QStringLiteral("hc_area_%1").arg(area.id), QStringLiteral("photos/a.jpg"));
  photos.insertPhoto(jobId, QStringLiteral("hc_area_%1").arg(area.id), QStringLiteral("photos/b.jpg"));
  photos.insertPhoto(jobId, QStringLiteral("hc_vessel"), QStringLiteral("photos/c.jpg"));
  c->load();
  EXPECT_EQ(c->areaPhotoCount(), 2);
  // These arguments are handed to the bucket page when it is opened. The category must be the very
  // text that the photos are stored under, or the page would show a different bucket than the one
  // counted here.
  const QVariantMap bucket = c->bucketArguments();
  EXPECT_EQ(bucket.value(QStringLiteral("jobId")).toLongLong(), jobId);
  EXPECT_EQ(bucket.value(QStringLiteral("category")).toString(), QStringLiteral("hc_area_%1").arg(area.id));
  EXPECT_EQ(bucket.value(QStringLiteral("title")).toString(), QStringLiteral("Hold 2 Photos"));
  EXPECT_EQ(bucket.size(), 3);

  // A missing row keeps the area held.
  awaitTask(areas.deleteArea(area.id, jobId));
  // Loading after the row is gone must not blank the page: the title still names the hold from the
  // area already in memory.
  c->load();
  ASSERT_TRUE(c->area());
  EXPECT_EQ(c->title(), QStringLiteral("Hold 2"));
}

TEST_F(HcAreaControllerTest, OnlyAnAreaIsTakenAndAFirstLoadFailureIsShown) {
  HcAreaController c(database, storage, *crashLogger, signedInCheck());
  // A bare job id is refused, as the argument has to be an area. The controller then keeps its
  // general title, and a load has nothing to read and stays in the loading state.
  EXPECT_FALSE(c.takeArgument(QVariant::fromValue(jobId)));
  EXPECT_EQ(c.title(), QStringLiteral("Area"));
  c.load();
  EXPECT_TRUE(c.isLoading());
  // Dropping the findings table makes the load fail although the area's own row can still be read.
  db().execute(QStringLiteral("DROP TABLE hc_findings"));
  ASSERT_TRUE(c.takeArgument(QVariant::fromValue(area)));
  c.load();
  // After a failed first load the loading flag is still set, so it cannot tell waiting from
  // failing. The error text makes that difference.
  EXPECT_TRUE(c.isLoading());
  EXPECT_FALSE(c.loadError().isEmpty());
  EXPECT_TRUE(crashLogText().contains(QStringLiteral("Hold condition area: load failed")));
}

// Runs the real area screen inside the navigation, on the job and area from the controller tests.
// Taps and swipes go through the widgets, and results are checked on the widgets, the current
// route and the stored rows.
class HcAreaScreenTest : public HcAreaControllerTest {
 protected:
  // Builds the routes and opens the area screen with the area as its argument. The finding screen
  // is the real one, since a test saves a finding there and comes back; the login and bucket
  // routes just need to exist as places to land.
  HcAreaScreen* openScreen() {
    RouteTable table =
        pagesTable({QStringLiteral("/"), QStringLiteral("/login"), QStringLiteral("/coil/job/photos/bucket")});
    // The builder runs when the route is opened, so each opening gets a new screen with a new
    // controller on the fixture's database.
    table.add(routes::kHoldConditionArea, [this](const RouteContext&) {
      return new HcAreaScreen(new HcAreaController(database, storage, *crashLogger, signedInCheck()));
    });
    table.add(routes::kHoldConditionFinding, [this](const RouteContext&) {
      return new HcFindingScreen(new HcFindingController(database, cameraStorage, *crashLogger));
    });
    useRoutes(std::move(table));
    return ScreenFixture::open<HcAreaScreen>(routes::kHoldConditionArea, QVariant::fromValue(area));
  }
  // Looks the cards up anew on each call. A reload can change which cards exist, so tests call
  // this again instead of keeping a pointer from before a delete.
  QList<QFrame*> cards() {
    QList<QFrame*> shown;
    for (QFrame* card : find<QWidget>("findingsWidget")->findChildren<QFrame*>(QStringLiteral("findingCardFrame")))
      shown << card;
    return shown;
  }
  // Triggers the swipe action directly, without simulating a drag, then lets the pending events
  // run so that the confirmation can come up.
  void swipe(QFrame* card) {
    card->findChild<SwipeToAct*>()->trigger();
    processEvents();
  }
};

TEST_F(HcAreaScreenTest, CardsSwipesAndTheEmptyCard) {
  addFinding(area.id, HcSeverity::minor);
  clock->advance(std::chrono::seconds(1));
  // Created second, so it is card 1. Its unknown type gives the confirmation a title that differs
  // from the other card's.
  const HcFinding critical = addFinding(area.id, HcSeverity::critical, "no_such_type");
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->findChild<ScreenFrame*>()->title(), QStringLiteral("Hold 2"));
  // The area has neither grade nor notes, so the summary card stays hidden altogether and does not
  // appear empty.
  EXPECT_FALSE(find<QFrame>("summaryCardFrame")->isVisible());
  EXPECT_EQ(find<QLabel>("issuesHeadingLabel")->text(), QStringLiteral("Issues (2)"));
  ASSERT_EQ(cards().size(), 2);
  // The key carries the finding's id, which ties the card to its row whatever its position in the
  // list.
  EXPECT_EQ(cards()[1]->property("key").toString(), QStringLiteral("hc-finding-%1").arg(critical.id));
  auto* chip = cards()[1]->findChild<QLabel*>(QStringLiteral("severityChipLabel"));
  EXPECT_EQ(chip->text(), QStringLiteral("Critical"));
  EXPECT_TRUE(chip->styleSheet().contains(QStringLiteral("#d32f2f")));
  EXPECT_EQ(hcSeverityColor(HcSeverity::minor), QColor(0x00, 0x89, 0x7B));
  EXPECT_EQ(hcSeverityColor(HcSeverity::moderate), QColor(0xFF, 0x8F, 0x00));
  EXPECT_EQ(hcSeverityColor(HcSeverity::significant), QColor(0xE6, 0x4A, 0x19));

  // The first swipe is cancelled, and neither the card nor the row may go. The same card is then
  // swiped again, so a cancelled swipe must also leave it usable.
  swipe(cards()[1]);
  ASSERT_TRUE(expectConfirm({"Delete finding \"Unknown damage type\"?",
                             "This deletes the finding and its photos. This cannot be undone.", "Delete"},
                            ConfirmAnswer::Cancel));
  EXPECT_EQ(cards().size(), 2);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM hc_findings")), 2);

  swipe(cards()[1]);
  ASSERT_TRUE(expectConfirm({"Delete finding \"Unknown damage type\"?",
                             "This deletes the finding and its photos. This cannot be undone.", "Delete"},
                            ConfirmAnswer::Confirm));
  // The delete runs as a task after the confirmation, so the test waits for the card to go instead
  // of checking at once.
  ASSERT_TRUE(waitUntil([&] { return cards().size() == 1; }));
  // With the critical finding gone, the remaining card has moved to index 0. Deleting it as well
  // brings up the text for an empty list.
  swipe(cards()[0]);
  ASSERT_TRUE(expectConfirm({QStringLiteral("Delete finding \"%1\"?").arg(hcDamageTypeById("corrosion_general").label),
                             "This deletes the finding and its photos. This cannot be undone.", "Delete"},
                            ConfirmAnswer::Confirm));
  ASSERT_TRUE(waitUntil([&] { return cards().isEmpty(); }));
  EXPECT_TRUE(find<QLabel>("noIssuesLabel")->text().startsWith(QStringLiteral("No issues recorded.")));
  EXPECT_EQ(find<QLabel>("issuesHeadingLabel")->text(), QStringLiteral("Issues (0)"));
}

TEST_F(HcAreaScreenTest, AFailingDeleteBringsTheCardBackWithItsNotice) {
  addFinding(area.id);
  openScreen();
  // The deletes are blocked after the screen has loaded, so the card is there to be swiped and the
  // failure comes from the database, not from the load.
  failDeletesFrom("hc_findings");
  swipe(cards()[0]);
  ASSERT_TRUE(expectConfirm({QStringLiteral("Delete finding \"%1\"?").arg(hcDamageTypeById("corrosion_general").label),
                             "This deletes the finding and its photos. This cannot be undone.", "Delete"},
                            ConfirmAnswer::Confirm));
  // The notice marks the end of the failed delete. By then the card that was taken away at once
  // has to be back, hence the single card expected below.
  ASSERT_TRUE(waitUntil([&] { return noticeText().has_value(); }));
  EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Could not delete finding: ")));
  EXPECT_EQ(cards().size(), 1);
}

TEST_F(HcAreaScreenTest, AddIssueNeedsASignInWhileEditingDoesNot) {
  const HcFinding finding = addFinding(area.id);
  openScreen();
  // The sign-in state is asked for at the moment of the tap, so changing the flag on an open
  // screen is enough. The same holds further down, where signing in lets the same button through.
  signedIn = false;
  QTest::mouseClick(find<QPushButton>("addIssueButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(currentRouteName(), QStringLiteral("/login"));
  nav().pop();
  processEvents();

  // Opening a finding needs no account, and the screen reloads on return.
  QTest::mouseClick(cards()[0]->findChild<JobListTile*>(), Qt::LeftButton);
  processEvents();
  ASSERT_EQ(currentRouteName(), routes::kHoldConditionFinding);
  // The cast gives null if some other widget is on top, so the check after it also proves that the
  // real finding screen was opened.
  auto* findingScreen = qobject_cast<HcFindingScreen*>(nav().currentRoute()->widget());
  ASSERT_TRUE(findingScreen);
  EXPECT_EQ(findingScreen->controller()->finding()->id, finding.id);
  findingScreen->controller()->setActionRequired(HcActionRequired::immediate);
  // Saving closes the finding screen by itself. The test waits for the area route to return before
  // it reads the card again.
  findingScreen->save();
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == routes::kHoldConditionArea; }));
  processEvents();
  // The finding has no photos, so the action is the last part of the subtitle. Seeing "Immediate"
  // there means the card was rebuilt from the saved row.
  EXPECT_TRUE(cards()[0]->findChild<JobListTile*>()->subtitleLabel()->fullText().endsWith(QStringLiteral("Immediate")));

  // Signed in, "Add Issue" opens an empty form of this area.
  signedIn = true;
  QTest::mouseClick(find<QPushButton>("addIssueButton"), Qt::LeftButton);
  processEvents();
  ASSERT_EQ(currentRouteName(), routes::kHoldConditionFinding);
  auto* fresh = qobject_cast<HcFindingScreen*>(nav().currentRoute()->widget());
  // No finding means that the form creates a new one, while the area label shows that it already
  // knows where the new finding belongs.
  EXPECT_FALSE(fresh->controller()->finding());
  EXPECT_EQ(fresh->controller()->areaLabel(), QStringLiteral("Hold 2"));
}

TEST_F(HcAreaScreenTest, TheGradeDialogStoresWhatIsChosenAndCancelChangesNothing) {
  // The area starts with both values set, so a cancel that stored anything, or a save that missed
  // a field, would be visible in the row.
  areas.updateGradeAndNotes(area.id, HcOverallGrade::fair, QStringLiteral("Old notes"));
  openScreen();
  EXPECT_EQ(find<QLabel>("gradeLabel")->text(), QStringLiteral("Overall grade: Fair"));
  QTest::mouseClick(find<QToolButton>("gradeNotesToolButton"), Qt::LeftButton);
  processEvents();
  QDialog* dialog = topDialog(nav());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("Hold 2"));
  auto* grade = dialog->findChild<QComboBox*>(QStringLiteral("gradeComboBox"));
  EXPECT_EQ(grade->currentText(), QStringLiteral("Fair"));
  // Entry 0 stands for no grade: saving with it further down clears the column. If cancel stored
  // the choice, "fair" would be gone from the row.
  grade->setCurrentIndex(0);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) == nullptr; }));
  EXPECT_EQ(areaRow().asText(QStringLiteral("overall_grade")), QStringLiteral("fair"));

  QTest::mouseClick(find<QToolButton>("gradeNotesToolButton"), Qt::LeftButton);
  processEvents();
  // The first dialog has closed, so the new one and its fields must be looked up again.
  dialog = topDialog(nav());
  dialog->findChild<QComboBox*>(QStringLiteral("gradeComboBox"))->setCurrentIndex(0);
  auto* notes = dialog->findChild<QPlainTextEdit*>(QStringLiteral("notesPlainTextEdit"));
  // The dialog opens filled with the stored notes, so saving a changed grade alone does not wipe
  // the text.
  EXPECT_EQ(notes->toPlainText(), QStringLiteral("Old notes"));
  notes->setPlainText(QStringLiteral("Hatch seals renewed"));
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) == nullptr; }));
  processEvents();
  // One save clears the grade and replaces the notes. The grade label is hidden, while the notes
  // alone keep the summary in use.
  EXPECT_FALSE(areaRow().asText(QStringLiteral("overall_grade")).has_value());
  EXPECT_FALSE(find<QLabel>("gradeLabel")->isVisible());
  EXPECT_EQ(find<QLabel>("notesLabel")->text(), QStringLiteral("Hatch seals renewed"));
}

TEST_F(HcAreaScreenTest, GeneralPhotosOpensTheBucketAndTheCountFollowsOnReturn) {
  openScreen();
  EXPECT_EQ(find<QLabel>("photoCountLabel")->text(), QStringLiteral("0"));
  QTest::mouseClick(find<JobListTile>("generalPhotosTile"), Qt::LeftButton);
  processEvents();
  ASSERT_EQ(currentRouteName(), QStringLiteral("/coil/job/photos/bucket"));
  EXPECT_EQ(nav().currentRoute()->arguments().toMap().value(QStringLiteral("title")).toString(),
            QStringLiteral("Hold 2 Photos"));
  // The photo is stored while the bucket page is on top, past the area screen. The label can
  // change from 0 to 1 only if the screen loads again when it is returned to.
  JobPhotosRepository(database, storage)
      .insertPhoto(jobId, QStringLiteral("hc_area_%1").arg(area.id), QStringLiteral("photos/a.jpg"));
  nav().pop();
  processEvents();
  EXPECT_EQ(find<QLabel>("photoCountLabel")->text(), QStringLiteral("1"));
}

}  // namespace
}  // namespace tw::test
