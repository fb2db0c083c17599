// The interface kit: notices, confirm dialogs, bottom sheets, the theme's
// roles, icons and the desktop forms of the touch gestures.

#include "core/async/tasks.h"
#include "input_support.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shell/back_guard.h"
#include "shell/confirm_dialog.h"
#include "shell/gestures.h"
#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/leave_guard.h"
#include "shell/notice_area.h"
#include "shell/screen_frame.h"
#include "shell/text_roles.h"
#include "shell/theme.h"
#include "visibility_checks.h"

#include <qcoro/qcorotimer.h>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <map>

namespace tw::test {
namespace {

class KitTest : public TidewickTest {
 protected:
  void SetUp() override { shell = makeShell(pagesTable({QStringLiteral("/"), QStringLiteral("/a")})); }
  Navigator& nav() { return shell->navigator(); }
  QWidget* page() { return nav().currentRoute()->widget(); }
  std::unique_ptr<TidewickApp> shell;
};

TEST_F(KitTest, ANoticeShowsFourSecondsAndANewOneReplacesIt) {
  showNotice(page(), QStringLiteral("Log copied — paste into email or message"));
  const auto& current = shell->notices().currentNotice();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->text, QStringLiteral("Log copied — paste into email or message"));
  EXPECT_EQ(current->duration, std::chrono::milliseconds(4000));
  EXPECT_FALSE(current->action);
  EXPECT_TRUE(shell->notices().isVisible());
  EXPECT_LE(shell->notices().width(), 640);
  EXPECT_GE(shell->notices().geometry().bottom(), shell->height() - 40) << "at the bottom of the window";

  int undone = 0;
  showNotice(page(), QStringLiteral("Report deleted"), NoticeAction{QStringLiteral("Undo"), [&] { ++undone; }});
  EXPECT_EQ(shell->notices().currentNotice()->text, QStringLiteral("Report deleted"));
  auto* action = shell->notices().actionButton();
  ASSERT_TRUE(action);
  EXPECT_EQ(action->text(), QStringLiteral("Undo"));
  QTest::mouseClick(action, Qt::LeftButton);
  EXPECT_EQ(undone, 1);
  EXPECT_FALSE(shell->notices().currentNotice()) << "the action closes the notice";
  EXPECT_FALSE(shell->notices().triggerAction());

  // A shorter time asked for is held to the default, so every notice can be
  // read; then it goes by itself.
  showNotice(page(), QStringLiteral("Short"), std::nullopt, std::chrono::milliseconds(30));
  EXPECT_EQ(shell->notices().currentNotice()->duration, std::chrono::milliseconds(4000));
  QTest::qWait(100);
  EXPECT_TRUE(shell->notices().currentNotice()) << "still showing after the 30 ms asked for";
  EXPECT_TRUE(waitUntil([&] { return !shell->notices().currentNotice(); }));
  EXPECT_FALSE(shell->notices().isVisible());
  EXPECT_EQ(shell->notices().shownTexts().size(), 3);

  showNotice(page(), QStringLiteral("Hidden soon"));
  hideNotice(page());
  EXPECT_FALSE(shell->notices().currentNotice());
}

TEST_F(KitTest, AWidgetOutsideAnyShellShowsNoNoticeAndDoesNotFail) {
  shell.reset();
  QWidget loose;
  showNotice(&loose, QStringLiteral("nobody sees this"));
  EXPECT_EQ(NoticeArea::of(&loose), nullptr);
}

// A form page: rows of buttons in a scrolling column and "Save" at its foot,
// pinned by the frame or in a bar of the page's own; clicks counts the presses
// by object name.
QWidget* footActionPage(bool pinned, std::map<QString, int>* clicks) {
  auto* page = new QWidget;
  ScreenFrame* frame = ScreenFrame::fill(page, QStringLiteral("Form"));
  const ScrollColumn rows = makeScrollColumn(QStringLiteral("rows"), {16, 8, 16, 8}, 0);
  for (int i = 0; i < 30; ++i) {
    auto* row = new QPushButton(QStringLiteral("Row %1").arg(i), rows.column);
    row->setObjectName(QStringLiteral("row%1Button").arg(i));
    row->setFixedHeight(44);
    rows.layout->addWidget(row);
  }
  auto* save = new QPushButton(QStringLiteral("Save"));
  save->setObjectName(QStringLiteral("saveButton"));
  save->setFixedHeight(52);
  if (pinned) {
    frame->setBody(rows.scroll);
    frame->pinAction(save);
  } else {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rows.scroll, 1);
    auto* bar = new QWidget(body);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 8, 16, 12);
    save->setParent(bar);
    barLayout->addWidget(save);
    column->addWidget(bar);
    frame->setBody(body);
  }
  for (auto* button : page->findChildren<QPushButton*>()) {
    QObject::connect(button, &QPushButton::clicked, page, [clicks, button]() { ++(*clicks)[button->objectName()]; });
  }
  return page;
}

TEST_F(KitTest, ANoticeStandsClearOfThePagesFootActionsAndClicksGoThroughItToWhatLiesBeneath) {
  for (const bool pinned : {true, false}) {
    SCOPED_TRACE(pinned ? "pinned by the frame" : "a bar of the page's own");
    std::map<QString, int> clicks;
    nav().push(QStringLiteral("/form"), [&](const RouteContext&) { return footActionPage(pinned, &clicks); });
    processEvents();
    auto* save = page()->findChild<QPushButton*>(QStringLiteral("saveButton"));
    ASSERT_TRUE(save);
    int undone = 0;
    showNotice(page(), QStringLiteral("Saved. Ready for next coil."),
               NoticeAction{QStringLiteral("Undo"), [&] { ++undone; }});
    processEvents();
    NoticeArea& notices = shell->notices();
    ASSERT_TRUE(notices.isVisible());
    EXPECT_TRUE(wholeOnScreen(&notices, shell.get()));
    const QRect saveRect = rectInWindow(save);
    EXPECT_LT(notices.geometry().bottom(), saveRect.top()) << "above the action, not over it";
    EXPECT_GE(notices.geometry().bottom(), saveRect.top() - 40) << "right above it";

    // A click on the notice's text reaches the row beneath it; the notice
    // stays.
    const QPoint onText = notices.mapTo(shell.get(), QPoint(24, notices.height() / 2));
    QString beneath;
    for (auto* row : page()->findChildren<QPushButton*>()) {
      if (row != save && rectInWindow(row).contains(onText)) beneath = row->objectName();
    }
    ASSERT_FALSE(beneath.isEmpty()) << "a row lies under the notice";
    clickOnWindowAt(shell.get(), onText);
    EXPECT_EQ(clicks[beneath], 1);
    EXPECT_TRUE(notices.currentNotice());

    clickThroughWindow(save);
    EXPECT_EQ(clicks[QStringLiteral("saveButton")], 1);
    // The notice's own action takes its click.
    clickThroughWindow(notices.actionButton());
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(notices.currentNotice());
    nav().pop();
    processEvents();
  }
}

TEST_F(KitTest, ConfirmDialogDrawsTheConfirmingButtonInTheErrorColoursAndOnlyItSaysYes) {
  struct Case {
    const char* name;
    std::function<void(ConfirmDialog*)> answer;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"confirm", [](ConfirmDialog* d) { QTest::mouseClick(d->confirmButton(), Qt::LeftButton); }, true},
      {"cancel", [](ConfirmDialog* d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }, false},
      {"escape", [](ConfirmDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
      {"close", [](ConfirmDialog* d) { d->close(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = collectValue(
        confirm(page(), {QStringLiteral("Delete log?"), QStringLiteral("crash_1.log will be permanently removed."),
                         QStringLiteral("Delete")}));
    auto* dialog = topDialog<ConfirmDialog>(nav());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("Delete log?"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("messageLabel"))->text(),
              QStringLiteral("crash_1.log will be permanently removed."));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->confirmButton()->property("twStyle").toString(), QStringLiteral("destructive"));
    EXPECT_EQ(dialog->cancelButton()->property("twStyle").toString(), QStringLiteral("text"));
    c.answer(dialog);
    ASSERT_TRUE(waitUntil([&] { return answer->done; }));
    EXPECT_EQ(answer->value, c.expected);
    EXPECT_EQ(nav().routes().size(), 1);
  }

  // The style sheet draws destructive buttons on the error colour.
  const QString sheet = Theme::current().styleSheet();
  EXPECT_TRUE(sheet.contains(QStringLiteral("QPushButton[twStyle=\"destructive\"] { background: %1; color: %2;")
                                 .arg(colors().error.name(), colors().onError.name())));

  // Tonal and emphasised forms.
  nav().queueDialogAnswer(true);
  auto tonal = collectValue(confirm(page(), {QStringLiteral("Sign out?"),
                                             {},
                                             QStringLiteral("Sign out"),
                                             QStringLiteral("Cancel"),
                                             ConfirmStyle::DestructiveTonal}));
  ASSERT_TRUE(topDialog<ConfirmDialog>(nav()));
  EXPECT_EQ(topDialog<ConfirmDialog>(nav())->confirmButton()->property("twStyle").toString(),
            QStringLiteral("destructiveTonal"));
  ASSERT_TRUE(waitUntil([&] { return tonal->done; }));
  EXPECT_TRUE(tonal->value) << "a queued answer closes the dialog by itself";
}

// Every question shows its whole text at the smallest and the usual window,
// without a scroll bar: the title and each line of the message stand inside
// the dialog, and the dialog inside the window. The coil screen's question
// on leaving a new coil among them.
TEST_F(KitTest, AQuestionShowsItsWholeTextWithoutAScrollBarAtBothWindowSizes) {
  const QString longName = QStringLiteral("No. 4 Double Bottom Water Ballast Tank Port Side Aft");
  const std::vector<ConfirmRequest> questions = {
      {QStringLiteral("Discard changes?"), QStringLiteral("This will delete the coil you just started."),
       QStringLiteral("Discard"), QStringLiteral("Keep editing"), ConfirmStyle::Tonal},
      {QStringLiteral("Discard changes?"), QStringLiteral("Your edits have not been saved."), QStringLiteral("Discard"),
       QStringLiteral("Keep editing"), ConfirmStyle::Tonal},
      {QStringLiteral("Delete ") + longName + QStringLiteral("?"),
       QStringLiteral("Remove ") + longName +
           QStringLiteral(" from ALL surveys of this job? Its readings on every survey are lost."),
       QStringLiteral("Delete")},
      {QStringLiteral("Sign out?"), {}, QStringLiteral("Sign out")},
  };
  for (const QSize size : {QSize(1000, 700), QSize(1280, 820)}) {
    shell->resize(size);
    processEvents();
    for (const ConfirmRequest& question : questions) {
      SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(question.message).toStdString());
      auto answer = collectValue(confirm(page(), question));
      auto* dialog = topDialog<ConfirmDialog>(nav());
      ASSERT_TRUE(dialog);
      processEvents();
      auto* text = dialog->findChild<QScrollArea*>(QStringLiteral("questionScrollArea"));
      ASSERT_TRUE(text);
      EXPECT_FALSE(text->verticalScrollBar()->isVisible());
      EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);
      EXPECT_TRUE(everyLabelWhole(dialog, shell.get()));
      if (&question == &questions.front() && size.width() == 1000)
        saveScreenShots(shell.get(), QStringLiteral("question_discard_new_coil"));
      QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
      ASSERT_TRUE(waitUntil([&] { return answer->done; }));
    }
  }
}

TEST_F(KitTest, BottomSheetIsAtMost640WideAnchoredAtTheBottomAndReturnsNothingWithoutSave) {
  QPointer<BottomSheet> sheet;
  auto result = collect(showSheet(page(), [&](const RouteContext&) {
    sheet = new BottomSheet;
    auto* save = new QPushButton(QStringLiteral("Save"), sheet);
    save->setObjectName(QStringLiteral("saveButton"));
    sheet->body()->addWidget(save);
    QObject::connect(save, &QPushButton::clicked, sheet, [s = sheet.data()] { s->finishWith(QStringLiteral("v")); });
    return sheet.data();
  }));
  ASSERT_TRUE(sheet);
  processEvents();
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->width(), 640);
  const QRect host = shell->window()->geometry();
  EXPECT_EQ(sheet->geometry().bottom(), host.bottom());
  EXPECT_EQ(sheet->geometry().center().x(), host.center().x());
  EXPECT_TRUE(shell->findChild<QWidget*>(QStringLiteral("scrimWidget"))->isVisible());
  QTest::keyClick(sheet, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return result->done; }));
  EXPECT_FALSE(result->value.isValid());
  EXPECT_FALSE(shell->findChild<QWidget*>(QStringLiteral("scrimWidget"))->isVisible());

  // On a narrow window the sheet takes the window's width.
  shell->resize(500, 700);
  processEvents();
  auto saved = collect(showSheet(page(), [&](const RouteContext&) {
    sheet = new BottomSheet;
    return sheet.data();
  }));
  processEvents();
  EXPECT_EQ(sheet->width(), 500);
  sheet->finishWith(QStringLiteral("v"));
  ASSERT_TRUE(waitUntil([&] { return saved->done; }));
  EXPECT_EQ(saved->value.toString(), QStringLiteral("v"));
}

TEST_F(KitTest, AnOpenSheetFollowsTheWindowWhenItIsResized) {
  QPointer<BottomSheet> sheet;
  auto result = collect(showSheet(page(), [&](const RouteContext&) {
    sheet = new BottomSheet;
    auto* tall = new QWidget(sheet);
    tall->setMinimumHeight(300);
    sheet->body()->addWidget(tall);
    return sheet.data();
  }));
  ASSERT_TRUE(sheet);
  processEvents();
  for (const QSize size : {QSize(1000, 700), QSize(1280, 820), QSize(560, 420)}) {
    SCOPED_TRACE(size.width());
    shell->resize(size);
    processEvents();
    const QRect host = shell->window()->geometry();
    EXPECT_EQ(sheet->geometry().bottom(), host.bottom()) << "anchored to the window's foot";
    EXPECT_EQ(sheet->geometry().center().x(), host.center().x());
    EXPECT_TRUE(host.contains(sheet->geometry())) << "within the window";
    EXPECT_EQ(sheet->width(), std::min(640, size.width()));
  }
  sheet->dismiss();
  ASSERT_TRUE(waitUntil([&] { return result->done; }));
}

TEST_F(KitTest, ANoticeRaisedUnderAnOpenSheetOrDialogShowsAboveItInTheWindow) {
  QPointer<BottomSheet> sheet;
  auto result = collect(showSheet(page(), [&](const RouteContext&) {
    sheet = new BottomSheet;
    auto* tall = new QWidget(sheet);
    tall->setMinimumHeight(400);
    sheet->body()->addWidget(tall);
    return sheet.data();
  }));
  ASSERT_TRUE(sheet);
  processEvents();
  NoticeArea& notices = shell->notices();
  int undone = 0;
  showNotice(sheet, QStringLiteral("Enter the text first"), NoticeAction{QStringLiteral("Undo"), [&] { ++undone; }});
  processEvents();
  EXPECT_TRUE(notices.isVisible());
  // A window of its own, transient for the sheet: the window system keeps it
  // above the sheet, and the sheet's modality leaves its action pressable.
  EXPECT_TRUE(notices.isWindow());
  EXPECT_EQ(notices.overlayOwner(), sheet.data());
  ASSERT_TRUE(notices.windowHandle());
  EXPECT_EQ(notices.windowHandle()->transientParent(), sheet->windowHandle());
  EXPECT_FALSE(sheet->findChild<NoticeArea*>()) << "not one of the sheet's own widgets";
  EXPECT_TRUE(wholeOnScreen(&notices, shell.get())) << "within the window";
  EXPECT_FALSE(notices.geometry().intersects(sheet->geometry())) << "just above the sheet, its buttons free";
  EXPECT_LE(sheet->geometry().top() - notices.geometry().bottom(), 20);
  // The click goes through the window system, which refuses windows a modal
  // dialog blocks.
  QTest::mouseClick(notices.findChild<QPushButton*>(QStringLiteral("noticeActionButton")), Qt::LeftButton);
  EXPECT_EQ(undone, 1);

  // A confirm question over the sheet takes the notice with it, and closing
  // both brings it home to the window, still showing.
  showNotice(sheet, QStringLiteral("Still here"));
  auto asked = collectValue(confirm(sheet, {QStringLiteral("Delete?"), {}, QStringLiteral("Delete")}));
  auto* question = topDialog<ConfirmDialog>(nav());
  ASSERT_TRUE(question);
  processEvents();
  EXPECT_EQ(notices.overlayOwner(), question);
  EXPECT_EQ(notices.windowHandle()->transientParent(), question->windowHandle());
  EXPECT_TRUE(notices.isVisible());
  EXPECT_GE(notices.geometry().bottom(), shell->window()->geometry().bottom() - 40)
      << "over a centred dialog, at the bottom of the window";
  // The sheet under the question is dimmed as the pages are; the question is
  // not.
  EXPECT_TRUE(sheet->isCovered());
  EXPECT_FALSE(question->isCovered());
  QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return asked->done; }));
  EXPECT_EQ(notices.overlayOwner(), sheet.data());
  EXPECT_FALSE(sheet->isCovered());
  sheet->dismiss();
  ASSERT_TRUE(waitUntil([&] { return result->done; }));
  processEvents();
  EXPECT_FALSE(notices.isWindow());
  EXPECT_EQ(notices.parentWidget(), shell.get());
  EXPECT_TRUE(notices.isVisible());
  EXPECT_EQ(notices.currentNotice()->text, QStringLiteral("Still here"));
  EXPECT_GE(notices.geometry().bottom(), shell->height() - 40);
}

TEST(ThemeTest, RolesComeFromTheIndigoSeed) {
  const ColorScheme& s = Theme::current().scheme();
  const TonalPalette seed = TonalPalette::fromColor(Theme::seedColor());
  auto hueGap = [](double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
  };
  EXPECT_LT(hueGap(TonalPalette::fromColor(s.primary).hue(), seed.hue()), 6.0);
  EXPECT_LT(hueGap(TonalPalette::fromColor(s.primaryContainer).hue(), seed.hue()), 10.0);
  EXPECT_EQ(s.onPrimary, QColor(255, 255, 255));
  EXPECT_EQ(s.onError, QColor(255, 255, 255));
  // Red family for the error roles.
  const double errorHue = TonalPalette::fromColor(s.error).hue();
  EXPECT_TRUE(errorHue < 50 || errorHue > 340) << errorHue;
  // Lightness order of the tones each role stands for.
  EXPECT_LT(s.primary.lightnessF(), s.primaryContainer.lightnessF());
  EXPECT_LT(s.error.lightnessF(), s.errorContainer.lightnessF());
  EXPECT_GT(s.surfaceContainerLowest.lightnessF(), s.surfaceContainerLow.lightnessF());
  EXPECT_GT(s.surfaceContainerLow.lightnessF(), s.surfaceContainerHighest.lightnessF());
  EXPECT_GT(s.surface.lightnessF(), s.surfaceVariant.lightnessF());
  EXPECT_LT(s.onSurfaceVariant.lightnessF(), s.surfaceVariant.lightnessF());
  // Tone 40 of the seed's hue lies near the seed itself.
  EXPECT_LT(std::abs(s.primary.lightnessF() - Theme::seedColor().lightnessF()), 0.12);
  // Every tone is a real colour, and tones 0 and 100 are black and white.
  EXPECT_EQ(seed.tone(0), QColor(0, 0, 0));
  EXPECT_EQ(seed.tone(100), QColor(255, 255, 255));
}

TEST(IconsTest, EveryIconTheScreensNameIsShippedAndDrawnInTheGivenColour) {
  const QStringList names = {QStringLiteral("straighten"),
                             QStringLiteral("view_quilt"),
                             QStringLiteral("calculate_outlined"),
                             QStringLiteral("settings"),
                             QStringLiteral("image"),
                             QStringLiteral("broken_image"),
                             QStringLiteral("error_outline"),
                             QStringLiteral("refresh"),
                             QStringLiteral("share"),
                             QStringLiteral("delete"),
                             QStringLiteral("arrow_back"),
                             QStringLiteral("search"),
                             QStringLiteral("lightbulb_outline"),
                             QStringLiteral("add_a_photo_outlined"),
                             QStringLiteral("cameraswitch")};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(Icons::exists(name));
    const QImage image = Icons::pixmap(name, 24, QColor(255, 0, 0), 1.0).toImage();
    ASSERT_EQ(image.size(), QSize(24, 24));
    int red = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        const QColor px = image.pixelColor(x, y);
        if (px.alpha() > 200) {
          EXPECT_EQ(px.red(), 255);
          EXPECT_EQ(px.green(), 0);
          ++red;
        }
      }
    }
    EXPECT_GT(red, 10) << "the icon draws something";
  }
  EXPECT_GE(Icons::names().size(), names.size());
  EXPECT_TRUE(Icons::icon(QStringLiteral("no_such_icon")).isNull());
}

TEST_F(KitTest, LongPressIsARightClickAndReachesTheSameAction) {
  QWidget* target = page();
  QPoint seen(-1, -1);
  LongPress* press = LongPress::attach(target, [&](QPoint p) { seen = p; });
  QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 6), target->mapToGlobal(QPoint(5, 6)));
  QApplication::sendEvent(target, &right);
  EXPECT_EQ(seen, QPoint(5, 6));
  press->trigger(QPoint(1, 2));
  EXPECT_EQ(seen, QPoint(1, 2));
}

TEST_F(KitTest, SwipeToActRunsOnALongDragOrTheContextEntryButNotOnAShortDrag) {
  auto* row = new QWidget(page());
  row->setGeometry(0, 0, 400, 56);
  row->show();
  int runs = 0;
  SwipeToAct* swipe =
      SwipeToAct::attach(row, {QStringLiteral("Delete"), QStringLiteral("delete"), true, [&] { ++runs; }});

  auto drag = [&](int dx) {
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(300, 20));
    for (int step = 1; step <= 4; ++step) {
      QMouseEvent move(QEvent::MouseMove, QPointF(300 + dx * step / 4, 20),
                       row->mapToGlobal(QPointF(300 + dx * step / 4, 20)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(row, &move);
    }
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(300 + dx, 20));
  };
  drag(-60);
  EXPECT_EQ(runs, 0) << "a short drag springs back";
  drag(-200);
  EXPECT_EQ(runs, 1);

  QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(10, 10), row->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(row, &right);
  ASSERT_TRUE(swipe->menu());
  ASSERT_EQ(swipe->menu()->actions().size(), 1);
  EXPECT_EQ(swipe->menu()->actions()[0]->text(), QStringLiteral("Delete"));
  swipe->menu()->actions()[0]->trigger();
  EXPECT_EQ(runs, 2);
  swipe->menu()->close();
}

TEST_F(KitTest, ADirectionalSwipeRunsTheActionOfItsDirectionOnly) {
  auto* row = new QWidget(page());
  row->setGeometry(0, 0, 400, 56);
  row->show();
  QStringList runs;
  auto drag = [&](QWidget* target, int dx) {
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(200, 20));
    for (int step = 1; step <= 4; ++step) {
      QMouseEvent move(QEvent::MouseMove, QPointF(200 + dx * step / 4, 20),
                       target->mapToGlobal(QPointF(200 + dx * step / 4, 20)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(target, &move);
    }
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(200 + dx, 20));
  };
  SwipeToAct* both = SwipeToAct::attachDirectional(
      row, {QStringLiteral("Delete"), QStringLiteral("delete"), true, [&] { runs << QStringLiteral("delete"); }},
      SwipeAction{QStringLiteral("Export job"), QStringLiteral("share"), false,
                  [&] { runs << QStringLiteral("export"); }});
  drag(row, 190);
  drag(row, -190);
  EXPECT_EQ(runs, (QStringList{QStringLiteral("export"), QStringLiteral("delete")}));
  QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(10, 10), row->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(row, &right);
  ASSERT_TRUE(both->menu());
  ASSERT_EQ(both->menu()->actions().size(), 2);
  EXPECT_EQ(both->menu()->actions()[0]->text(), QStringLiteral("Export job"));
  EXPECT_EQ(both->menu()->actions()[1]->text(), QStringLiteral("Delete"));
  both->menu()->actions()[0]->trigger();
  EXPECT_EQ(runs.last(), QStringLiteral("export"));
  both->menu()->close();

  auto* trailingOnly = new QWidget(page());
  trailingOnly->setGeometry(0, 60, 400, 56);
  trailingOnly->show();
  runs.clear();
  SwipeToAct::attachDirectional(
      trailingOnly,
      {QStringLiteral("Delete"), QStringLiteral("delete"), true, [&] { runs << QStringLiteral("delete"); }},
      std::nullopt);
  drag(trailingOnly, 190);
  EXPECT_TRUE(runs.isEmpty()) << "no action from the leading edge";
  drag(trailingOnly, -190);
  EXPECT_EQ(runs, QStringList{QStringLiteral("delete")});
}

TEST_F(KitTest, PullToRefreshRunsOnADownwardDragAtTheTopAndOnF5OneAtATime) {
  auto* list = new QListWidget(page());
  list->setObjectName(QStringLiteral("itemsListWidget"));
  list->setGeometry(0, 0, 400, 300);
  list->addItems({QStringLiteral("one"), QStringLiteral("two")});  // shorter than the list: still pullable
  list->show();
  int started = 0;
  bool release = false;
  auto* pull = new PullToRefresh(list, [&]() -> QCoro::Task<> {
    ++started;
    return [](bool* release) -> QCoro::Task<> {
      while (!*release) co_await yieldToEventLoop();
    }(&release);
  });
  auto* indicator = list->findChild<QWidget*>(QStringLiteral("refreshIndicatorProgressBar"));
  ASSERT_TRUE(indicator);

  QWidget* viewport = list->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 10));
  QMouseEvent move(QEvent::MouseMove, QPointF(100, 90), viewport->mapToGlobal(QPointF(100, 90)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 90));
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(pull->isRefreshing());
  EXPECT_TRUE(indicator->isVisible());

  pull->refresh();  // ignored while one runs
  EXPECT_EQ(started, 1);
  release = true;
  ASSERT_TRUE(waitUntil([&] { return !pull->isRefreshing(); }));
  EXPECT_FALSE(indicator->isVisible());

  release = false;
  QApplication::setActiveWindow(shell.get());
  ASSERT_TRUE(waitUntil([&] { return shell->isActiveWindow(); }));
  QTest::keyClick(shell.get(), Qt::Key_F5);
  EXPECT_EQ(started, 2);
  release = true;
  ASSERT_TRUE(waitUntil([&] { return !pull->isRefreshing(); }));
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

// A form page guarded against losing its edits: a field, and "dirty" while
// the field is not empty.
class GuardedForm final : public QWidget {
 public:
  GuardedForm() {
    setObjectName(QStringLiteral("guardedForm"));
    frame = ScreenFrame::fill(this, QStringLiteral("Form"));
    field = new QLineEdit;
    field->setObjectName(QStringLiteral("fieldLineEdit"));
    frame->setScrollingBody(QStringLiteral("form"), {16, 8, 16, 8}, 8)->addWidget(field);
    new LeaveGuard(this, frame, [this] { return !field->text().isEmpty(); },
                   {QStringLiteral("Discard changes?"), QStringLiteral("Your edits have not been saved."),
                    QStringLiteral("Discard"), QStringLiteral("Keep editing"), ConfirmStyle::Tonal});
  }
  ScreenFrame* frame;
  QLineEdit* field;
};

class LeaveGuardTest : public TidewickTest, protected ScreenFixture {
 protected:
  GuardedForm* openForm() {
    if (!hasShell()) {
      RouteTable table = pagesTable({QStringLiteral("/")});
      table.add(QStringLiteral("/form"), [](const RouteContext&) { return new GuardedForm; });
      useRoutes(std::move(table));
    }
    return static_cast<GuardedForm*>(open<QWidget>(QStringLiteral("/form")));
  }
};

TEST_F(LeaveGuardTest, BackEscapeAndTheMouseBackButtonAskOnceBeforeEditsAreLost) {
  const auto leaveBy = [](GuardedForm* form, const char* how) {
    const QByteArray way(how);
    if (way == "back button") {
      QTest::mouseClick(form->frame->backButton(), Qt::LeftButton);
    } else if (way == "escape in the field") {
      QTest::keyClick(form->field, Qt::Key_Escape);
    } else if (way == "alt+left in the field") {
      QTest::keyClick(form->field, Qt::Key_Left, Qt::AltModifier);
    } else {
      // Over the page, away from the field.
      auto* column = form->findChild<QWidget*>(QStringLiteral("formColumnWidget"));
      QTest::mouseClick(column, Qt::BackButton, {}, QPoint(5, column->height() - 5));
    }
  };
  for (const char* how : {"back button", "escape in the field", "alt+left in the field", "mouse back button"}) {
    SCOPED_TRACE(how);
    // Without edits the page closes at once.
    leaveBy(openForm(), how);
    ASSERT_TRUE(waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
    EXPECT_FALSE(topDialog(nav()));

    // With edits: keeping them stays, discarding leaves.
    GuardedForm* form = openForm();
    QTest::keyClicks(form->field, QStringLiteral("draft"));
    const ExpectedConfirm& question = kDiscardChangesConfirm;
    leaveBy(form, how);
    ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Cancel));
    EXPECT_EQ(nav().currentRoute()->name(), QStringLiteral("/form"));
    EXPECT_EQ(form->field->text(), QStringLiteral("draft"));
    leaveBy(form, how);
    leaveBy(form, how);  // a second attempt while asking adds no second question
    ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Confirm));
    ASSERT_TRUE(waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
    EXPECT_FALSE(topDialog(nav()));
  }
}

// Closing the window over a form with unsaved edits asks the form's question
// as Back does: "Keep editing" keeps the window and the form, "Discard"
// closes the window. Without edits it closes at once; so it does at the
// session's end, with nobody to answer.
TEST_F(LeaveGuardTest, ClosingTheWindowOverAFormWithEditsAsksFirst) {
  GuardedForm* form = openForm();
  EXPECT_TRUE(shell->close()) << "nothing typed: closes at once";
  EXPECT_FALSE(topDialog(nav()));
  shell->show();

  QTest::keyClicks(form->field, QStringLiteral("draft"));
  open<QWidget>(QStringLiteral("/"));  // the form under another page asks too
  TidewickApp::closeWithoutAsking(shell.get());
  EXPECT_FALSE(shell->isVisible()) << "the session's end asks nobody";
  EXPECT_FALSE(topDialog(nav()));
  shell->show();

  EXPECT_FALSE(shell->close());
  ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Cancel));
  EXPECT_TRUE(shell->isVisible());
  EXPECT_EQ(form->field->text(), QStringLiteral("draft"));
  EXPECT_EQ(nav().routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/form"), QStringLiteral("/")}));

  EXPECT_FALSE(shell->close());
  EXPECT_FALSE(shell->close()) << "a second close while asking adds no second question";
  ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Confirm));
  ASSERT_TRUE(waitUntil([&] { return !shell->isVisible(); }));
  EXPECT_FALSE(topDialog(nav()));
}

// A page that finishes its work before a back action closes it: the handler
// waits a moment, counts its runs and answers what the test set.
class WorkingPage final : public QWidget {
 public:
  WorkingPage() {
    setObjectName(QStringLiteral("workingPage"));
    frame = ScreenFrame::fill(this, QStringLiteral("Working"));
    field = new QLineEdit;
    field->setObjectName(QStringLiteral("fieldLineEdit"));
    frame->setScrollingBody(QStringLiteral("work"), {16, 8, 16, 8}, 8)->addWidget(field);
    guard = new BackGuard(this, frame, [this] { return finish(this); });
  }
  static QCoro::Task<bool> finish(WorkingPage* page) {
    const bool answer = page->answer;
    ++page->runs;
    co_await QCoro::sleepFor(std::chrono::milliseconds(30));
    co_return answer;
  }
  ScreenFrame* frame;
  QLineEdit* field;
  BackGuard* guard;
  bool answer = false;
  int runs = 0;
};

TEST_F(LeaveGuardTest, ABackGuardFinishesItsWorkAndClosesOnlyWhenItAnswersYes) {
  RouteTable table = pagesTable({QStringLiteral("/")});
  table.add(QStringLiteral("/work"), [](const RouteContext&) { return new WorkingPage; });
  useRoutes(std::move(table));
  const std::pair<const char*, std::function<void(WorkingPage*)>> ways[] = {
      {"back button", [](WorkingPage* p) { QTest::mouseClick(p->frame->backButton(), Qt::LeftButton); }},
      {"escape in the field", [](WorkingPage* p) { QTest::keyClick(p->field, Qt::Key_Escape); }},
      {"alt+left in the field", [](WorkingPage* p) { QTest::keyClick(p->field, Qt::Key_Left, Qt::AltModifier); }},
      {"mouse back button",
       [](WorkingPage* p) {
         auto* column = p->findChild<QWidget*>(QStringLiteral("workColumnWidget"));
         QTest::mouseClick(column, Qt::BackButton, {}, QPoint(5, column->height() - 5));
       }},
  };
  for (const auto& [how, press] : ways) {
    SCOPED_TRACE(how);
    auto* page = static_cast<WorkingPage*>(open<QWidget>(QStringLiteral("/work")));
    // No: the work ran once however often back was pressed meanwhile, and the page stays.
    press(page);
    press(page);
    EXPECT_TRUE(page->guard->isRunning());
    ASSERT_TRUE(waitUntil([&] { return !page->guard->isRunning(); }));
    EXPECT_EQ(page->runs, 1);
    EXPECT_EQ(nav().currentRoute()->name(), QStringLiteral("/work"));
    // Yes: the page closes once the work is done.
    page->answer = true;
    press(page);
    EXPECT_EQ(nav().currentRoute()->name(), QStringLiteral("/work")) << "not before the work is done";
    ASSERT_TRUE(waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
  }
  // A page closed some other way while its work runs is left alone afterwards.
  auto* page = static_cast<WorkingPage*>(open<QWidget>(QStringLiteral("/work")));
  page->answer = true;
  runAndForget(page->guard->requestBack());
  open<QWidget>(QStringLiteral("/"));
  nav().popUntil([](const Route& r) { return r.isFirst(); });
  processEvents();
  QTest::qWait(60);
  EXPECT_EQ(nav().routeNames(), QStringList{QStringLiteral("/")});
}

// Pages without a guard: Escape, Alt+Left and the mouse Back button pop the
// top page, one at a time, and never the first page (the hub).
TEST_F(LeaveGuardTest, BackKeysAndTheMouseBackButtonPopUnguardedPagesButNeverTheFirst) {
  useRoutes(pagesTable({QStringLiteral("/"), QStringLiteral("/a"), QStringLiteral("/b")}));
  struct Way {
    const char* name;
    std::function<void(QWidget*)> press;
  };
  const Way ways[] = {
      {"escape", [](QWidget* page) { QTest::keyClick(page, Qt::Key_Escape); }},
      {"alt+left", [](QWidget* page) { QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier); }},
      {"mouse back", [](QWidget* page) { QTest::mouseClick(page, Qt::BackButton, {}, QPoint(5, 5)); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    open<QWidget>(QStringLiteral("/a"));
    QWidget* top = open<QWidget>(QStringLiteral("/b"));
    way.press(top);
    processEvents();
    EXPECT_EQ(nav().routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/a")}));
    way.press(nav().currentRoute()->widget());
    processEvents();
    EXPECT_EQ(nav().routeNames(), QStringList{QStringLiteral("/")});
    way.press(nav().currentRoute()->widget());
    processEvents();
    EXPECT_EQ(nav().routeNames(), QStringList{QStringLiteral("/")}) << "the first page stays";
  }
  // Plain Left (a field's cursor key) and Alt+Right go nowhere.
  QWidget* top = open<QWidget>(QStringLiteral("/a"));
  QTest::keyClick(top, Qt::Key_Left);
  QTest::keyClick(top, Qt::Key_Right, Qt::AltModifier);
  processEvents();
  EXPECT_EQ(nav().currentRoute()->name(), QStringLiteral("/a"));
}

// Every text role of the theme, as drawn, reads against its background:
// 4.5:1, or 3:1 for disabled text. The ratio itself is checked on known
// pairs first.
TEST(ThemeContrast, EveryTextRoleReachesItsContrast) {
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
  EXPECT_EQ(blend(Qt::black, Qt::white, 0.0), QColor(Qt::white));

  for (const TextRole& role : textRoles(colors())) {
    SCOPED_TRACE(role.name.toStdString());
    EXPECT_GE(contrastRatio(role.text, role.background), role.minimumContrast)
        << role.text.name().toStdString() << " on " << role.background.name().toStdString();
  }
}

}  // namespace
}  // namespace tw::test
