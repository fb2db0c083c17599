// The finding screen: the form's choices and refusals, the first save that
// keeps the screen open as the edit form, the frame fields, an unknown damage
// type, photos taken, abandoned and deleted, failures that keep the form, and
// the screen's pickers, save button and photo buttons.

#include "modules/hold_condition/screens/hc_finding_screen.h"
#include "app/navigator_camera_launcher.h"
#include "core/database/query_all.h"
#include "core/utils/app_paths.h"
#include "core/widgets/camera_screen_base.h"
#include "hc_screen_support.h"
#include "input_support.h"
#include "modules/hold_condition/constants/hc_damage_catalog.h"
#include "modules/hold_condition/screens/hc_finding_controller.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "modules/hold_condition/widgets/hc_widgets.h"
#include "qt_printers.h"
#include "shared/widgets/photos_grid.h"
#include "shell/screen_frame.h"
#include "shell/type_ahead.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tw::test {
namespace {

// The first damage type that allows the component, and one that does not.
const HcDamageType& typeAllowing(HcSubComponent component, bool allows) {
  // Membership is compared with the wanted answer, so one loop serves both uses: with allows
  // false, the first type whose list lacks the component matches. Catalog order decides which type
  // a test gets. Callers hold the reference for the rest of the test, so it has to point into a
  // catalog that outlives this call.
  for (const HcDamageType& type : hcDamageCatalog()) {
    const auto& allowed = type.allowedComponents;
    if ((std::find(allowed.begin(), allowed.end(), component) != allowed.end()) == allows) return type;
  }
  // A catalog without such a type ends the calling test with an error here, instead of letting it
  // go on with a wrong type.
  throw std::logic_error("no such damage type");
}

// Drives the controller without a widget, against a database that holds one job and one hold area.
// The screen and photo choice fixtures further down derive from it and use the same rows.
class HcFindingControllerTest : public HcScreenTest {
 protected:
  void SetUp() override {
    HcScreenTest::SetUp();
    // The job comes first because the area is stored under its id. The area number 3 is what the
    // label "Hold 3" is checked against.
    jobId = addJob();
    area = addArea(jobId, HcAreaType::hold, 3);
  }
  // Hands over the arguments the way a route does. Without a finding the form starts as "New
  // Issue"; with one it starts as "Edit Issue" and is filled from it.
  std::unique_ptr<HcFindingController> open(std::optional<HcFinding> finding = std::nullopt) {
    auto c = std::make_unique<HcFindingController>(database, cameraStorage, *crashLogger);
    EXPECT_TRUE(c->takeArgument(QVariant::fromValue(HcFindingScreenArgs{jobId, area, std::move(finding)})));
    return c;
  }
  // Reads the row back with SQL, so that checks compare what reached the database and not what the
  // controller holds in memory.
  DbRow findingRow(long long id) {
    return db().queryFirst(QStringLiteral("SELECT * FROM hc_findings WHERE id = ?"), {id}).value();
  }
  int findingCount() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM hc_findings")); }
  int photoRows() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM hc_finding_photos")); }

  // Set once per test in SetUp and then put into the screen arguments. The job id is also part of
  // the photo folder's path.
  long long jobId = 0;
  HcArea area;
};

TEST_F(HcFindingControllerTest, TheFirstSaveCreatesTheFindingAndKeepsTheScreenAsItsEditForm) {
  auto c = open();
  EXPECT_EQ(c->title(), QStringLiteral("New Issue"));
  EXPECT_EQ(c->saveLabel(), QStringLiteral("Save Issue"));
  EXPECT_EQ(c->areaLabel(), QStringLiteral("Hold 3"));

  // The two refusals write nothing.
  auto outcome = c->save();
  // With neither choice made, the notice names the damage type, so that check comes before the one
  // for the component.
  EXPECT_EQ(outcome.kind, HcFindingController::SaveOutcome::Refused);
  EXPECT_EQ(outcome.notice, QStringLiteral("Select a damage type first"));
  const HcDamageType& type = typeAllowing(HcSubComponent::shellPlating, true);
  c->chooseDamageType(type.id);
  outcome = c->save();
  EXPECT_EQ(outcome.kind, HcFindingController::SaveOutcome::Refused);
  EXPECT_EQ(outcome.notice, QStringLiteral("Select a component first"));
  // Counted after both refusals, so a row written by either one would show here.
  EXPECT_EQ(findingCount(), 0);

  c->chooseComponent(HcSubComponent::shellPlating);
  c->setSeverity(HcSeverity::significant);
  c->setExtent(HcExtent::general);
  c->setActionRequired(HcActionRequired::repairNextPort);
  c->setPosition(HcPosition::fwdPort);
  c->setFrameFromText(QStringLiteral("12"));
  c->setFrameToText(QStringLiteral("9"));  // from may exceed to
  // The outer spaces are there to be trimmed: the row is expected to hold "pitting near the bilge"
  // without them.
  c->setNotes(QStringLiteral("  pitting near the bilge  "));
  outcome = c->save();
  EXPECT_EQ(outcome.kind, HcFindingController::SaveOutcome::Created);
  EXPECT_EQ(outcome.notice, QStringLiteral("Issue saved - you can now add photos"));
  // A hard stop, because the lines below dereference the finding to get its id.
  ASSERT_TRUE(c->finding());
  EXPECT_EQ(c->title(), QStringLiteral("Edit Issue"));
  EXPECT_EQ(c->saveLabel(), QStringLiteral("Save Changes"));
  EXPECT_FALSE(c->isSaving());
  // Looked up by the id the controller now holds, which shows that the controller took over the
  // stored finding and not just the form's values.
  const DbRow row = findingRow(c->finding()->id);
  EXPECT_EQ(row.asInt(QStringLiteral("area_id")), area.id);
  EXPECT_EQ(row.asText(QStringLiteral("damage_type_id")), type.id);
  // Choices are stored as lower-case codes with underscores, not as the labels the form shows:
  // "shell_plating" here, "Shell Plating" on screen.
  EXPECT_EQ(row.asText(QStringLiteral("sub_component")), QStringLiteral("shell_plating"));
  EXPECT_EQ(row.asText(QStringLiteral("position")), QStringLiteral("fwd_port"));
  EXPECT_EQ(row.asInt(QStringLiteral("frame_from")), 12);
  EXPECT_EQ(row.asInt(QStringLiteral("frame_to")), 9);
  EXPECT_EQ(row.asText(QStringLiteral("severity")), QStringLiteral("significant"));
  EXPECT_EQ(row.asText(QStringLiteral("extent")), QStringLiteral("general"));
  EXPECT_EQ(row.asText(QStringLiteral("action_required")), QStringLiteral("repair_next_port"));
  EXPECT_EQ(row.asText(QStringLiteral("notes")), QStringLiteral("pitting near the bilge"));

  // From now on a save updates the same finding, and the screen closes.
  c->setSeverity(HcSeverity::critical);
  outcome = c->save();
  EXPECT_EQ(outcome.kind, HcFindingController::SaveOutcome::Updated);
  // Still one row, so the second save changed the first finding and did not insert another.
  EXPECT_EQ(findingCount(), 1);
  EXPECT_EQ(findingRow(c->finding()->id).asText(QStringLiteral("severity")), QStringLiteral("critical"));
}

TEST_F(HcFindingControllerTest, TheComponentFollowsTheDamageType) {
  auto c = open();
  // Two similar texts are in play: the refusal shown as a notice says "Select a damage type
  // first", while the placeholder inside the field says "Select damage type first".
  EXPECT_EQ(c->componentPickerRefusal(), QStringLiteral("Select a damage type first"));
  EXPECT_TRUE(c->componentCandidates(QString()).empty());
  EXPECT_EQ(c->componentPlaceholder(), QStringLiteral("Select damage type first"));

  const HcDamageType& first = typeAllowing(HcSubComponent::tankTop, true);
  c->chooseDamageType(first.id);
  EXPECT_EQ(c->componentPickerRefusal(), std::nullopt);
  EXPECT_EQ(c->componentPlaceholder(), QStringLiteral("Select component"));
  // An empty search gives the type's complete list. The comparison covers order as well as
  // content, so the picker keeps the catalog's order.
  EXPECT_EQ(c->componentCandidates(QString()), first.allowedComponents);
  c->chooseComponent(HcSubComponent::tankTop);

  // Another type that allows it keeps it; one that does not clears it.
  for (const HcDamageType& type : hcDamageCatalog()) {
    // Choosing the same type again would prove nothing about a change of type, so the first one is
    // passed over.
    if (type.id == first.id) continue;
    const auto& allowed = type.allowedComponents;
    if (std::find(allowed.begin(), allowed.end(), HcSubComponent::tankTop) == allowed.end()) continue;
    c->chooseDamageType(type.id);
    EXPECT_EQ(c->component(), HcSubComponent::tankTop) << type.id.toStdString();
    // One other type that allows the component is enough for this check.
    break;
  }
  // The component has to go with the change, or a save could store a pair that the catalog does
  // not allow.
  c->chooseDamageType(typeAllowing(HcSubComponent::tankTop, false).id);
  EXPECT_EQ(c->component(), std::nullopt);
  // A damage type is still chosen, so the field asks for a component again and does not fall back
  // to "Select damage type first".
  EXPECT_EQ(c->componentPlaceholder(), QStringLiteral("Select component"));
}

TEST_F(HcFindingControllerTest, TheComponentSearchIgnoresCase) {
  // A type whose components include two with "plat" in their labels.
  const HcDamageType* type = nullptr;
  // The type is searched for by its labels instead of being named by id, so the test does not
  // depend on one particular catalog entry.
  for (const HcDamageType& candidate : hcDamageCatalog()) {
    int plating = 0;
    for (HcSubComponent component : candidate.allowedComponents)
      plating += component.labelText().contains(QStringLiteral("Plat")) ? 1 : 0;
    // Two matching labels are needed for the check below that the search returns at least two
    // components.
    if (plating >= 2 && candidate.allowedComponents.size() > 2) {
      type = &candidate;
      break;
    }
  }
  // Stops before the null pointer would be dereferenced when no type qualifies.
  ASSERT_TRUE(type);
  auto c = open();
  c->chooseDamageType(type->id);
  // The lower-case result is the yardstick. The other spellings are compared with the whole list,
  // so they must find the same components in the same order.
  const auto lower = c->componentCandidates(QStringLiteral("plat"));
  EXPECT_EQ(c->componentCandidates(QStringLiteral("PLAT")), lower);
  EXPECT_EQ(c->componentCandidates(QStringLiteral("pLaT")), lower);
  ASSERT_GE(lower.size(), 2u);
  EXPECT_LT(lower.size(), type->allowedComponents.size());
  for (HcSubComponent component : lower) EXPECT_TRUE(component.labelText().contains(QStringLiteral("Plating")));
  // A search without a match gives an empty list and does not fall back to the full one.
  EXPECT_TRUE(c->componentCandidates(QStringLiteral("zzz")).empty());
}

TEST_F(HcFindingControllerTest, FrameTextsAreWholeNumbersOrNone) {
  struct Case {
    QString text;
    std::optional<long long> number;
  };
  // Leading zeros and outer spaces are accepted, so "007" is 7 and "  12 " is 12. Text with a
  // stray letter is rejected whole: "12a" gives no number instead of 12. "0" is a real frame
  // number and must stay distinct from an empty field.
  const Case cases[] = {{"007", 7}, {"", std::nullopt}, {"  12 ", 12}, {"   ", std::nullopt}, {"12a", std::nullopt},
                        {"0", 0}};
  // The text is added to the failure message because the loop would otherwise not tell which case
  // failed.
  for (const Case& k : cases) EXPECT_EQ(HcFindingController::frameNumber(k.text), k.number) << k.text.toStdString();

  auto c = open();
  c->chooseDamageType(typeAllowing(HcSubComponent::shellPlating, true).id);
  c->chooseComponent(HcSubComponent::shellPlating);
  // The same rules seen through a save: "007" reaches the row as the number 7, and the empty text
  // as no value instead of 0.
  c->setFrameFromText(QStringLiteral("007"));
  c->setFrameToText(QString());
  ASSERT_EQ(c->save().kind, HcFindingController::SaveOutcome::Created);
  const DbRow row = findingRow(c->finding()->id);
  EXPECT_EQ(row.asInt(QStringLiteral("frame_from")), 7);
  EXPECT_TRUE(!row.asInt(QStringLiteral("frame_to")).has_value());
}

TEST_F(HcFindingControllerTest, AnExistingFindingFillsTheFormAndNotSetClearsItsPosition) {
  HcFindingValues values;
  values.damageTypeId = typeAllowing(HcSubComponent::deckPlating, true).id;
  values.subComponent = HcSubComponent::deckPlating;
  values.position = HcPosition::aft;
  values.frameFrom = 40;
  values.severity = HcSeverity::moderate;
  values.notes = QStringLiteral("dent");
  // Stored directly and not through a controller, so the form's starting values can come only from
  // the finding passed in.
  const HcFinding finding = findings.createFinding(area.id, values);
  auto c = open(finding);
  EXPECT_EQ(c->title(), QStringLiteral("Edit Issue"));
  EXPECT_EQ(c->frameFromText(), QStringLiteral("40"));
  // The finding was stored without an end frame. The field shows that as empty text, not as "0".
  EXPECT_EQ(c->frameToText(), QString());
  EXPECT_EQ(c->notes(), QStringLiteral("dent"));
  EXPECT_EQ(c->position(), HcPosition::aft);
  EXPECT_EQ(c->severity(), HcSeverity::moderate);

  // Not set is a value of its own here: the save must overwrite the stored "aft" with nothing, not
  // skip the column because the form has no position.
  c->setPosition(std::nullopt);
  EXPECT_EQ(c->save().kind, HcFindingController::SaveOutcome::Updated);
  EXPECT_TRUE(!findingRow(finding.id).asText(QStringLiteral("position")).has_value());
}

TEST_F(HcFindingControllerTest, AnUnknownDamageTypeIsShownAsSuchAndKeptOnSave) {
  HcFindingValues values;
  // The id is not one from the catalog, so there is neither a label nor a component list to look
  // up for it.
  values.damageTypeId = QStringLiteral("retired_type");
  values.subComponent = HcSubComponent::bollard;
  const HcFinding finding = findings.createFinding(area.id, values);
  auto c = open(finding);
  EXPECT_EQ(c->damageTypeLabel(), QStringLiteral("Unknown damage type"));
  EXPECT_TRUE(c->componentCandidates(QString()).empty());
  // The save goes through although the candidate list is empty. Were the component checked against
  // that list, an old finding could not be edited until its damage type was replaced.
  EXPECT_EQ(c->save().kind, HcFindingController::SaveOutcome::Updated);
  EXPECT_EQ(findingRow(finding.id).asText(QStringLiteral("damage_type_id")), QStringLiteral("retired_type"));
  EXPECT_EQ(findingRow(finding.id).asText(QStringLiteral("sub_component")), QStringLiteral("bollard"));
}

TEST_F(HcFindingControllerTest, AFailedSaveKeepsTheFormAndSaysWhy) {
  // Makes the database refuse the insert. The form is filled in completely below, so the save
  // passes its own checks and fails at the write.
  failInsertsInto("hc_findings");
  auto c = open();
  c->chooseDamageType(typeAllowing(HcSubComponent::shellPlating, true).id);
  c->chooseComponent(HcSubComponent::shellPlating);
  c->setNotes(QStringLiteral("kept"));
  const auto outcome = c->save();
  EXPECT_EQ(outcome.kind, HcFindingController::SaveOutcome::Failed);
  EXPECT_EQ(outcome.notice, QStringLiteral("Could not save issue: the change could not be stored."));
  // The saving flag has to be lowered on the failure path as well as after a success.
  EXPECT_FALSE(c->isSaving());
  // Without a stored row there must be no finding, or the form would present itself as the edit
  // form of something that does not exist.
  EXPECT_FALSE(c->finding());
  EXPECT_EQ(c->notes(), QStringLiteral("kept"));
  EXPECT_EQ(c->component(), HcSubComponent::shellPlating);
  EXPECT_TRUE(crashLogText().contains(QStringLiteral("Hold condition finding: save failed")));
}

TEST_F(HcFindingControllerTest, PhotosAreTakenAbandonedAndDeleted) {
  const HcFinding finding = addFinding(area.id);
  auto c = open(finding);
  EXPECT_TRUE(c->photos().empty());
  // Photos are filed by job and finding: job 1 and finding 2 would give "photos/1/hcf_2/". The
  // finding's id is part of the path, so a finding must be stored before it can have photos.
  const QString folder = QStringLiteral("photos/%1/hcf_%2/").arg(jobId).arg(finding.id);

  // Leaving the camera without a shot adds nothing.
  EXPECT_EQ(awaitTask(c->addPhoto(nullptr)), std::nullopt);
  // The camera was really asked, so the empty result comes from leaving it. The task answers
  // nullopt for that as it does for a success; a text means a failure.
  EXPECT_EQ(camera->captures, 1);
  EXPECT_EQ(photoRows(), 0);

  camera->shots = 1;
  EXPECT_EQ(awaitTask(c->addPhoto(nullptr)), std::nullopt);
  ASSERT_EQ(c->photos().size(), 1u);
  EXPECT_TRUE(c->photos()[0].filepath.startsWith(folder)) << c->photos()[0].filepath.toStdString();
  EXPECT_TRUE(exists(c->photos()[0].filepath));

  clock->advance(std::chrono::seconds(1));
  camera->shots = 2;
  EXPECT_EQ(awaitTask(c->addPhotosMultiShot(nullptr)), std::nullopt);
  // One photo from before plus the two from this multi-shot round.
  ASSERT_EQ(c->photos().size(), 3u);
  EXPECT_EQ(c->photoPaths()[0], c->photos()[0].filepath);

  // The path is copied first because the entry leaves the list with the deletion. Index 1 is the
  // middle one of the three photos.
  const QString gone = c->photos()[1].filepath;
  EXPECT_EQ(awaitTask(c->deletePhoto(1)), std::nullopt);
  EXPECT_EQ(c->photos().size(), 2u);
  // A deletion has three parts, checked one after another: the list entry, the file and the row.
  EXPECT_FALSE(exists(gone));
  EXPECT_EQ(photoRows(), 2);
}

TEST_F(HcFindingControllerTest, FailedPhotoChangesSayWhyAndLeaveNoStrayFile) {
  const HcFinding finding = addFinding(area.id);
  auto c = open(finding);
  // The shots themselves succeed and the rows fail, which is the case where files could be left
  // without a row.
  failInsertsInto("hc_finding_photos");
  camera->shots = 2;
  const auto failure = awaitTask(c->addPhotosMultiShot(nullptr));
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->startsWith(QStringLiteral("Could not add photos: "))) << failure->toStdString();
  EXPECT_EQ(photoRows(), 0);
  // Both files written for the shots must be gone again. A folder that does not exist also lists
  // as empty, so the check holds whether or not the folder remains.
  EXPECT_TRUE(
      QDir(env.path(QStringLiteral("photos/%1/hcf_%2").arg(jobId).arg(finding.id))).entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(c->isPhotoBusy());

  // Lifts the block on inserts. The same controller then adds a photo, which shows that the
  // failure did not leave it stuck.
  db().execute(QStringLiteral("DROP TRIGGER fail_insert_hc_finding_photos"));
  camera->shots = 1;
  EXPECT_EQ(awaitTask(c->addPhoto(nullptr)), std::nullopt);
  ASSERT_EQ(c->photos().size(), 1u);
  failDeletesFrom("hc_finding_photos");
  const auto deleteFailure = awaitTask(c->deletePhoto(0));
  ASSERT_TRUE(deleteFailure);
  EXPECT_TRUE(deleteFailure->startsWith(QStringLiteral("Could not delete photo: ")));
  // The row could not be deleted, so the list entry and the file stay too. Removing the file
  // before the row is gone would leave a row that points at nothing.
  EXPECT_EQ(c->photos().size(), 1u);
  EXPECT_TRUE(exists(c->photos()[0].filepath));
  EXPECT_TRUE(crashLogText().contains(QStringLiteral("photo delete failed")));
}

TEST_F(HcFindingControllerTest, OnlyFindingArgumentsAreTakenAndOnlyOnce) {
  HcFindingController c(database, cameraStorage, *crashLogger);
  // A bare area is the wrong type of argument. It is turned down without using up the one chance
  // to take the right one, as the accepted call below shows.
  EXPECT_FALSE(c.takeArgument(QVariant::fromValue(area)));
  EXPECT_FALSE(c.hasArguments());
  // Without arguments there is no form to judge, so the outcome is Ignored and not Refused, which
  // is kept for a form that lacks a choice.
  EXPECT_EQ(c.save().kind, HcFindingController::SaveOutcome::Ignored);
  EXPECT_TRUE(c.takeArgument(QVariant::fromValue(HcFindingScreenArgs{jobId, area, std::nullopt})));
  // Even equal arguments are turned down the second time, so a form in use cannot be filled anew
  // from outside.
  EXPECT_FALSE(c.takeArgument(QVariant::fromValue(HcFindingScreenArgs{jobId, area, std::nullopt})));
}

// Runs the same controller behind its real widget, opened through the shell's navigator. Widgets
// are found by object name, so renaming one in the screen breaks these tests.
class HcFindingScreenTest : public HcFindingControllerTest {
 protected:
  HcFindingScreen* openScreen(std::optional<HcFinding> finding = std::nullopt) {
    // The page "/" lies below the finding screen, so there is a route to return to when the screen
    // closes. Several tests wait for that route's name.
    RouteTable table = pagesTable({QStringLiteral("/")});
    table.add(routes::kHoldConditionFinding, [this](const RouteContext&) {
      return new HcFindingScreen(new HcFindingController(database, cameraStorage, *crashLogger));
    });
    useRoutes(std::move(table));
    // The qualified name is needed: the controller fixture's own open() hides the fixture template
    // of the same name.
    return ScreenFixture::open<HcFindingScreen>(routes::kHoldConditionFinding,
                                                QVariant::fromValue(HcFindingScreenArgs{jobId, area, finding}));
  }
  // Sends the context menu event that a right click produces, at a point just inside the tile.
  // Despite the name, no press is held.
  void longPress(QWidget* tile) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), tile->mapToGlobal(QPoint(4, 4)));
    // sendEvent delivers at once and leaves ownership with the caller, which suits an event on the
    // stack. The events handled next let the confirmation appear.
    QApplication::sendEvent(tile, &event);
    processEvents();
  }
  QString fieldText(const char* name) { return find<QLabel>(name)->text(); }
  template <typename W>
  W* inSheet(const QString& name) {
    // Looks in the topmost dialog alone and gives null when none is open, so callers check the
    // result before using it.
    QDialog* sheet = topDialog(nav());
    return sheet ? sheet->findChild<W*>(name) : nullptr;
  }
};

TEST_F(HcFindingScreenTest, PickingTypeAndComponentThenSavingTurnsTheFormIntoTheEditForm) {
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->findChild<ScreenFrame*>()->title(), QStringLiteral("New Issue"));
  EXPECT_EQ(fieldText("damageTypePickerFieldValueLabel"), QStringLiteral("Select damage type"));
  EXPECT_EQ(fieldText("componentPickerFieldValueLabel"), QStringLiteral("Select damage type first"));
  EXPECT_TRUE(find<QLabel>("saveFirstLabel")->isVisible());

  // The component before any type: a notice and no sheet.
  QTest::mouseClick(find<PickerField>("componentPickerField"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(topDialog(nav()), nullptr);
  EXPECT_EQ(noticeText(), QStringLiteral("Select a damage type first"));

  const HcDamageType& type = typeAllowing(HcSubComponent::shellPlating, true);
  QTest::mouseClick(find<PickerField>("damageTypePickerField"), Qt::LeftButton);
  processEvents();
  // Rows are named after the type's id, so the test finds the right one wherever it stands in the
  // list.
  auto* row = inSheet<QWidget>(QStringLiteral("damageType_") + type.id + QStringLiteral("Row"));
  ASSERT_TRUE(row);
  QDialog* sheet = topDialog(nav());
  // The sheet takes 80 % of the shell's height: in a shell 800 pixels high that is 640, with 2
  // pixels allowed for rounding.
  EXPECT_NEAR(sheet->height(), shell->height() * 0.8, 2);
  QStringList headings;
  for (QLabel* label : sheet->findChildren<QLabel*>(QStringLiteral("categoryLabel"))) headings << label->text();
  EXPECT_EQ(headings.size(), 9);
  EXPECT_EQ(headings.first(), QStringLiteral("Corrosion"));
  QTest::mouseClick(row, Qt::LeftButton);
  // The sheet does not have to be gone as soon as the click returns, so the test waits for it
  // before it reads the field below.
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) == nullptr; }));
  processEvents();
  EXPECT_EQ(fieldText("damageTypePickerFieldValueLabel"), type.label);
  EXPECT_EQ(fieldText("componentPickerFieldValueLabel"), QStringLiteral("Select component"));

  // The component sheet filters as the surveyor types.
  QTest::mouseClick(find<PickerField>("componentPickerField"), Qt::LeftButton);
  processEvents();
  auto* search = inSheet<QLineEdit>(QStringLiteral("componentSearchLineEdit"));
  ASSERT_TRUE(search);
  EXPECT_EQ(search->placeholderText(), QStringLiteral("Search components"));
  // Typed in capitals although the label is "Shell Plating", so the search field is shown to
  // ignore case too.
  QTest::keyClicks(search, QStringLiteral("SHELL"));
  processEvents();
  // Fetched after typing, because the filter decides which rows the sheet holds. One row remains
  // in the end.
  auto* componentRow = inSheet<QWidget>(QStringLiteral("component_shell_platingRow"));
  ASSERT_TRUE(componentRow);
  EXPECT_EQ(topDialog(nav())->findChildren<PressableRow*>().size(), 1);
  QTest::mouseClick(componentRow, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) == nullptr; }));
  processEvents();
  EXPECT_EQ(fieldText("componentPickerFieldValueLabel"), QStringLiteral("Shell Plating"));

  // A frame the field cannot take whole is kept as typed and holds the save,
  // named and focused (1x2 is not frame 12).
  QTest::keyClicks(find<QLineEdit>("frameFromLineEdit"), QStringLiteral("1x2"));
  EXPECT_EQ(find<QLineEdit>("frameFromLineEdit")->text(), QStringLiteral("1x2"));
  EXPECT_TRUE(find<QLabel>("frameFromNumberErrorLabel")->isVisible());
  // Index 3 is critical, as the stored row shows further down. It is chosen before the refused
  // save, so it also has to survive that refusal.
  find<QComboBox>("severityComboBox")->setCurrentIndex(3);
  QTest::mouseClick(find<QPushButton>("saveButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("Frame from is not a number."));
  // Asks the field's own window for its focus widget. That works even when the window is not
  // active, whereas the application-wide focus widget would be null then.
  EXPECT_EQ(find<QLineEdit>("frameFromLineEdit")->window()->focusWidget(), find<QLineEdit>("frameFromLineEdit"));
  EXPECT_EQ(findingCount(), 0) << "nothing is written";
  // Replaces the whole text; typed keys would be added to the "1x2" that is still there.
  find<QLineEdit>("frameFromLineEdit")->setText(QStringLiteral("12"));
  QTest::mouseClick(find<QPushButton>("saveButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("Issue saved - you can now add photos"));
  EXPECT_EQ(screen->findChild<ScreenFrame*>()->title(), QStringLiteral("Edit Issue"));
  EXPECT_EQ(find<QPushButton>("saveButton")->text(), QStringLiteral("Save Changes"));
  EXPECT_TRUE(find<QPushButton>("addPhotoButton")->isVisible());
  EXPECT_TRUE(find<QLabel>("noPhotosLabel")->isVisible());
  EXPECT_EQ(findingRow(screen->controller()->finding()->id).asText(QStringLiteral("severity")),
            QStringLiteral("critical"));
  // The save that creates the finding leaves the route alone, unlike Save Changes at the end of
  // this test.
  EXPECT_EQ(currentRouteName(), routes::kHoldConditionFinding);

  // A photo, then Save Changes closes the screen.
  camera->shots = 1;
  QTest::mouseClick(find<QPushButton>("addPhotoButton"), Qt::LeftButton);
  // The photo is added by a task that runs on after the click, so the grid is polled until it
  // shows up.
  ASSERT_TRUE(waitUntil([&] { return find<PhotosGrid>("findingPhotosGrid")->photos().size() == 1; }));
  QTest::mouseClick(find<QPushButton>("saveButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == QStringLiteral("/"); }));
}

// Letters the window system reports on the page while the component sheet
// is opening, before it has the keyboard, go into the sheet's search
// (shell/type_ahead.h): typed right after the click, "plat" filters it.
TEST_F(HcFindingScreenTest, LettersTypedAsTheComponentSheetOpensGoIntoItsSearch) {
  HcFindingScreen* screen = openScreen();
  ASSERT_TRUE(screen);
  // Set through the controller because the damage type picker is not the subject here. Without a
  // type the component field would refuse to open its sheet.
  screen->controller()->chooseDamageType(typeAllowing(HcSubComponent::shellPlating, true).id);
  QTest::mouseClick(find<PickerField>("componentPickerField"), Qt::LeftButton);
  processEvents();
  auto* search = inSheet<QLineEdit>(QStringLiteral("componentSearchLineEdit"));
  ASSERT_TRUE(search);
  QDialog* sheet = topDialog(nav());
  // Letters that arrive at the page's window belong to the sheet while it is on top.
  EXPECT_EQ(typeAheadWindowFor(shell->windowHandle()), sheet);
  // The sheet's own window needs no forwarding. An answer other than null would send its letters
  // round again.
  EXPECT_EQ(typeAheadWindowFor(sheet->windowHandle()), nullptr);
  // Qt's key codes for letters equal the capital letters, while the text keeps the case as typed:
  // "p" goes in as key P with the text "p".
  for (const QChar c : QStringLiteral("plat")) deliverTypeAhead(sheet, c.toUpper().unicode(), {}, QString(c));
  EXPECT_EQ(search->text(), QStringLiteral("plat"));
  EXPECT_TRUE(inSheet<QWidget>(QStringLiteral("component_shell_platingRow")));
  QTest::keyClick(search, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) == nullptr; }));
}

// Closing the window over the finding form with values no save has stored
// asks "Discard changes?", and so do its back arrow and Escape: "Keep
// editing" keeps the window, the form and what was typed; "Discard" closes
// without writing. A form as it opened or as last saved closes at once.
TEST_F(HcFindingScreenTest, LeavingUnsavedValuesAsksFirst) {
  ASSERT_TRUE(openScreen());
  EXPECT_TRUE(shell->close()) << "an untouched new form closes at once";
  // The close hid the window, and the next form needs it visible again.
  shell->show();

  ASSERT_TRUE(openScreen());
  QTest::keyClicks(find<QPlainTextEdit>("notesPlainTextEdit"), QStringLiteral("Crack at frame 12"));
  // The close is turned down for now, and the question is left open to be answered.
  EXPECT_FALSE(shell->close());
  ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Cancel));
  EXPECT_TRUE(shell->isVisible());
  EXPECT_EQ(currentRouteName(), routes::kHoldConditionFinding);
  EXPECT_EQ(find<QPlainTextEdit>("notesPlainTextEdit")->toPlainText(), QStringLiteral("Crack at frame 12"));
  // The back arrow and Escape ask the same: "Keep editing" keeps the whole
  // finding as typed (damage, component, frames, notes); "Discard" leaves
  // with nothing written.
  HcFindingScreen* typed = qobject_cast<HcFindingScreen*>(nav().currentRoute()->widget());
  ASSERT_TRUE(typed);
  const HcDamageType& damage = typeAllowing(HcSubComponent::shellPlating, true);
  // Values set through the controller stand in for picks in the sheets, so the form holds more
  // than typed text when it is left.
  typed->controller()->chooseDamageType(damage.id);
  typed->controller()->chooseComponent(HcSubComponent::shellPlating);
  QTest::keyClicks(find<QLineEdit>("frameFromLineEdit"), QStringLiteral("12"));
  // Each way to leave comes with a name for the failure trace. The lambdas look their widget up
  // when they are called, not when the table is built.
  const std::pair<const char*, std::function<void()>> leaves[] = {
      {"back arrow", [this] { QTest::mouseClick(find<QToolButton>("backButton"), Qt::LeftButton); }},
      {"Escape", [this] { QTest::keyClick(find<QLineEdit>("frameFromLineEdit"), Qt::Key_Escape); }},
  };
  for (const auto& [how, leave] : leaves) {
    SCOPED_TRACE(how);
    leave();
    // Both rounds answer "Keep editing", so the second way of leaving starts from the same unsaved
    // form as the first.
    ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Cancel));
    processEvents();
    EXPECT_EQ(currentRouteName(), routes::kHoldConditionFinding);
    EXPECT_EQ(find<QPlainTextEdit>("notesPlainTextEdit")->toPlainText(), QStringLiteral("Crack at frame 12"));
    EXPECT_EQ(find<QLineEdit>("frameFromLineEdit")->text(), QStringLiteral("12"));
    EXPECT_EQ(typed->controller()->damageTypeLabel(), damage.label);
    EXPECT_EQ(typed->controller()->component(), std::optional(HcSubComponent::shellPlating));
  }
  QTest::mouseClick(find<QToolButton>("backButton"), Qt::LeftButton);
  ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Confirm));
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == QStringLiteral("/"); }));
  // The discarded form had a damage type and a component, so a save would have passed the
  // refusals. No row proves that none was attempted.
  EXPECT_EQ(findingCount(), 0);

  // Untouched, the back arrow leaves at once.
  ASSERT_TRUE(openScreen());
  QTest::mouseClick(find<QToolButton>("backButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == QStringLiteral("/"); }));
  // The route alone would not rule out a question left open on top, so that is checked as well.
  EXPECT_EQ(topDialog(nav()), nullptr);

  // Saved, the form closes at once; a value changed after the save asks.
  HcFindingScreen* screen = openScreen();
  const HcDamageType& type = typeAllowing(HcSubComponent::shellPlating, true);
  screen->controller()->chooseDamageType(type.id);
  screen->controller()->chooseComponent(HcSubComponent::shellPlating);
  QTest::keyClicks(find<QLineEdit>("frameFromLineEdit"), QStringLiteral("12"));
  QTest::mouseClick(find<QPushButton>("saveButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(screen->controller()->finding());
  EXPECT_TRUE(shell->close()) << "everything is saved";
  shell->show();

  const HcFinding stored = addFinding(area.id);
  ASSERT_TRUE(openScreen(stored));
  // Changes one value of a form that was opened from a stored finding. That difference is what
  // makes the close ask.
  find<QComboBox>("severityComboBox")->setCurrentIndex(3);
  EXPECT_FALSE(shell->close());
  ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Confirm));
  // The first close was turned down, so it is the answer "Discard" that has to finish closing the
  // window.
  ASSERT_TRUE(waitUntil([&] { return !shell->isVisible(); }));
  EXPECT_EQ(findingRow(stored.id).asText(QStringLiteral("severity")), stored.severity.codeText());
}

TEST_F(HcFindingScreenTest, ARightClickOnAPhotoAsksBeforeDeletingIt) {
  const HcFinding finding = addFinding(area.id);
  // The file and its row are both made by hand here, so the grid has one tile without going
  // through the camera.
  findings.insertPhotos(finding.id, {writePhoto(QStringLiteral("photos/%1/hcf_%2/a.jpg").arg(jobId).arg(finding.id))});
  openScreen(finding);
  auto* grid = find<PhotosGrid>("findingPhotosGrid");
  ASSERT_EQ(grid->tiles().size(), 1);
  longPress(grid->tiles()[0]);
  ASSERT_TRUE(expectConfirm({"Delete photo?", "This cannot be undone.", "Delete"}, ConfirmAnswer::Cancel));
  // Asking must not delete ahead of the answer: the row is still there after Cancel, and the same
  // tile can be asked about again.
  EXPECT_EQ(photoRows(), 1);
  longPress(grid->tiles()[0]);
  ASSERT_TRUE(expectConfirm({"Delete photo?", "This cannot be undone.", "Delete"}, ConfirmAnswer::Confirm));
  ASSERT_TRUE(waitUntil([&] { return grid->photos().isEmpty(); }));
  EXPECT_EQ(photoRows(), 0);
}

// The finding's photo buttons through the real camera pages on a computer
// without a camera: "Choose photos…" stores the picked files exactly as shots
// are stored (the finding's folder, its rows, the bytes as they came).
class HcFindingPhotoChoiceTest : public HcFindingScreenTest {
 protected:
  // Differs from openScreen in its photo storage: this one opens the real camera pages through the
  // navigator, not the test camera.
  HcFindingScreen* openWithCameraPages(const HcFinding& finding) {
    RouteTable table = pagesTable({QStringLiteral("/")});
    table.add(routes::kHoldConditionFinding, [this](const RouteContext&) {
      return new HcFindingScreen(new HcFindingController(database, pagesStorage, *crashLogger));
    });
    useRoutes(std::move(table));
    return ScreenFixture::open<HcFindingScreen>(routes::kHoldConditionFinding,
                                                QVariant::fromValue(HcFindingScreenArgs{jobId, area, finding}));
  }
  // A picture file outside the documents folder, as a phone or camera left it.
  QString picture(const QString& name, const char* format, QColor color) {
    // Lies in the scratch folder, apart from where photos are stored, so a copy can be told from
    // the original.
    const QString path = env.scratchDir() + QStringLiteral("/Pictures/") + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(path, format));
    return path;
  }
  static QByteArray bytesOf(const QString& path) {
    QFile file(path);
    // An unreadable file gives empty bytes instead of an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QPushButton* visibleChooseButton() {
    QPushButton* found = nullptr;
    waitUntil([&] {
      // The route may be missing for a moment or still be the finding screen. The cast gives null
      // in both cases, and the wait goes on until a camera page is on top.
      auto* page = nav().currentRoute() ? qobject_cast<CameraScreenBase*>(nav().currentRoute()->widget()) : nullptr;
      found = page ? page->findChild<QPushButton*>(QStringLiteral("choosePhotosButton")) : nullptr;
      return found && found->isVisible();
    });
    // After a timeout this is whatever the last look found, possibly null, so callers check it
    // before clicking.
    return found;
  }
  // Ordered by id, which is the order of insertion, so the result can be compared with the order
  // in which the files were picked.
  QStringList storedPaths(long long findingId) {
    QStringList paths;
    for (const DbRow& row : db().query(
             QStringLiteral("SELECT filepath FROM hc_finding_photos WHERE finding_id = ? ORDER BY id"), {findingId}))
      paths << row.asText(QStringLiteral("filepath")).value_or(QString());
    return paths;
  }

  // Opens the camera as a page in the navigator. The tests of this class use it in place of the
  // fixture's cameraStorage.
  PhotoStorageService pagesStorage{std::make_shared<NavigatorCameraLauncher>()};
};

TEST_F(HcFindingPhotoChoiceTest, PhotosChosenFromFilesAreStoredAndListedAsShotsAre) {
  env.platform().camera->cameras.clear();  // no camera on this computer
  const HcFinding finding = addFinding(area.id);
  openWithCameraPages(finding);
  const QString folder = QStringLiteral("photos/%1/hcf_%2/").arg(jobId).arg(finding.id);
  // The three names differ in extension and case on purpose. Whatever the name was, the stored
  // file is expected to end in ".jpg".
  const QString jpeg = picture(QStringLiteral("IMG_0001.JPG"), "JPG", QColor(200, 80, 40));
  const QString png = picture(QStringLiteral("scan.png"), "PNG", QColor(40, 90, 200));
  const QString second = picture(QStringLiteral("IMG_0002.jpeg"), "JPG", QColor(60, 160, 60));

  // "Add Photo": the camera page says there is no camera and offers the files.
  QTest::mouseClick(find<QPushButton>("addPhotoButton"), Qt::LeftButton);
  QPushButton* choose = visibleChooseButton();
  ASSERT_TRUE(choose);
  EXPECT_EQ(choose->text(), QStringLiteral("Choose photos…"));
  EXPECT_EQ(choose->parentWidget()->findChild<QLabel*>(QStringLiteral("errorLabel"))->text(),
            QStringLiteral("No camera available on this device"));
  // The answer is queued before the click, because the fake dialog hands it out as soon as the
  // button opens it.
  env.platform().fileDialogs->nextOpenFile.push_back(jpeg);
  QTest::mouseClick(choose, Qt::LeftButton);
  auto* grid = find<PhotosGrid>("findingPhotosGrid");
  ASSERT_TRUE(waitUntil([&] { return grid->photos().size() == 1; }));

  // "Multi-Shot": several files at once.
  clock->advance(std::chrono::seconds(1));
  QTest::mouseClick(find<QPushButton>("multiShotButton"), Qt::LeftButton);
  // Looked up again, since the earlier button belonged to the camera page that has closed.
  choose = visibleChooseButton();
  ASSERT_TRUE(choose);
  // One queued entry is the answer to one dialog, here with two files in it.
  env.platform().fileDialogs->nextOpenFiles.push_back({png, second});
  QTest::mouseClick(choose, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return grid->photos().size() == 3; }));
  EXPECT_EQ(currentRouteName(), routes::kHoldConditionFinding);

  // Rows and files in the finding's folder, in pick order, each file the
  // picked bytes under a generated ".jpg" name, as a shot is stored.
  const QStringList stored = storedPaths(finding.id);
  // A hard stop, because the loop below indexes three entries.
  ASSERT_EQ(stored.size(), 3);
  const QStringList sources{jpeg, png, second};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(stored[i].startsWith(folder + QStringLiteral("photo_"))) << stored[i].toStdString();
    EXPECT_TRUE(stored[i].endsWith(QStringLiteral(".jpg")));
    // The bytes match for the PNG as well, so a picked file is copied and not converted, even
    // though its stored name ends in ".jpg".
    EXPECT_EQ(bytesOf(env.path(stored[i])), bytesOf(sources[i])) << i;
    EXPECT_TRUE(QFileInfo::exists(sources[i])) << "the picked file stays where it was";
  }
  EXPECT_EQ(grid->photos().size(), 3);
  // No temporary capture file may remain once the photos are stored.
  EXPECT_EQ(QDir(AppPaths::tempRoot()).entryList({QStringLiteral("capture_*")}, QDir::Files), QStringList());

  const QList<FakeFileDialogs::Call>& calls = env.platform().fileDialogs->calls;
  // "Add Photo" asks for a single file and "Multi-Shot" for several, so the two dialogs are of
  // different kinds.
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[0].kind, QStringLiteral("openFile"));
  EXPECT_EQ(calls[1].kind, QStringLiteral("openFiles"));
  EXPECT_EQ(calls[1].title, QStringLiteral("Choose photos"));
  EXPECT_EQ(calls[1].folder, FileDialogFolder::Pictures);
  ASSERT_EQ(calls[1].filters.size(), 1);
  EXPECT_EQ(calls[1].filters[0].extensions, QStringList({"jpg", "jpeg", "png", "heic", "heif", "webp", "bmp"}));
}

// The damage type and component pickers and the camera page give the focus
// back to what opened them when they close (not to the back button, nor to
// nothing), so Enter opens the same one again.
TEST_F(HcFindingPhotoChoiceTest, PickersAndTheCameraPageGiveTheFocusBackToWhatOpenedThem) {
  env.platform().camera->cameras.clear();
  const HcFinding finding = addFinding(area.id);
  openWithCameraPages(finding);
  // The application has a focus widget only while one of its windows is active, and the checks
  // below depend on it.
  activeWindowOf(shell.get());
  processEvents();
  const struct {
    const char* opener;
    Qt::Key close;
  } cases[] = {
      {"damageTypePickerField", Qt::Key_Escape},
      {"componentPickerField", Qt::Key_Escape},
      {"addPhotoButton", Qt::Key_Escape},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opener);
    QWidget* opener = find<QWidget>(c.opener);
    ASSERT_TRUE(opener);
    opener->setFocus(Qt::TabFocusReason);
    // The second round opens with Enter alone, without setting the focus again. It works only if
    // the first close gave the focus back.
    for (int round = 0; round < 2; ++round) {
      // Sent to the window and not to the opener, so that the real focus decides who receives it.
      pressOnWindow(shell.get(), Qt::Key_Return);
      // Sheets are routes too, so the current route's name changes for the pickers just as it does
      // for the camera page.
      ASSERT_TRUE(waitUntil([&] { return currentRouteName() != routes::kHoldConditionFinding; }));
      processEvents();
      // A picker sheet is a window of its own and takes the key when active. The camera page lies
      // inside the shell, which then receives it.
      pressOnWindow(QApplication::activeWindow() ? QApplication::activeWindow() : shell.get(), c.close);
      ASSERT_TRUE(waitUntil([&] { return currentRouteName() == routes::kHoldConditionFinding; }));
      processEvents();
      // The window is active again once a sheet over it closed (the window
      // system's part, which the offscreen platform leaves out).
      activeWindowOf(shell.get());
      ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == find<QWidget>(c.opener); }))
          << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    }
  }
  // Opening and leaving the camera page twice must not have stored a photo.
  EXPECT_TRUE(storedPaths(finding.id).isEmpty());
}

TEST_F(HcFindingPhotoChoiceTest, ACancelledChoiceKeepsTheCameraPageAndBackAddsNothing) {
  env.platform().camera->cameras.clear();
  const HcFinding finding = addFinding(area.id);
  openWithCameraPages(finding);
  QTest::mouseClick(find<QPushButton>("addPhotoButton"), Qt::LeftButton);
  QPushButton* choose = visibleChooseButton();
  ASSERT_TRUE(choose);
  QTest::mouseClick(choose, Qt::LeftButton);  // the dialog answers "cancelled"
  processEvents();
  // The page stays usable after the cancelled dialog: the button can be pressed again without
  // going back first.
  EXPECT_TRUE(choose->isVisible());
  EXPECT_TRUE(choose->isEnabled());
  auto* cameraPage = qobject_cast<CameraScreenBase*>(nav().currentRoute()->widget());
  ASSERT_TRUE(cameraPage);
  // Searched for inside the camera page, because the finding screen has a back button with the
  // same object name.
  QTest::mouseClick(cameraPage->findChild<QToolButton*>(QStringLiteral("backButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == routes::kHoldConditionFinding; }));
  EXPECT_EQ(photoRows(), 0);
}

TEST_F(HcFindingScreenTest, WithoutArgumentsOnlyTheProgressShows) {
  RouteTable table = pagesTable({QStringLiteral("/")});
  table.add(routes::kHoldConditionFinding, [this](const RouteContext&) {
    return new HcFindingScreen(new HcFindingController(database, cameraStorage, *crashLogger));
  });
  useRoutes(std::move(table));
  // Passes a bare area, which the controller does not accept as its argument, so the screen opens
  // without a form to show.
  auto* screen = ScreenFixture::open<HcFindingScreen>(routes::kHoldConditionFinding, QVariant::fromValue(area));
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->controller()->hasArguments());
  // The button exists but is hidden, so there is nothing to press while the controller has no area
  // to save to.
  EXPECT_FALSE(find<QPushButton>("saveButton")->isVisible());
}

}  // namespace
}  // namespace tw::test
