// The coil list: its entries read from a real database in number order, the
// search, reordering, deleting, the offline switch, the batch guards and
// where adding and opening a coil lead; then the screen's wiring offscreen
// and the import source sheet.

#include "coil_test_support.h"
#include "features/auth/auth_routes.h"
#include "input_support.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/screens/coil_list_controller.h"
#include "modules/steel_coil/v2/screens/coil_list_screen.h"
#include "modules/steel_coil/v2/screens/import_source_sheet.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "screen_fixture.h"
#include "shared/widgets/drag_reorder.h"
#include "shell/gestures.h"
#include "shell/kit_dialog.h"
#include "shell/screen_frame.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace tw::test {
namespace {

using coil::CaptureChip;
using coil::CaptureStatus;
using coil::CoilListController;
using coil::CoilListEntry;

class CoilListTest : public CoilDatabaseTest, protected ScreenFixture {
 protected:
  void TearDown() override {
    shell.reset();
    processEvents();
  }

  coil::Job makeJob(coil::JobMode mode = coil::JobMode::barcode) {
    coil::JobFields fields;
    fields.name = QStringLiteral("Pier 4");
    fields.date = QDate(2024, 5, 1);
    return jobs.createJob(fields, mode, VesselDetails(0));
  }
  // A coil with that barcode, status and number of photos.
  coil::Coil addCoil(long long jobId, std::optional<QString> barcode, CaptureStatus status = CaptureStatus::manual,
                     int photos = 0) {
    coil::Coil made = coils.createCoil(jobId, barcode);
    coils.updateCaptureStatus(made.id, status);
    for (int i = 0; i < photos; ++i)
      coils.addPhoto(made.id, QStringLiteral("photos/%1/coils/%2/p%3.jpg").arg(jobId).arg(made.id).arg(i),
                     coil::CoilPhotoType::label);
    return *coils.getCoilById(made.id);
  }
  std::unique_ptr<CoilListController> controllerFor(const coil::Job& job) {
    auto controller = std::make_unique<CoilListController>(*database, storage, [this] { return signedIn; });
    EXPECT_TRUE(controller->takeArgument(QVariant::fromValue(job)));
    awaitTask(controller->load());
    return controller;
  }
  static QStringList headlines(const QList<CoilListEntry>& entries) {
    QStringList lines;
    for (const CoilListEntry& entry : entries) lines << CoilListController::headline(entry.coil);
    return lines;
  }

  void useListRoutes() {
    RouteTable table = pagesTable({QStringLiteral("/"), QString(routes::kLogin), QString(routes::kCoilEntryBarcode),
                                   QString(routes::kCoilEntryData)});
    table.add(routes::kCoilList, [this](const RouteContext&) {
      return new coil::CoilListScreen(new CoilListController(*database, storage, [this] { return signedIn; }));
    });
    useRoutes(std::move(table));
  }
  QList<QWidget*> rows() const {
    auto* list = find<QWidget>("coilRowsWidget");
    QList<QWidget*> shown;
    for (QWidget* row : list->findChildren<QWidget*>(QStringLiteral("coilRowWidget"), Qt::FindDirectChildrenOnly))
      if (!row->isHidden()) shown << row;
    return shown;
  }

  coil::CoilRepository coils{*database, storage};
  bool signedIn = true;
};

TEST_F(CoilListTest, AJobWithoutCoilsHasNothingToListOrProcess) {
  auto list = controllerFor(makeJob());
  EXPECT_FALSE(list->isLoading());
  EXPECT_EQ(list->title(), QStringLiteral("Pier 4 · Coils (0)"));
  EXPECT_TRUE(list->entries().isEmpty());
  EXPECT_EQ(list->labelBatchRefusal(), QStringLiteral("No coils to scan"));
  EXPECT_EQ(list->barcodeBatchRefusal(), QStringLiteral("No coils to process"));
}

TEST_F(CoilListTest, AnArgumentThatIsNoJobEndsLoadingWithoutJob) {
  CoilListController list(*database, storage, [] { return true; });
  EXPECT_TRUE(list.isLoading());
  EXPECT_FALSE(list.takeArgument(QVariant(7)));
  EXPECT_FALSE(list.isLoading());
  EXPECT_FALSE(list.job().has_value());
  awaitTask(list.load());
  EXPECT_FALSE(list.addCoilTarget().has_value());
}

TEST_F(CoilListTest, EntriesComeInNumberOrderAndTheSearchMatchesEveryToken) {
  const coil::Job job = makeJob();
  for (int i = 1; i <= 21; ++i)
    addCoil(job.id, i == 12 ? std::optional<QString>(QStringLiteral("xAB9")) : QStringLiteral("C%1").arg(i * 3));
  auto list = controllerFor(job);
  ASSERT_EQ(list->entries().size(), 21);
  EXPECT_EQ(list->entries().front().coil.sequenceNum, 1);
  EXPECT_EQ(list->entries().back().coil.sequenceNum, 21);

  struct Case {
    QString search;
    QStringList numbers;
  };
  const Case cases[] = {
      // A 1 in the number (1, 10..19, 21) or in the barcode (C12, C15, C18, C21, C51).
      {QStringLiteral(" 1 "),
       {"1", "4", "5", "6", "7", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "21"}},
      {QStringLiteral("ab 12"), {"12"}},
      {QStringLiteral("AB   12"), {"12"}},
      {QStringLiteral("ab 13"), {}},
      {QStringLiteral("   "), {}},
  };
  for (const Case& c : cases) {
    QStringList numbers;
    for (const CoilListEntry& entry : CoilListController::filter(list->entries(), c.search))
      numbers << QString::number(entry.coil.sequenceNum);
    if (c.search.trimmed().isEmpty())
      EXPECT_EQ(numbers.size(), 21) << c.search.toStdString();
    else
      EXPECT_EQ(numbers, c.numbers) << c.search.toStdString();
  }
  list->setSearchText(QStringLiteral("nothing"));
  EXPECT_TRUE(list->filteredEntries().isEmpty());
  EXPECT_EQ(list->title(), QStringLiteral("Pier 4 · Coils (21)"));
}

TEST_F(CoilListTest, DraggingTheFirstOfThreeToTheEndRenumbersThem) {
  const coil::Job job = makeJob();
  const long long a = addCoil(job.id, QStringLiteral("A")).id;
  const long long b = addCoil(job.id, QStringLiteral("B")).id;
  const long long c = addCoil(job.id, QStringLiteral("C")).id;
  auto list = controllerFor(job);
  awaitTask(list->moveCoil(0, 2));
  EXPECT_EQ(headlines(list->entries()),
            (QStringList{QStringLiteral("Coil 1 · B"), QStringLiteral("Coil 2 · C"), QStringLiteral("Coil 3 · A")}));
  EXPECT_EQ(coils.getCoilById(b)->sequenceNum, 1);
  EXPECT_EQ(coils.getCoilById(c)->sequenceNum, 2);
  EXPECT_EQ(coils.getCoilById(a)->sequenceNum, 3);

  // While searching, or dropped where it was, nothing moves.
  awaitTask(list->moveCoil(1, 1));
  list->setSearchText(QStringLiteral("b"));
  awaitTask(list->moveCoil(0, 2));
  list->setSearchText(QString());
  EXPECT_EQ(headlines(list->entries()).front(), QStringLiteral("Coil 1 · B"));
}

TEST_F(CoilListTest, DropIndexCountsRowsWithoutTheDraggedOne) {
  const QList<int> centres{10, 30, 50};
  EXPECT_EQ(DragReorder::dropIndex(centres, 0, 60), 2);
  EXPECT_EQ(DragReorder::dropIndex(centres, 0, 35), 1);
  EXPECT_EQ(DragReorder::dropIndex(centres, 2, 0), 0);
  EXPECT_EQ(DragReorder::dropIndex(centres, 1, 31), 1);
}

TEST_F(CoilListTest, RowTextsUseSingularAndPluralAndTheChipFollowsTheMode) {
  coil::Coil one;
  one.sequenceNum = 4;
  one.issues = {{QStringLiteral("RUST_LIGHT"), std::nullopt}};
  EXPECT_EQ(CoilListController::detailLine({one, 1}), QStringLiteral("1 photo · 1 damage"));
  EXPECT_EQ(CoilListController::headline(one), QStringLiteral("Coil 4 · —"));
  // A GS1 barcode's group separators read as "<GS>" instead of empty boxes;
  // the coil keeps them.
  coil::Coil gs1 = one;
  gs1.barcode = QStringLiteral("0109501101530008") + QChar(0x1D) + QStringLiteral("10ABC123");
  EXPECT_EQ(CoilListController::headline(gs1), QStringLiteral("Coil 4 · 0109501101530008<GS>10ABC123"));
  EXPECT_TRUE(gs1.barcode->contains(QChar(0x1D)));
  coil::Coil other = one;
  other.productType = coil::ProductType::other;
  other.productTypeOther = QStringLiteral("CRGO");
  other.issues.clear();
  EXPECT_EQ(CoilListController::detailLine({other, 0}), QStringLiteral("CRGO · 0 photos · 0 damages"));
  other.productTypeOther.reset();
  EXPECT_EQ(CoilListController::detailLine({other, 2}), QStringLiteral("Other · 2 photos · 0 damages"));
  other.productType = coil::ProductType::hr;
  EXPECT_EQ(CoilListController::detailLine({other, 2}), QStringLiteral("HR · 2 photos · 0 damages"));

  auto barcodeList = controllerFor(makeJob(coil::JobMode::barcode));
  auto dataList = controllerFor(makeJob(coil::JobMode::data));
  struct Case {
    CaptureStatus status;
    CaptureChip barcodeChip, dataChip;
  };
  const Case cases[] = {
      {CaptureStatus::failed, CaptureChip::none, CaptureChip::ocrFailed},
      {CaptureStatus::pending, CaptureChip::notExtracted, CaptureChip::notExtracted},
      {CaptureStatus::duplicate, CaptureChip::duplicateBarcode, CaptureChip::duplicateBarcode},
      {CaptureStatus::manual, CaptureChip::none, CaptureChip::none},
      {CaptureStatus::success, CaptureChip::none, CaptureChip::none},
      {CaptureStatus::partial, CaptureChip::none, CaptureChip::none},
  };
  for (const Case& c : cases) {
    coil::Coil coil;
    coil.captureStatus = c.status;
    EXPECT_EQ(barcodeList->chipFor(coil), c.barcodeChip) << coil.captureStatus.code();
    EXPECT_EQ(dataList->chipFor(coil), c.dataChip) << coil.captureStatus.code();
  }
}

TEST_F(CoilListTest, BatchRunsTakeOnlyTheCoilsThatWait) {
  const coil::Job job = makeJob(coil::JobMode::data);
  const long long pending = addCoil(job.id, std::nullopt, CaptureStatus::pending).id;
  const long long failed = addCoil(job.id, QStringLiteral("F1"), CaptureStatus::failed).id;
  addCoil(job.id, QStringLiteral("P1"), CaptureStatus::pending);
  addCoil(job.id, std::nullopt, CaptureStatus::success);
  auto list = controllerFor(job);
  EXPECT_EQ(list->coilsAwaitingLabels(), (QList<long long>{pending, failed, pending + 2}));
  EXPECT_EQ(list->coilsNeedingBarcode(), QList<long long>{pending});
  EXPECT_EQ(list->labelBatchRefusal(), std::nullopt);
  EXPECT_EQ(list->barcodeBatchRefusal(), std::nullopt);
}

TEST_F(CoilListTest, DeletingCoilTwoKeepsTheOthersNumbers) {
  const coil::Job job = makeJob();
  addCoil(job.id, QStringLiteral("A"));
  const coil::Coil second = addCoil(job.id, QStringLiteral("B"), CaptureStatus::manual, 2);
  addCoil(job.id, QStringLiteral("C"));
  auto list = controllerFor(job);
  EXPECT_EQ(awaitTask(list->deleteCoil(second)), QStringLiteral("Coil 2 deleted"));
  EXPECT_EQ(headlines(list->entries()), (QStringList{QStringLiteral("Coil 1 · A"), QStringLiteral("Coil 3 · C")}));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM coil_photos")), 0);
}

TEST_F(CoilListTest, AddingNeedsASignInAndOpensTheEntryRouteOfTheMode) {
  const coil::Job barcodeJob = makeJob(coil::JobMode::barcode);
  auto list = controllerFor(barcodeJob);
  signedIn = false;
  EXPECT_EQ(list->addCoilTarget()->route, QString(routes::kLogin));
  signedIn = true;
  const auto add = list->addCoilTarget();
  EXPECT_EQ(add->route, QString(routes::kCoilEntryBarcode));
  const QVariantMap argument = add->argument.toMap();
  EXPECT_EQ(argument.value(QStringLiteral("job")).value<coil::Job>(), barcodeJob);
  EXPECT_TRUE(argument.contains(QStringLiteral("coilId")));
  EXPECT_FALSE(argument.value(QStringLiteral("coilId")).isValid());

  signedIn = false;  // opening needs no sign-in
  auto dataList = controllerFor(makeJob(coil::JobMode::data));
  const auto open = dataList->openCoilTarget(9);
  EXPECT_EQ(open->route, QString(routes::kCoilEntryData));
  EXPECT_EQ(open->argument.toMap().value(QStringLiteral("coilId")).toLongLong(), 9);
}

TEST_F(CoilListTest, TheOfflineSwitchTurnsBothWays) {
  const coil::Job job = makeJob(coil::JobMode::data);
  auto list = controllerFor(job);
  EXPECT_EQ(awaitTask(list->toggleOffline()), QStringLiteral("Offline mode enabled"));
  EXPECT_TRUE(list->job()->offlineMode);
  EXPECT_TRUE(jobs.getJobById(job.id)->offlineMode);
  EXPECT_EQ(awaitTask(list->toggleOffline()), QStringLiteral("Online mode enabled"));
  EXPECT_FALSE(jobs.getJobById(job.id)->offlineMode);
}

TEST_F(CoilListTest, TheScreenSearchesAndHidesHandlesWhileSearching) {
  const coil::Job job = makeJob(coil::JobMode::data);
  addCoil(job.id, QStringLiteral("AB1"), CaptureStatus::pending);
  addCoil(job.id, QStringLiteral("XY2"), CaptureStatus::failed);
  useListRoutes();
  auto* screen = open<coil::CoilListScreen>(QString(routes::kCoilList), QVariant::fromValue(job));
  ASSERT_TRUE(screen);
  processEvents();
  auto* frame = screen->findChild<ScreenFrame*>();
  EXPECT_EQ(frame->title(), QStringLiteral("Pier 4 · Coils (2)"));
  ASSERT_EQ(rows().size(), 2);
  EXPECT_EQ(find<QWidget>("coilRowsWidget")->findChildren<QWidget*>(QStringLiteral("dragHandleWidget")).size(), 2);
  auto* clear = screen->findChild<QAction*>(QStringLiteral("clearSearchAction"));
  EXPECT_FALSE(clear->isVisible());

  QTest::keyClicks(find<QLineEdit>("searchLineEdit"), QStringLiteral("xy"));
  processEvents();
  ASSERT_EQ(rows().size(), 1);
  EXPECT_EQ(rows().front()->findChild<QLabel*>(QStringLiteral("headlineLabel"))->text(),
            QStringLiteral("Coil 2 · XY2"));
  EXPECT_EQ(rows().front()->findChild<QLabel*>(QStringLiteral("captureChipLabel"))->text(),
            QStringLiteral("OCR failed"));
  EXPECT_TRUE(rows().front()->findChildren<QWidget*>(QStringLiteral("dragHandleWidget")).isEmpty());
  EXPECT_TRUE(clear->isVisible());

  QTest::keyClicks(find<QLineEdit>("searchLineEdit"), QStringLiteral("zz"));
  processEvents();
  EXPECT_EQ(find<QStackedWidget>("coilListStackedWidget")->currentWidget(), find<QLabel>("noMatchLabel"));
  EXPECT_EQ(frame->title(), QStringLiteral("Pier 4 · Coils (2)"));
  clear->trigger();
  processEvents();
  EXPECT_EQ(rows().size(), 2);
  EXPECT_EQ(find<QWidget>("coilRowsWidget")->findChildren<QWidget*>(QStringLiteral("dragHandleWidget")).size(), 2);
}

TEST_F(CoilListTest, TheBottomBarFollowsTheMode) {
  const coil::Job dataJob = makeJob(coil::JobMode::data);
  useListRoutes();
  open<coil::CoilListScreen>(QString(routes::kCoilList), QVariant::fromValue(dataJob));
  processEvents();
  EXPECT_EQ(find<QStackedWidget>("coilListStackedWidget")->currentWidget(), find<QLabel>("emptyLabel"));
  EXPECT_EQ(find<QLabel>("emptyLabel")->text(), QStringLiteral("No coils yet.\nTap “Add Coil” below to start."));
  EXPECT_TRUE(find<QPushButton>("offlineButton")->isVisible());
  EXPECT_EQ(find<QPushButton>("offlineButton")->text(), QStringLiteral("Online"));
  EXPECT_FALSE(find<QPushButton>("processLabelsButton")->isEnabled());
  EXPECT_EQ(find<QPushButton>("processLabelsButton")->toolTip(), QStringLiteral("No coils to process"));
  EXPECT_FALSE(find<QPushButton>("processBarcodesButton")->isVisible());
  QTest::mouseClick(find<QPushButton>("offlineButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(find<QPushButton>("offlineButton")->text(), QStringLiteral("Offline"));
  EXPECT_EQ(noticeText(), QStringLiteral("Offline mode enabled"));

  const coil::Job barcodeJob = makeJob(coil::JobMode::barcode);
  addCoil(barcodeJob.id, QStringLiteral("B1"), CaptureStatus::pending);
  open<coil::CoilListScreen>(QString(routes::kCoilList), QVariant::fromValue(barcodeJob));
  processEvents();
  EXPECT_FALSE(find<QPushButton>("offlineButton")->isVisible());
  EXPECT_TRUE(find<QPushButton>("processBarcodesButton")->isVisible());
  EXPECT_FALSE(find<QPushButton>("processBarcodesButton")->isEnabled());
  EXPECT_EQ(find<QPushButton>("processBarcodesButton")->toolTip(),
            QStringLiteral("All coils have barcodes — nothing to process"));
}

TEST_F(CoilListTest, TheContextEntryDeletesAfterAskingAndAddCoilSignedOutOpensLogin) {
  const coil::Job job = makeJob();
  addCoil(job.id, QStringLiteral("A"));
  addCoil(job.id, QStringLiteral("B"));
  useListRoutes();
  open<coil::CoilListScreen>(QString(routes::kCoilList), QVariant::fromValue(job));
  processEvents();
  ASSERT_EQ(rows().size(), 2);
  SwipeToAct* swipe = rows().at(1)->findChild<SwipeToAct*>();
  ASSERT_TRUE(swipe);
  swipe->trigger();
  processEvents();
  ASSERT_TRUE(expectConfirm({QStringLiteral("Delete Coil 2?"),
                             QStringLiteral("This removes the barcode and all photos."), QStringLiteral("Delete")},
                            ConfirmAnswer::Cancel));
  EXPECT_EQ(rows().size(), 2);
  rows().at(1)->findChild<SwipeToAct*>()->trigger();
  processEvents();
  ASSERT_TRUE(expectConfirm({QStringLiteral("Delete Coil 2?"),
                             QStringLiteral("This removes the barcode and all photos."), QStringLiteral("Delete")},
                            ConfirmAnswer::Confirm));
  processEvents();
  EXPECT_EQ(rows().size(), 1);
  EXPECT_EQ(noticeText(), QStringLiteral("Coil 2 deleted"));

  signedIn = false;
  QTest::mouseClick(find<QPushButton>("addCoilButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(nav().routeNames().last(), QString(routes::kLogin));
  nav().pop();
  processEvents();
  signedIn = true;
  QTest::mouseClick(rows().front(), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(nav().routeNames().last(), QString(routes::kCoilEntryBarcode));
}

// Back on the list from a coil's entry screen (its edit saved): the coil's row
// has the focus, not "Add Coil", and Enter opens the same coil again.
TEST_F(CoilListTest, BackFromACoilItsRowHasTheFocusAndEnterOpensItAgain) {
  const coil::Job job = makeJob();
  addCoil(job.id, QStringLiteral("A"));
  const coil::Coil edited = addCoil(job.id, QStringLiteral("B"));
  addCoil(job.id, QStringLiteral("C"));
  useListRoutes();
  open<coil::CoilListScreen>(QString(routes::kCoilList), QVariant::fromValue(job));
  processEvents();
  activeWindowOf(shell.get());
  const auto rowOf = [this](long long coilId) -> QWidget* {
    for (QWidget* row : rows())
      if (row->property("key").toString() == QStringLiteral("coil-%1").arg(coilId)) return row;
    return nullptr;
  };
  QWidget* before = rowOf(edited.id);
  ASSERT_TRUE(before);
  before->setFocus(Qt::TabFocusReason);
  pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return nav().routeNames().last() == QString(routes::kCoilEntryBarcode); }));
  EXPECT_EQ(nav().currentRoute()->arguments().toMap().value(QStringLiteral("coilId")).toLongLong(), edited.id);
  coil::CoilFields fields;
  fields.barcode = QStringLiteral("B2");
  coils.updateCoilFields(edited.id, fields);
  pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return nav().routeNames().last() == QString(routes::kCoilList); }));
  processEvents();
  ASSERT_TRUE(waitUntil([&] { return rowOf(edited.id) && QApplication::focusWidget() == rowOf(edited.id); }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
  EXPECT_NE(rowOf(edited.id), before) << "the list was drawn anew";
  pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return nav().routeNames().last() == QString(routes::kCoilEntryBarcode); }));
  EXPECT_EQ(nav().currentRoute()->arguments().toMap().value(QStringLiteral("coilId")).toLongLong(), edited.id);
}

TEST_F(CoilListTest, DraggingAHandleBelowTheLastRowMovesTheCoilThere) {
  const coil::Job job = makeJob();
  for (const char* barcode : {"A", "B", "C"}) addCoil(job.id, QString::fromLatin1(barcode));
  useListRoutes();
  open<coil::CoilListScreen>(QString(routes::kCoilList), QVariant::fromValue(job));
  processEvents();
  ASSERT_EQ(rows().size(), 3);
  QWidget* handle = rows().front()->findChild<QWidget*>(QStringLiteral("dragHandleWidget"));
  QWidget* list = find<QWidget>("coilRowsWidget");
  const QPoint below = handle->mapFrom(list, QPoint(10, rows().back()->geometry().bottom() - 2));
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
  QMouseEvent move(QEvent::MouseMove, below, handle->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(handle, &move);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, below);
  processEvents();
  QStringList shown;
  for (QWidget* row : rows()) shown << row->findChild<QLabel*>(QStringLiteral("headlineLabel"))->text();
  EXPECT_EQ(shown,
            (QStringList{QStringLiteral("Coil 1 · B"), QStringLiteral("Coil 2 · C"), QStringLiteral("Coil 3 · A")}));
}

TEST_F(CoilListTest, TheImportSourceSheetAnswersItsChoiceOrNothing) {
  useRoutes(pagesTable({QStringLiteral("/")}));
  QWidget* context = nav().currentRoute()->widget();
  auto cancelled = collectValue(coil::showImportSourceSheet(context));
  processEvents();
  auto* sheet = topDialog<KitDialog>(nav());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("headingLabel"))->text(), QStringLiteral("Import labels"));
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(cancelled->done);
  EXPECT_EQ(cancelled->value, std::nullopt);

  auto files = collectValue(coil::showImportSourceSheet(context));
  processEvents();
  QTest::mouseClick(topDialog<KitDialog>(nav())->findChild<QPushButton*>(QStringLiteral("pickFromFilesButton")),
                    Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(files->done);
  EXPECT_EQ(files->value, coil::ImportSource::files);

  auto dismissed = collectValue(coil::showImportSourceSheet(context));
  processEvents();
  QTest::keyClick(topDialog<KitDialog>(nav()), Qt::Key_Escape);
  processEvents();
  ASSERT_TRUE(dismissed->done);
  EXPECT_EQ(dismissed->value, std::nullopt);
}

}  // namespace
}  // namespace tw::test
