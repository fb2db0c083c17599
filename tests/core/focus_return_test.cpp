// The focus's way back, in the shell offscreen: a list rebuilt under its
// focused row gives the focus back to the row of the same item, never to the
// button after the list (which Enter would then press); a page, dialog or
// sheet that closes gives it back to the control that opened it (a row, a
// tool button that takes no click focus), also when the list below was
// rebuilt meanwhile or right after; a focused button that is disabled for a
// while keeps it. A page opens with the keyboard on its first field, never on
// its back arrow.

#include "shell/focus_return.h"
#include "core/async/tasks.h"
#include "input_support.h"
#include "qt_printers.h"
#include "screen_fixture.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/confirm_dialog.h"
#include "shell/first_focus.h"
#include "shell/pressable_row.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw::test {
namespace {

// How a page throws its rows away when it draws them again.
enum class Rebuild {
  HideThenDeleteLater,  // the job cards
  DeleteLaterOnly,      // rows left standing until the next turn
  DeleteAtOnce,         // rows deleted while one has the focus
  LoadingPageBetween,   // the loading circle for a turn, then the rows
};

std::string rebuildName(Rebuild rebuild) {
  switch (rebuild) {
    case Rebuild::HideThenDeleteLater: return "HideThenDeleteLater";
    case Rebuild::DeleteLaterOnly: return "DeleteLaterOnly";
    case Rebuild::DeleteAtOnce: return "DeleteAtOnce";
    case Rebuild::LoadingPageBetween: return "LoadingPageBetween";
  }
  return "?";
}

// Rows of items, each a pressable row with a delete tool button, and "Add"
// after them: the data-creating neighbour.
class ItemListPage final : public QWidget {
 public:
  ItemListPage() {
    ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Items"));
    pages = new LoadStatePages(QStringLiteral("itemPagesStackedWidget"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    rowsHost = new QWidget(content);
    rows = new QVBoxLayout(rowsHost);
    column->addWidget(rowsHost);
    add = new QPushButton(QStringLiteral("Add Item"), content);
    add->setObjectName(QStringLiteral("addButton"));
    setButtonStyle(add, ButtonStyle::Outlined);
    column->addWidget(add);
    column->addStretch(1);
    pages->setContent(content);
    frame->setBody(pages);
    connect(add, &QPushButton::clicked, this, [this]() { ++adds; });
    auto* aware = new RouteAwareness(this);
    connect(aware, &RouteAwareness::nextPopped, this, [this]() { rebuild(reloadStyle); });
    drawRows();
    pages->showContent();
  }

  void rebuild(Rebuild style) {
    ++generation;
    if (style == Rebuild::LoadingPageBetween) {
      pages->showLoading();
      processEvents();
    }
    while (QLayoutItem* item = rows->takeAt(0)) {
      if (QWidget* old = item->widget()) {
        if (style == Rebuild::HideThenDeleteLater) old->hide();
        if (style == Rebuild::DeleteAtOnce) {
          delete old;
        } else {
          old->deleteLater();
        }
      }
      delete item;
    }
    drawRows();
    pages->showContent();
  }

  PressableRow* row(int item) const {
    for (auto* r : findChildren<PressableRow*>(QStringLiteral("itemRow"))) {
      if (r->isVisible() && focusKey(r) == QStringLiteral("item-%1").arg(item)) return r;
    }
    return nullptr;
  }

  LoadStatePages* pages;
  QWidget* rowsHost;
  QVBoxLayout* rows;
  QPushButton* add;
  Rebuild reloadStyle = Rebuild::HideThenDeleteLater;
  int generation = 0;
  int adds = 0;
  QList<int> opened;
  QList<int> deleteAsked;

 private:
  void drawRows() {
    for (int item = 1; item <= 3; ++item) {
      auto* row = new PressableRow;
      row->setObjectName(QStringLiteral("itemRow"));
      row->setProperty("generation", generation);
      setFocusKey(row, QStringLiteral("item-%1").arg(item));
      row->setMinimumHeight(56);
      auto* line = new QHBoxLayout(row);
      line->addWidget(new QLabel(QStringLiteral("Item %1").arg(item)), 1);
      auto* remove = new QToolButton(row);
      remove->setObjectName(QStringLiteral("deleteToolButton"));
      remove->setText(QStringLiteral("Delete"));
      line->addWidget(remove);
      rows->addWidget(row);
      connect(row, &PressableRow::clicked, this, [this, item]() {
        opened << item;
        if (Navigator* nav = Navigator::of(this)) nav->pushNamed(QStringLiteral("/item"));
      });
      connect(remove, &QToolButton::clicked, this, [this, item]() {
        deleteAsked << item;
        runAndForget(confirm(this, {QStringLiteral("Delete item?"), QString(), QStringLiteral("Delete")}));
      });
    }
  }
};

class FocusReturnTest : public TidewickTest, protected ScreenFixture {
 protected:
  ItemListPage* openList() {
    RouteTable table = pagesTable({QStringLiteral("/"), QStringLiteral("/item")});
    table.add(QStringLiteral("/list"), [](const RouteContext&) { return new ItemListPage; });
    useRoutes(std::move(table));
    activeWindowOf(shell.get());
    auto* page = static_cast<ItemListPage*>(open<QWidget>(QStringLiteral("/list")));
    processEvents();
    return page;
  }
};

class RebuildUnderFocusTest : public FocusReturnTest, public ::testing::WithParamInterface<Rebuild> {};

TEST_P(RebuildUnderFocusTest, TheRowOfTheSameItemGetsTheFocusBackAndEnterOpensIt) {
  ItemListPage* page = openList();
  ASSERT_TRUE(page);
  page->row(2)->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), page->row(2));
  QList<QWidget*> focused;
  QObject watching;
  QObject::connect(qApp, &QApplication::focusChanged, &watching, [&](QWidget*, QWidget* now) { focused << now; });

  page->rebuild(GetParam());
  processEvents();
  ASSERT_TRUE(waitUntil([&] { return page->row(2) && QApplication::focusWidget() == page->row(2); }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
  EXPECT_EQ(page->row(2)->property("generation").toInt(), 1) << "the rebuilt row, not the old one";
  EXPECT_FALSE(focused.contains(page->add)) << "the button after the list never had the focus";
  EXPECT_FALSE(focused.contains(page->row(3))) << "nor the next row";

  pressOnWindow(shell.get(), Qt::Key_Return);
  EXPECT_EQ(page->opened, QList<int>{2});
  EXPECT_EQ(page->adds, 0);
}

INSTANTIATE_TEST_SUITE_P(Styles, RebuildUnderFocusTest,
                         ::testing::Values(Rebuild::HideThenDeleteLater, Rebuild::DeleteLaterOnly,
                                           Rebuild::DeleteAtOnce, Rebuild::LoadingPageBetween),
                         [](const auto& info) { return rebuildName(info.param); });

// What opened a page or a question gets the focus back when it closes, also
// when the list below is rebuilt as it shows again; Enter then does what it
// did before, on the same item.
TEST_F(FocusReturnTest, WhatOpenedAPageOrAQuestionHasTheFocusWhenItCloses) {
  struct Case {
    const char* name;
    Rebuild reload;
    std::function<void(ItemListPage*)> open;  // on item 2
    std::function<void()> close;
    const char* focusedName;
  };
  const auto pressEnterOnRow = [](ItemListPage* page) {
    page->row(2)->setFocus(Qt::TabFocusReason);
    pressOnWindow(page, Qt::Key_Return);
  };
  const auto clickRow = [](ItemListPage* page) { QTest::mouseClick(page->row(2), Qt::LeftButton); };
  const auto clickDelete = [](ItemListPage* page) {
    // The tool button takes no focus from a click: the field keeps it.
    page->add->setFocus();
    QTest::mouseClick(page->row(2)->findChild<QToolButton*>(QStringLiteral("deleteToolButton")), Qt::LeftButton);
  };
  const auto escape = [this]() { pressOnWindow(shell.get(), Qt::Key_Escape); };
  const auto altLeft = [this]() { pressOnWindow(shell.get(), Qt::Key_Left, Qt::AltModifier); };
  const auto cancel = [this]() {
    auto* dialog = topDialog<ConfirmDialog>(nav());
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  };
  const Case cases[] = {
      {"Enter on a row, Escape", Rebuild::HideThenDeleteLater, pressEnterOnRow, escape, "itemRow"},
      {"click on a row, Alt+Left", Rebuild::DeleteLaterOnly, clickRow, altLeft, "itemRow"},
      {"click on a row, Escape, loading first", Rebuild::LoadingPageBetween, clickRow, escape, "itemRow"},
      {"click on Delete, Cancel", Rebuild::HideThenDeleteLater, clickDelete, cancel, "deleteToolButton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemListPage* page = openList();
    ASSERT_TRUE(page && page->row(2));
    page->reloadStyle = c.reload;
    c.open(page);
    processEvents();
    ASSERT_NE(nav().currentRoute()->widget(), page);
    c.close();
    ASSERT_TRUE(waitUntil([&] { return nav().currentRoute()->widget() == page; }));
    processEvents();
    // The window is active again once a question over it closed (the window
    // system's part, which the offscreen platform leaves out).
    activeWindowOf(shell.get());
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused) << "nothing";
    EXPECT_EQ(focused->objectName(), QLatin1String(c.focusedName));
    EXPECT_TRUE(page->row(2) && (focused == page->row(2) || page->row(2)->isAncestorOf(focused)))
        << "not on the second item's row";
    EXPECT_EQ(page->row(2)->property("generation").toInt(), 1) << "the list was drawn again";

    // Enter (Space on the tool button) does it again, on the same item.
    const QList<int> openedBefore = page->opened;
    pressOnWindow(shell.get(), focused->objectName() == QLatin1String("itemRow") ? Qt::Key_Return : Qt::Key_Space);
    processEvents();
    EXPECT_EQ(page->adds, 0);
    if (focused->objectName() == QLatin1String("itemRow")) {
      EXPECT_EQ(page->opened, openedBefore + QList<int>{2});
    } else {
      EXPECT_EQ(page->deleteAsked, (QList<int>{2, 2}));
      ASSERT_TRUE(
          expectConfirm({QStringLiteral("Delete item?"), QString(), QStringLiteral("Delete")}, ConfirmAnswer::Cancel));
    }
    nav().popUntil(QStringLiteral("/"));
    processEvents();
  }
}

// The list redrawn while the page it opened is on top (a sync's reload): the
// row of the same item gets the focus when the page closes.
TEST_F(FocusReturnTest, AListRedrawnWhileCoveredGivesTheFocusToTheNewRowOfTheItem) {
  ItemListPage* page = openList();
  ASSERT_TRUE(page);
  page->reloadStyle = Rebuild::DeleteAtOnce;
  QTest::mouseClick(page->row(3), Qt::LeftButton);
  processEvents();
  page->rebuild(Rebuild::DeleteAtOnce);
  processEvents();
  pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page->row(3); }));
  EXPECT_EQ(page->row(3)->property("generation").toInt(), 2);
}

// A focused button disabled while its work runs: Qt would hand its focus to
// the next control; it waits on the page and comes back with the button.
TEST_F(FocusReturnTest, AFocusedButtonDisabledForAWhileKeepsTheFocus) {
  ItemListPage* page = openList();
  ASSERT_TRUE(page);
  page->add->setFocus(Qt::TabFocusReason);
  page->add->setEnabled(false);
  processEvents();
  QWidget* meanwhile = QApplication::focusWidget();
  EXPECT_TRUE(!meanwhile || meanwhile == page || !page->isAncestorOf(meanwhile))
      << meanwhile->objectName().toStdString();
  // Enter meanwhile presses nothing.
  pressOnWindow(shell.get(), Qt::Key_Return);
  EXPECT_TRUE(page->opened.isEmpty());
  EXPECT_TRUE(page->deleteAsked.isEmpty());
  page->add->setEnabled(true);
  processEvents();
  EXPECT_EQ(QApplication::focusWidget(), page->add);
}

// A page with a title bar (a route lies below it, so it has a back arrow),
// a button, a picker that a field label names, and a text field; the fields
// in a content page that shows a moment later when it loads (with a key
// typed before, or not); its own first control chosen when it picks one.
enum class PageKind { Form, Loading, LoadingTypedFirst, OwnChoice };

std::string pageKindName(const ::testing::TestParamInfo<PageKind>& info) {
  switch (info.param) {
    case PageKind::Form: return "Form";
    case PageKind::Loading: return "Loading";
    case PageKind::LoadingTypedFirst: return "LoadingTypedFirst";
    case PageKind::OwnChoice: return "OwnChoice";
  }
  return "?";
}

class FirstFieldPage final : public QWidget {
 public:
  explicit FirstFieldPage(PageKind kind) {
    ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Form"));
    auto* pages = new LoadStatePages(QStringLiteral("formStackedWidget"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(new QPushButton(QStringLiteral("Scan particulars")));
    auto* picker = new QPushButton(QStringLiteral("Choose…"));
    picker->setObjectName(QStringLiteral("damagePickerButton"));
    auto* label = new QLabel(QStringLiteral("Damage type"));
    label->setBuddy(picker);
    column->addWidget(label);
    column->addWidget(picker);
    auto* notes = new QLineEdit;
    notes->setObjectName(QStringLiteral("notesLineEdit"));
    column->addWidget(notes);
    if (kind == PageKind::OwnChoice) focusWhenFirstShown(this, notes);
    pages->setContent(content);
    frame->setBody(pages);
    if (kind == PageKind::Loading || kind == PageKind::LoadingTypedFirst) {
      pages->showLoading();
      QTimer::singleShot(30, pages, [pages]() { pages->showContent(); });
    } else {
      pages->showContent();
    }
  }
};

class FirstFieldTest : public FocusReturnTest, public ::testing::WithParamInterface<PageKind> {};

TEST_P(FirstFieldTest, APageOpensOnItsFirstFieldNeverOnItsBackArrow) {
  const PageKind kind = GetParam();
  RouteTable table = pagesTable({QStringLiteral("/")});
  table.add(QStringLiteral("/form"), [kind](const RouteContext&) { return new FirstFieldPage(kind); });
  useRoutes(std::move(table));
  activeWindowOf(shell.get());
  QWidget* page = open<QWidget>(QStringLiteral("/form"));
  ASSERT_TRUE(page);
  if (kind == PageKind::LoadingTypedFirst) pressOnWindow(shell.get(), Qt::Key_Tab);
  const QString before = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
  ASSERT_TRUE(waitUntil([&] {
    return page->findChild<QWidget*>(QStringLiteral("notesLineEdit")) == nullptr ||
           page->findChild<QWidget*>(QStringLiteral("notesLineEdit"))->isVisible();
  }));
  processEvents(10);
  const QString focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
  switch (kind) {
    case PageKind::Form:
    case PageKind::Loading: EXPECT_EQ(focused, QStringLiteral("damagePickerButton")); break;
    case PageKind::LoadingTypedFirst: EXPECT_EQ(focused, before) << "the surveyor's Tab stands"; break;
    case PageKind::OwnChoice: EXPECT_EQ(focused, QStringLiteral("notesLineEdit")); break;
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, FirstFieldTest,
                         ::testing::Values(PageKind::Form, PageKind::Loading, PageKind::LoadingTypedFirst,
                                           PageKind::OwnChoice),
                         pageKindName);

}  // namespace
}  // namespace tw::test
