// The draft survey entry widgets driven offscreen: the entry log sheet (rows,
// titles, subtitles, restorable rows and the restore confirmation), the
// undo suffix of a number field, and the results card.

#include "core/async/tasks.h"
#include "ds_results_example.h"
#include "input_support.h"
#include "modules/draft_survey/presentation/ds_entry_log_rows.h"
#include "modules/draft_survey/widgets/ds_entry_log_sheet.h"
#include "modules/draft_survey/widgets/ds_results_panel.h"
#include "modules/draft_survey/widgets/ds_undo_suffix.h"
#include "qt_printers.h"
#include "screen_fixture.h"
#include "shell/confirm_dialog.h"

#include "visibility_checks.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <ctime>

using namespace tw;
using namespace std::chrono;

namespace {

// Local time three hours ahead of UTC for the duration of a test.
class LocalZone {
 public:
  explicit LocalZone(const char* tz) : before_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", tz);
    tzset();
  }
  ~LocalZone() {
    if (had_) {
      qputenv("TZ", before_);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }

 private:
  QByteArray before_;
  bool had_;
};

// 2025-03-05 08:04 UTC.
const TimePoint kChanged = sys_days{year{2025} / March / 5} + hours{8} + minutes{4};

DsEntryLogEntry entry(const char* key, std::optional<QString> oldValue, std::optional<QString> newValue,
                      std::optional<QString> device = std::nullopt, TimePoint at = kChanged) {
  return {QString::fromUtf8(key), std::move(oldValue), std::move(newValue), at, std::move(device)};
}

TEST(DsEntryLogRowsTest, TitlesSubtitlesAndWhatCanBeRestored) {
  LocalZone zone("XST-3");
  struct Case {
    DsEntryLogEntry entry;
    bool canRestore;
    const char* title;
    const char* subtitle;
    bool restorable;
  };
  const Case cases[] = {
      {entry("Draft fwd P", std::nullopt, QStringLiteral("12.5")), true, "Draft fwd P", "—  →  12.5  ·  11:04 5 Mar",
       true},
      {entry("Draft fwd P", QStringLiteral("12.5"), std::nullopt, QStringLiteral("Bridge PC ")), false, "Draft fwd P",
       "12.5  →  —  ·  11:04 5 Mar  ·  Bridge PC", false},
      {entry("survey_copied", QStringLiteral("Initial"), QStringLiteral("Interim 2"), QStringLiteral("  Laptop")), true,
       "Interim 2 copied from Initial", "11:04 5 Mar  ·  Laptop", false},
      {entry("survey_copied", std::nullopt, std::nullopt, QStringLiteral("   ")), true, "— copied from —",
       "11:04 5 Mar", false},
      {entry("deductibles_copied", QStringLiteral("Initial"), QStringLiteral("Final")), true, "Deductibles copied",
       "Initial  →  Final  ·  11:04 5 Mar", true},
      {entry("deductibles_copied", QStringLiteral("Initial"), QStringLiteral("Final")), false, "Deductibles copied",
       "Initial  →  Final  ·  11:04 5 Mar", false},
      // Past midnight UTC the local day is already the next one, in December.
      {entry("TPC", QStringLiteral("50.0"), QStringLiteral("50.5"), std::nullopt,
             sys_days{year{2024} / December / 31} + hours{22} + minutes{5}),
       true, "TPC", "50.0  →  50.5  ·  01:05 1 Jan", true},
  };
  for (const Case& c : cases) {
    const DsEntryLogRow row = dsEntryLogRow(c.entry, c.canRestore);
    EXPECT_EQ(row.title, QString::fromUtf8(c.title));
    EXPECT_EQ(row.subtitle, QString::fromUtf8(c.subtitle));
    EXPECT_EQ(row.restorable, c.restorable) << c.title;
  }
  EXPECT_EQ(dsRestoreQuestion(entry("Draft fwd P", std::nullopt, QStringLiteral("1"))),
            QStringLiteral("Restore Draft fwd P to —?"));
  EXPECT_EQ(dsRestoreQuestion(entry("deductibles_copied", QStringLiteral("%1"), QStringLiteral("1"))),
            QStringLiteral("Restore Deductibles copied to %1?"));
}

TEST(DsEntryLogRowsTest, MonthNamesAreEnglishWhateverTheLocale) {
  LocalZone zone("UTC0");
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  EXPECT_EQ(dsEntryLogTime(sys_days{year{2025} / February / 9} + hours{7}), QStringLiteral("07:00 9 Feb"));
  QLocale::setDefault(before);
}

class DsEntryLogSheetTest : public test::TidewickTest, protected test::ScreenFixture {
 protected:
  void SetUp() override {
    useRoutes(test::pagesTable({QStringLiteral("/")}));
    page = nav().currentRoute()->widget();
  }

  // Opens the sheet; the handler notes each entry and whether the sheet was
  // still open when it ran.
  void openSheet(std::vector<DsEntryLogEntry> entries, DsRestoreTest canRestore) {
    auto state = std::make_shared<bool>(false);
    closed = state;
    DsRestoreHandler handler = [this](DsEntryLogEntry e) -> QCoro::Task<> {
      restored.push_back(e.fieldKey);
      sheetOpenDuringRestore = test::topDialog<BottomSheet>(nav()) != nullptr;
      co_return;
    };
    [](QCoro::Task<> t, std::shared_ptr<bool> done) -> QCoro::Task<> {
      co_await std::move(t);
      *done = true;
    }(showDsEntryLogSheet(page, std::move(canRestore), std::move(entries), std::move(handler)), state);
    test::processEvents();
    sheet = test::topDialog<BottomSheet>(nav());
    ASSERT_TRUE(sheet);
  }

  QList<QFrame*> rows() const { return sheet->findChildren<QFrame*>(QStringLiteral("entryRowFrame")); }

  QWidget* page = nullptr;
  BottomSheet* sheet = nullptr;
  std::shared_ptr<bool> closed;
  QStringList restored;
  bool sheetOpenDuringRestore = true;
};

TEST_F(DsEntryLogSheetTest, AnEmptyLogSaysSoAndClosesWithItsButton) {
  openSheet({}, [](const QString&) { return true; });
  EXPECT_EQ(sheet->objectName(), QStringLiteral("entryLogSheet"));
  EXPECT_EQ(test::findIn<QLabel>(sheet, "titleLabel")->text(), QStringLiteral("Entry Log"));
  auto* empty = test::findIn<QLabel>(sheet, "emptyLabel");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->text(), QStringLiteral("No changes recorded for this survey yet."));
  EXPECT_TRUE(rows().isEmpty());
  // The sheet opens at 0.6 of the window's height, at most 640 wide.
  EXPECT_NEAR(sheet->height(), shell->window()->height() * 0.6, 1);
  EXPECT_LE(sheet->width(), 640);

  QTest::mouseClick(test::findIn<QToolButton>(sheet, "closeButton"), Qt::LeftButton);
  EXPECT_TRUE(test::waitUntil([&] { return *closed; }));
  EXPECT_EQ(test::topDialog<BottomSheet>(nav()), nullptr);
  EXPECT_TRUE(restored.isEmpty());
}

TEST_F(DsEntryLogSheetTest, RowsInTheGivenOrderWithIconsOnlyWhereRestorable) {
  openSheet({entry("survey_copied", QStringLiteral("Initial"), QStringLiteral("Interim 2")),
             entry("Draft fwd P", QStringLiteral("7.5"), QStringLiteral("7.55"), QStringLiteral("<b>Bridge</b>")),
             entry("Unknown field", QStringLiteral("1.0"), QStringLiteral("2.0"))},
            [](const QString& key) { return key != QLatin1String("Unknown field"); });
  const QList<QFrame*> list = rows();
  ASSERT_EQ(list.size(), 3);
  const bool restorable[] = {false, true, false};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i]->isEnabled(), restorable[i]) << i;
    EXPECT_EQ(test::findIn<QLabel>(list[i], "undoIconLabel") != nullptr, restorable[i]) << i;
  }
  EXPECT_EQ(test::findIn<QLabel>(list[0], "entryTitleLabel")->text(), QStringLiteral("Interim 2 copied from Initial"));
  auto* subtitle = test::findIn<QLabel>(list[1], "entrySubtitleLabel");
  EXPECT_TRUE(subtitle->text().endsWith(QStringLiteral("  ·  <b>Bridge</b>")));
  EXPECT_EQ(subtitle->textFormat(), Qt::PlainText);

  // Taps on rows that cannot be restored ask nothing.
  QTest::mouseClick(list[0], Qt::LeftButton);
  QTest::mouseClick(list[2], Qt::LeftButton);
  test::processEvents();
  EXPECT_EQ(test::topDialog<BottomSheet>(nav()), sheet);
}

TEST_F(DsEntryLogSheetTest, CancellingKeepsTheSheetAndConfirmingClosesItBeforeTheRestore) {
  openSheet({entry("Dock density", std::nullopt, QStringLiteral("1.02")),
             entry("Draft fwd P", QStringLiteral("7.5"), QStringLiteral("7.55"))},
            [](const QString&) { return true; });
  QTest::mouseClick(rows()[1], Qt::LeftButton);
  ASSERT_TRUE(expectConfirm({QStringLiteral("Restore entry?"), QStringLiteral("Restore Draft fwd P to 7.5?"),
                             QStringLiteral("Restore"), QStringLiteral("Cancel"), QStringLiteral("filled")},
                            test::ConfirmAnswer::Cancel));
  EXPECT_EQ(test::topDialog<BottomSheet>(nav()), sheet);
  EXPECT_TRUE(restored.isEmpty());

  // Dismissing the question changes nothing either.
  QTest::mouseClick(rows()[0], Qt::LeftButton);
  ASSERT_TRUE(expectConfirm({QStringLiteral("Restore entry?"), QStringLiteral("Restore Dock density to —?"),
                             QStringLiteral("Restore"), QStringLiteral("Cancel"), QStringLiteral("filled")},
                            test::ConfirmAnswer::Dismiss));
  EXPECT_EQ(test::topDialog<BottomSheet>(nav()), sheet);

  // Enter on a focused row asks as a tap does.
  rows()[1]->setFocus();
  QTest::keyClick(rows()[1], Qt::Key_Return);
  ASSERT_TRUE(expectConfirm({QStringLiteral("Restore entry?"), QStringLiteral("Restore Draft fwd P to 7.5?"),
                             QStringLiteral("Restore"), QStringLiteral("Cancel"), QStringLiteral("filled")},
                            test::ConfirmAnswer::Confirm));
  EXPECT_TRUE(test::waitUntil([&] { return *closed; }));
  EXPECT_EQ(restored, QStringList{QStringLiteral("Draft fwd P")});
  EXPECT_FALSE(sheetOpenDuringRestore);
}

// "Restore entry?" answered "Cancel" or dismissed gives the keyboard back to
// the row whose restore arrow opened it, tapped on the arrow or entered from
// the keyboard: a later Enter asks about the same entry again.
TEST_F(DsEntryLogSheetTest, ACancelledRestoreGivesTheKeyboardBackToItsRow) {
  openSheet({entry("Dock density", std::nullopt, QStringLiteral("1.02")),
             entry("Draft fwd P", QStringLiteral("7.5"), QStringLiteral("7.55"))},
            [](const QString&) { return true; });
  test::activeWindowOf(sheet);
  const auto focusName = [] {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing";
  };
  const struct {
    const char* how;
    int row;
    bool tapArrow;
    test::ConfirmAnswer answer;
  } cases[] = {{"arrow tapped, Cancel", 1, true, test::ConfirmAnswer::Cancel},
               {"arrow tapped, dismissed", 0, true, test::ConfirmAnswer::Dismiss},
               {"Enter, Cancel", 1, false, test::ConfirmAnswer::Cancel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    QFrame* row = rows()[c.row];
    if (c.tapArrow) {
      QTest::mouseClick(test::findIn<QLabel>(row, "undoIconLabel"), Qt::LeftButton);
    } else {
      row->setFocus(Qt::TabFocusReason);
      test::pressOnWindow(sheet, Qt::Key_Return);
    }
    ASSERT_TRUE(test::topDialog<ConfirmDialog>(nav()));
    ASSERT_TRUE(expectConfirm(
        {QStringLiteral("Restore entry?"),
         c.row == 1 ? QStringLiteral("Restore Draft fwd P to 7.5?") : QStringLiteral("Restore Dock density to —?"),
         QStringLiteral("Restore"), QStringLiteral("Cancel"), QStringLiteral("filled")},
        c.answer));
    EXPECT_EQ(test::topDialog<BottomSheet>(nav()), sheet);
    // The window system gives the sheet the keyboard back.
    test::activeWindowOf(sheet);
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == row; })) << focusName();
  }
  test::pressOnWindow(sheet, Qt::Key_Return);
  ASSERT_TRUE(expectConfirm({QStringLiteral("Restore entry?"), QStringLiteral("Restore Draft fwd P to 7.5?"),
                             QStringLiteral("Restore"), QStringLiteral("Cancel"), QStringLiteral("filled")},
                            test::ConfirmAnswer::Confirm));
  EXPECT_TRUE(test::waitUntil([&] { return *closed; }));
  EXPECT_EQ(restored, QStringList{QStringLiteral("Draft fwd P")});
}

class DsUndoSuffixTest : public test::TidewickTest {
 protected:
  DsUndoSuffixTest() {
    host.resize(300, 60);
    field = new QLineEdit(&host);
    field->setGeometry(10, 10, 240, 32);
    host.show();
  }

  QWidget host;
  QLineEdit* field;
  QStringList reported;
  DsUndoSuffix::ChangeHandler handler = [this](const QString& text) { reported << text; };
};

TEST_F(DsUndoSuffixTest, ComesAndGoesWithTheBaselineAndRestoresIt) {
  field->setText(QStringLiteral("1.025"));
  DsUndoSuffix* suffix = dsUndoSuffix(field, handler, QStringLiteral("1.025"));
  EXPECT_FALSE(suffix->isShown());

  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("1.03"));
  ASSERT_TRUE(suffix->isShown());
  QToolButton* button = field->findChild<QToolButton*>(QStringLiteral("undoToolButton"));
  ASSERT_EQ(button, suffix->button());
  EXPECT_EQ(button->toolTip(), QStringLiteral("Restore 1.025"));
  EXPECT_EQ(button->iconSize(), QSize(20, 20));
  EXPECT_TRUE(field->rect().contains(button->geometry()));

  field->setCursorPosition(0);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(field->text(), QStringLiteral("1.025"));
  EXPECT_EQ(field->cursorPosition(), 5);
  EXPECT_FALSE(field->hasSelectedText());
  EXPECT_EQ(reported, QStringList{QStringLiteral("1.025")});
  EXPECT_FALSE(suffix->isShown());

  // Typing back to the baseline hides it too.
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_TRUE(suffix->isShown());
  QTest::keyClicks(field, QStringLiteral("5"));
  EXPECT_FALSE(suffix->isShown());
}

TEST_F(DsUndoSuffixTest, ABlankBaselineAndNoBaseline) {
  DsUndoSuffix* suffix = dsUndoSuffix(field, handler, QString());
  EXPECT_FALSE(suffix->isShown());
  QTest::keyClicks(field, QStringLiteral("7"));
  ASSERT_TRUE(suffix->isShown());
  EXPECT_EQ(suffix->button()->toolTip(), QStringLiteral("Restore (blank)"));
  QTest::mouseClick(suffix->button(), Qt::LeftButton);
  EXPECT_EQ(field->text(), QString());
  EXPECT_EQ(reported, QStringList{QString()});

  // The field keeps one suffix; without a baseline it never shows.
  EXPECT_EQ(dsUndoSuffix(field, handler, std::nullopt), suffix);
  QTest::keyClicks(field, QStringLiteral("8"));
  EXPECT_FALSE(suffix->isShown());
  EXPECT_EQ(field->findChildren<QToolButton*>(QStringLiteral("undoToolButton")).size(), 1);
  dsUndoSuffix(field, handler, QStringLiteral("8.5"));
  EXPECT_TRUE(suffix->isShown());
  EXPECT_EQ(suffix->button()->toolTip(), QStringLiteral("Restore 8.5"));
}

TEST(DsResultsPanelTest, DrawsTheLinesAsPlainTextAndRedrawsOnChange) {
  DsResultsPanelInputs in = test::workedExamplePanel();
  in.cargo = DsCalculationEngine::computeJob(30300.0, 210.0, false, 7800.0,
                                             {{"<i>Initial</i>", 38383.434}, {"Final", 8050.5}});
  in.kind = DsSurveyKind::finalSurvey;
  in.label = QStringLiteral("Final");
  DsResultsPanel panel(in);
  EXPECT_EQ(test::findIn<QLabel>(&panel, "resultsTitleLabel")->text(), QStringLiteral("Results"));
  EXPECT_EQ(test::findIn<QLabel>(&panel, "netValueLabel")->text(), QStringLiteral("38383.434"));
  EXPECT_EQ(test::findIn<QLabel>(&panel, "headlineValueLabel")->text(), QStringLiteral("30332.934"));
  bool sawSince = false;
  for (const QLabel* label : panel.findChildren<QLabel*>()) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    sawSince = sawSince || label->text() == QStringLiteral("Discharged since <i>Initial</i>");
  }
  EXPECT_TRUE(sawSince);
  const QList<QLabel*> deviations = panel.findChildren<QLabel*>(QStringLiteral("deviationValueLabel"));
  ASSERT_EQ(deviations.size(), 2);
  EXPECT_EQ(deviations[0]->text(), QStringLiteral("+32.934 mt (+0.109%)"));
  EXPECT_EQ(deviations[0]->palette().color(QPalette::WindowText), QColor(0x38, 0x8E, 0x3C));

  panel.render(DsResultsPanelInputs{});
  test::processEvents();
  EXPECT_TRUE(panel.findChildren<QLabel*>(QStringLiteral("deviationValueLabel")).isEmpty());
  EXPECT_EQ(test::findIn<QLabel>(&panel, "netValueLabel")->text(), QStringLiteral("—"));
  EXPECT_EQ(panel.findChildren<QLabel*>(QStringLiteral("netValueLabel")).size(), 1);
}

// Figures of any length (a 20-digit draught typed by mistake) wrap or are cut
// inside their column: every name and figure stays within the card, and the
// card within a 608 px column.
TEST(DsResultsPanelTest, AHugeDraughtKeepsEveryFigureInsideTheCard) {
  DsResultsPanelInputs in = test::workedExamplePanel();
  DsSurveyInputs survey = test::workedExampleSurvey();
  survey.draftFwdP = 12345678901234567890.0;
  survey.draftAftP = 98765432109876543210.0;
  in.result = DsCalculationEngine::computeSurvey(survey, test::workedExampleJob());
  in.label = QStringLiteral("Initial ") + QStringLiteral("X").repeated(300);
  QWidget column;
  auto* layout = new QVBoxLayout(&column);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* panel = new DsResultsPanel(in, &column);
  layout->addWidget(panel);
  layout->addStretch(1);
  column.resize(608, 2000);
  column.show();
  test::processEvents();
  EXPECT_LE(panel->width(), 608);
  int longTexts = 0;
  for (const QLabel* label : panel->findChildren<QLabel*>()) {
    if (!label->isVisible()) continue;
    if (label->text().size() > 30) ++longTexts;
    EXPECT_TRUE(test::wholeOnScreen(label, &column)) << label->objectName().toStdString();
  }
  EXPECT_GT(longTexts, 0) << "the draught reached the figures";
}

TEST(DsResultsPanelTest, DeviationRowAndContextLine) {
  std::unique_ptr<QWidget> row(dsDeviationRow(QStringLiteral("Deviation vs B/L"), std::nullopt, -5));
  EXPECT_EQ(test::findIn<QLabel>(row.get(), "deviationValueLabel")->text(), QStringLiteral("-5.000 mt"));
  EXPECT_EQ(test::findIn<QLabel>(row.get(), "deviationValueLabel")->palette().color(QPalette::WindowText),
            QColor(0xD3, 0x2F, 0x2F));
  std::unique_ptr<QWidget> context(dsContextLine(QStringLiteral("Trim on perpendiculars"), QStringLiteral("1.1512 m")));
  EXPECT_EQ(test::findIn<QLabel>(context.get(), "contextNameLabel")->text(), QStringLiteral("Trim on perpendiculars"));
  EXPECT_EQ(test::findIn<QLabel>(context.get(), "contextValueLabel")->text(), QStringLiteral("1.1512 m"));
}

// The results card of the worked example beside the entry log sheet, grabbed
// as one picture: saved under $TW_SCREENSHOT_DIR when set, to look at.
class DsEntryWidgetsLookTest : public test::TidewickTest, protected test::ScreenFixture {};

TEST_F(DsEntryWidgetsLookTest, ResultsCardAndEntryLogSheet) {
  RouteTable table;
  table.add(QStringLiteral("/"), [](const RouteContext&) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("resultsPage"));
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setGeometry(24, 16, 500, 1100);
    scroll->setWidget(new DsResultsPanel(test::workedExamplePanel()));
    return page;
  });
  useRoutes(std::move(table));
  shell->resize(1700, 1150);
  test::processEvents();
  QWidget* page = nav().currentRoute()->widget();
  const std::vector<DsEntryLogEntry> entries{
      entry("Draft fwd P", QStringLiteral("7.5"), QStringLiteral("7.55"), QStringLiteral("Bridge PC ")),
      entry("Dock density", std::nullopt, QStringLiteral("1.015"), QStringLiteral("Bridge PC"), kChanged - minutes{12}),
      entry("deductibles_copied", QStringLiteral("Initial"), QStringLiteral("Final"), std::nullopt,
            kChanged - hours{2}),
      entry("survey_copied", QStringLiteral("Initial"), QStringLiteral("Final"), QStringLiteral("Laptop"),
            kChanged - hours{3}),
  };
  runAndForget(showDsEntryLogSheet(
      page, [](const QString& key) { return key != QLatin1String("deductibles_copied"); }, entries,
      [](DsEntryLogEntry) -> QCoro::Task<> { co_return; }));
  test::processEvents();
  auto* sheet = test::topDialog<BottomSheet>(nav());
  ASSERT_TRUE(sheet);

  QPixmap shot = shell->window()->grab();
  {
    QPainter painter(&shot);
    painter.drawPixmap(sheet->geometry().topLeft() - shell->window()->geometry().topLeft(), sheet->grab());
  }
  EXPECT_EQ(shot.size(), QSize(1700, 1150));
  const QByteArray dir = qgetenv("TW_SCREENSHOT_DIR");
  const QString path = (dir.isEmpty() ? env.scratchDir() : QString::fromLocal8Bit(dir)) +
                       QStringLiteral("/ds_results_and_entry_log.png");
  EXPECT_TRUE(shot.save(path));
  QTest::mouseClick(test::findIn<QToolButton>(sheet, "closeButton"), Qt::LeftButton);
  test::processEvents();
}

}  // namespace
