// Keys and clicks around the navigator's routes, offscreen: the second click
// of a double click that opened a page or a sheet acts on nothing that
// appeared under it and moves no keyboard; a question holds no typed keys
// for the field below it; a second Escape right after one that closed a
// sheet does nothing more; the focus comes back to a list row through a
// sheet and the question it led to.

#include "input_support.h"
#include "shell/confirm_dialog.h"
#include "shell/focus_return.h"
#include "shell/kit_dialog.h"
#include "shell/pressable_row.h"
#include "shell_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

namespace tw::test {
namespace {

// A page with a full-width button at the same place on every page, and a
// field under it; every press of a page's button is counted by the page.
QWidget* buttonPage(const RouteContext& ctx, QMap<QString, int>* presses, std::function<void(QWidget*)> onPress) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("page"));
  auto* layout = new QVBoxLayout(page);
  auto* button = new QPushButton(ctx.route->name(), page);
  button->setObjectName(QStringLiteral("actButton"));
  button->setFixedHeight(60);
  layout->addWidget(button);
  auto* field = new QLineEdit(page);
  field->setObjectName(QStringLiteral("scanLineEdit"));
  layout->addWidget(field);
  layout->addStretch(1);
  const QString name = ctx.route->name();
  QObject::connect(button, &QPushButton::clicked, page, [presses, name, onPress, page]() {
    ++(*presses)[name];
    if (onPress) onPress(page);
  });
  return page;
}

class RouteKeyboardTest : public TidewickTest {
 protected:
  void SetUp() override {
    RouteTable table;
    table.add(QStringLiteral("/"), [this](const RouteContext& ctx) {
      return buttonPage(ctx, &presses, [](QWidget* page) { Navigator::of(page)->pushNamed(QStringLiteral("/next")); });
    });
    table.add(QStringLiteral("/next"), [this](const RouteContext& ctx) {
      return buttonPage(ctx, &presses, [](QWidget* page) { Navigator::of(page)->pop(); });
    });
    shell = makeShell(std::move(table));
    activeWindowOf(shell.get());
  }

  QWidget* top() const { return shell->navigator().currentRoute()->widget(); }
  template <typename W = QWidget>
  W* onTop(const char* name) const {
    return top()->findChild<W*>(QString::fromLatin1(name));
  }
  // A double click as the window system delivers it, through the window.
  void doubleClickAt(QPoint at) {
    QTest::mouseDClick(shell->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    processEvents();
  }

  QMap<QString, int> presses;
  std::unique_ptr<TidewickApp> shell;
};

TEST_F(RouteKeyboardTest, TheSecondClickOfADoubleClickThatOpenedAPageActsOnNothingUnderIt) {
  const QPoint button = centreInWindow(onTop("actButton"));
  // Where a single click leaves the keyboard.
  clickOnWindowAt(shell.get(), button);
  processEvents();
  ASSERT_EQ(shell->navigator().routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/next")}));
  const bool singleOnButton = QApplication::focusWidget() == onTop("actButton");
  shell->navigator().pop();
  processEvents();
  presses.clear();
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);

  doubleClickAt(button);
  EXPECT_EQ(shell->navigator().routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/next")}));
  EXPECT_EQ(presses.value(QStringLiteral("/")), 1);
  EXPECT_EQ(presses.value(QStringLiteral("/next")), 0) << "the page that appeared took the second click";
  EXPECT_EQ(QApplication::focusWidget() == onTop("actButton"), singleOnButton) << "the second press moved the keyboard";

  // A click of its own on the new page acts, and closing a page by a double
  // click reveals the page below without acting on it either.
  clickOnWindowAt(shell.get(), button);
  processEvents();
  EXPECT_EQ(presses.value(QStringLiteral("/next")), 1);
  EXPECT_EQ(shell->navigator().routeNames(), QStringList{QStringLiteral("/")});
  shell->navigator().pushNamed(QStringLiteral("/next"));
  processEvents();
  doubleClickAt(button);
  EXPECT_EQ(shell->navigator().routeNames(), QStringList{QStringLiteral("/")});
  EXPECT_EQ(presses.value(QStringLiteral("/")), 1) << "the page revealed took the second click";
}

TEST_F(RouteKeyboardTest, TheSecondClickOfADoubleClickThatOpenedASheetActsOnNothingInIt) {
  int picked = 0;
  QObject::disconnect(onTop<QPushButton>("actButton"), nullptr, nullptr, nullptr);
  QObject::connect(onTop<QPushButton>("actButton"), &QPushButton::clicked, top(), [&, page = top()]() {
    showSheet(page, [&](const RouteContext&) {
      auto* sheet = new BottomSheet;
      // The sheet's one choice fills the sheet, so it lies under the pointer
      // wherever the sheet opens.
      auto* choice = new QPushButton(QStringLiteral("Hold"), sheet);
      choice->setObjectName(QStringLiteral("holdButton"));
      choice->setFixedHeight(600);
      QObject::connect(choice, &QPushButton::clicked, sheet, [&picked, sheet]() {
        ++picked;
        sheet->finishWith(1);
      });
      sheet->body()->addWidget(choice);
      return sheet;
    });
  });
  auto* sheetOpener = onTop<QPushButton>("actButton");
  const QPoint at = centreInWindow(sheetOpener);
  QTest::mouseDClick(shell->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  processEvents();
  auto* sheet = topDialog<BottomSheet>(shell->navigator());
  ASSERT_TRUE(sheet) << "the first click opened the sheet";
  // The second press of the double click, as the window system sends it to
  // the sheet now under the pointer.
  auto* choice = sheet->findChild<QPushButton*>(QStringLiteral("holdButton"));
  const QPoint inSheet = choice->mapFromGlobal(shell->window()->mapToGlobal(at));
  QTest::mouseDClick(choice, Qt::LeftButton, Qt::NoModifier, choice->rect().contains(inSheet) ? inSheet : QPoint(5, 5));
  processEvents();
  EXPECT_EQ(picked, 0) << "the sheet's choice took the click that opened it";
}

// A question opened from a text field keeps no typed keys for that field:
// letters typed while it shows go nowhere, and a Return answers the question
// (its focused "Cancel") instead of being held and pressed in the field once
// the question has gone — which would act on the form unseen.
TEST_F(RouteKeyboardTest, AQuestionHoldsNoKeysForTheFieldBelowIt) {
  auto* field = onTop<QLineEdit>("scanLineEdit");
  int entered = 0;
  std::optional<bool> answer;
  QObject::connect(field, &QLineEdit::returnPressed, field, [&]() {
    ++entered;
    [](QWidget* page, std::optional<bool>* out) -> QCoro::Task<> {
      *out = co_await confirm(page,
                              {QStringLiteral("Discard changes?"), QStringLiteral("Your unsaved edits will be lost."),
                               QStringLiteral("Discard"), QStringLiteral("Keep editing")});
    }(top(), &answer);
  });
  field->setFocus();
  typeOnWindow(shell.get(), QStringLiteral("Golf"));
  pressOnWindow(shell.get(), Qt::Key_Return);
  processEvents();
  auto* question = topDialog<KitDialog>(shell->navigator());
  ASSERT_TRUE(question);
  typeOnWindow(question, QStringLiteral("zy"));
  pressOnWindow(question, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  processEvents();
  EXPECT_EQ(*answer, false) << "Return on the focused Keep editing";
  EXPECT_EQ(field->text(), QStringLiteral("Golf"));
  EXPECT_EQ(entered, 1) << "a Return was pressed in the field after the question";
  EXPECT_EQ(QApplication::focusWidget(), field) << "the keyboard is back in the field";
}

// A Return that answered a question acts once: held down, its repeats reach
// nothing below (the form's Return would create what the surveyor asked to
// leave), and pressed again at once by habit it does nothing more; a later
// Return acts as always.
TEST_F(RouteKeyboardTest, AReturnThatAnsweredAQuestionActsOnce) {
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(3000);
  auto* field = onTop<QLineEdit>("scanLineEdit");
  int entered = 0;
  QObject::connect(field, &QLineEdit::returnPressed, field, [&]() { ++entered; });
  std::optional<bool> answer;
  const auto ask = [&]() {
    answer.reset();
    [](QWidget* page, std::optional<bool>* out) -> QCoro::Task<> {
      *out = co_await confirm(page,
                              {QStringLiteral("Discard changes?"), QStringLiteral("Your unsaved edits will be lost."),
                               QStringLiteral("Discard"), QStringLiteral("Keep editing")});
    }(top(), &answer);
    processEvents();
    return topDialog<KitDialog>(shell->navigator());
  };
  field->setFocus();
  typeByHand(shell.get(), QStringLiteral("Golf"));

  // Held down: the press answers, the window system's repeats follow.
  KitDialog* question = ask();
  ASSERT_TRUE(question);
  QWindow* window = activeWindowOf(question);
  QTest::simulateEvent(window, true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false);
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  for (int i = 0; i < 4; ++i) {
    QTest::simulateEvent(activeWindowOf(shell.get()), false, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                         true);
    QTest::simulateEvent(activeWindowOf(shell.get()), true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
  }
  QTest::simulateEvent(activeWindowOf(shell.get()), false, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false);
  processEvents();
  EXPECT_EQ(*answer, false);
  EXPECT_EQ(entered, 0) << "the held Return's repeats reached the field";

  // Pressed twice by habit (the held one let go a moment ago).
  QTest::qWait(150);
  question = ask();
  ASSERT_TRUE(question);
  pressOnWindow(question, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  pressOnWindow(shell.get(), Qt::Key_Return);
  processEvents();
  EXPECT_EQ(entered, 0) << "the second Return acted below the question";
  EXPECT_EQ(field->text(), QStringLiteral("Golf"));

  QGuiApplication::styleHints()->setMouseDoubleClickInterval(1);
  QTest::qWait(150);  // a hand lets go and presses again
  pressOnWindow(shell.get(), Qt::Key_Return);
  EXPECT_EQ(entered, 1) << "a Return later acts as always";
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
}

// An Escape that closed a sheet is not repeated by a second one within the
// double-click time (the page stays); a later Escape goes back as always.
TEST_F(RouteKeyboardTest, ASecondEscapeRightAfterOneThatClosedASheetDoesNothingMore) {
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(3000);
  shell->navigator().pushNamed(QStringLiteral("/next"));
  processEvents();
  showSheet(top(), [](const RouteContext&) {
    auto* sheet = new BottomSheet;
    sheet->body()->addWidget(new QPushButton(QStringLiteral("Hold"), sheet));
    return sheet;
  });
  processEvents();
  auto* sheet = topDialog<BottomSheet>(shell->navigator());
  ASSERT_TRUE(sheet);
  pressOnWindow(sheet, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !topDialog<BottomSheet>(shell->navigator()); }));
  pressOnWindow(shell.get(), Qt::Key_Escape);
  processEvents();
  EXPECT_EQ(shell->navigator().routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/next")}));
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(1);
  QTest::qWait(150);  // a hand lets go and presses again
  pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return shell->navigator().routeNames() == QStringList{QStringLiteral("/")}; }));
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
}

// A row opens a sheet, the sheet's entry asks a question at once, and the
// question is cancelled: the keyboard is back on the row.
TEST_F(RouteKeyboardTest, TheFocusComesBackToTheRowThroughASheetAndItsQuestion) {
  auto* row = new PressableRow(top());
  row->setObjectName(QStringLiteral("jobRow"));
  setFocusKey(row, QStringLiteral("job-7"));
  row->setFixedHeight(60);
  static_cast<QVBoxLayout*>(top()->layout())->insertWidget(0, row);
  QObject::connect(row, &PressableRow::clicked, top(), [page = top()]() {
    [](QWidget* page) -> QCoro::Task<> {
      QPointer<QWidget> guard(page);
      const QVariant picked = co_await showSheet(page, [](const RouteContext&) {
        auto* sheet = new BottomSheet;
        auto* remove = new QPushButton(QStringLiteral("Delete job"), sheet);
        remove->setObjectName(QStringLiteral("deleteJobButton"));
        QObject::connect(remove, &QPushButton::clicked, sheet, [sheet]() { sheet->finishWith(1); });
        sheet->body()->addWidget(remove);
        return sheet;
      });
      if (!guard || !picked.isValid()) co_return;
      // The list reloads as the sheet closes: the row is drawn anew.
      delete guard->findChild<PressableRow*>(QStringLiteral("jobRow"));
      auto* again = new PressableRow(guard);
      again->setObjectName(QStringLiteral("jobRow"));
      setFocusKey(again, QStringLiteral("job-7"));
      again->setFixedHeight(60);
      static_cast<QVBoxLayout*>(guard->layout())->insertWidget(0, again);
      co_await confirm(
          guard, {QStringLiteral("Delete job?"), QStringLiteral("This cannot be undone."), QStringLiteral("Delete")});
    }(page);
  });
  processEvents();
  row->setFocus();
  const QPointer<QWidget> firstRow(row);
  pressOnWindow(shell.get(), Qt::Key_Return);
  processEvents();
  auto* sheet = topDialog<BottomSheet>(shell->navigator());
  ASSERT_TRUE(sheet);
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("deleteJobButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topDialog<KitDialog>(shell->navigator()) != nullptr; }));
  QTest::mouseClick(topDialog<KitDialog>(shell->navigator())->findChild<QPushButton*>(QStringLiteral("cancelButton")),
                    Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !topDialog<KitDialog>(shell->navigator()); }));
  activeWindowOf(shell.get());
  ASSERT_TRUE(firstRow.isNull()) << "the row was drawn anew";
  ASSERT_TRUE(waitUntil([&] {
    QWidget* focused = QApplication::focusWidget();
    return focused && focused->objectName() == QStringLiteral("jobRow");
  })) << "focus on "
      << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "none");
}

}  // namespace
}  // namespace tw::test
