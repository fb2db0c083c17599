// The desktop's input rules, offscreen in the shell: the mouse wheel over a
// drop-down, a spin box or a slider without focus scrolls the form and
// changes no value; Enter presses a focused button, and in a dialog only its
// default button; "&" stays on buttons and field labels; the window's back
// action reaches the page on top wherever the focus is; Tab follows the form
// in reading order however its parts come and go (port fields chained by
// their text box); cards take the focus with a mark, and every other Tab
// stop without a mark of its own gets the kit's ring; a question opens on
// "Cancel" and is sized to its text; Qt's file dialog keeps its mnemonics.

#include "shell/desktop_input.h"
#include "app/tidewick_app.h"
#include "features/guide/guide_screen.h"
#include "features/hub/module_card.h"
#include "hub_test_modules.h"
#include "input_support.h"
#include "qt_printers.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shared/ports/port_catalog.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/port_field.h"
#include "shell/back_guard.h"
#include "shell/confirm_dialog.h"
#include "shell/focus_mark.h"
#include "shell/kit_dialog.h"
#include "shell/pressable_row.h"
#include "shell/screen_frame.h"
#include "shell/tab_order.h"
#include "shell/theme.h"
#include "visibility_checks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace tw::test {
namespace {

// A long form in the kit's scrolling body: a field, a drop-down, a spin box, a
// date, a slider, and filler enough to scroll.
class WheelForm final : public QWidget {
 public:
  WheelForm() {
    ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Form"));
    QVBoxLayout* column = frame->setScrollingBody(QStringLiteral("wheel"), {16, 8, 16, 8}, 8);
    scroll = findChild<QScrollArea*>(QStringLiteral("wheelScrollArea"));
    field = makeLineField(QStringLiteral("fieldLineEdit"), nullptr);
    combo = makeChoiceField(
        QStringLiteral("modeComboBox"),
        {QStringLiteral("Not set"), QStringLiteral("From amidships"), QStringLiteral("Trim factors (Vorn/Hinter)")}, 0,
        nullptr);
    spin = new QSpinBox;
    spin->setObjectName(QStringLiteral("countSpinBox"));
    spin->setRange(0, 20);
    spin->setValue(5);
    date = new QDateEdit(QDate(2025, 3, 5));
    date->setObjectName(QStringLiteral("dayDateEdit"));
    slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("levelSlider"));
    slider->setRange(0, 100);
    slider->setValue(50);
    for (int i = 0; i < 12; ++i) column->addWidget(new QLabel(QStringLiteral("Line %1").arg(i)));
    for (QWidget* w : std::initializer_list<QWidget*>{field, combo, spin, date, slider}) column->addWidget(w);
    for (int i = 0; i < 40; ++i) column->addWidget(new QLabel(QStringLiteral("Line %1").arg(i + 12)));
  }
  QString values() const {
    return QStringLiteral("%1|%2|%3|%4")
        .arg(combo->currentIndex())
        .arg(spin->value())
        .arg(date->date().toJulianDay())
        .arg(slider->value());
  }

  QScrollArea* scroll;
  QLineEdit* field;
  QComboBox* combo;
  QSpinBox* spin;
  QDateEdit* date;
  QSlider* slider;
};

class DesktopInputTest : public TidewickTest, protected ScreenFixture {
 protected:
  template <typename Page>
  Page* openPage() {
    RouteTable table = pagesTable({QStringLiteral("/")});
    table.add(QStringLiteral("/page"), [](const RouteContext&) { return new Page; });
    useRoutes(std::move(table));
    auto* page = static_cast<Page*>(open<QWidget>(QStringLiteral("/page")));
    activeWindowOf(shell.get());
    processEvents();
    return page;
  }
};

TEST_F(DesktopInputTest, TheWheelOverAControlWithoutFocusScrollsTheFormAndChangesNoValue) {
  auto* form = openPage<WheelForm>();
  ASSERT_TRUE(isDesktopInputInstalled());
  QScrollBar* bar = form->scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  form->field->setFocus();
  const QString before = form->values();
  const std::pair<const char*, QWidget*> controls[] = {
      {"drop-down", form->combo}, {"spin box", form->spin}, {"date", form->date}, {"slider", form->slider}};
  for (const auto& [name, control] : controls) {
    SCOPED_TRACE(name);
    // The wheel never gives these controls the focus.
    EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus);
    form->scroll->ensureWidgetVisible(control, 0, 200);
    processEvents();
    const int top = bar->value();
    turnWheel(control, -120);
    processEvents();
    EXPECT_EQ(form->values(), before);
    EXPECT_GT(bar->value(), top) << "the form scrolled down";
    EXPECT_EQ(QApplication::focusWidget(), form->field);
    turnWheel(control, 120);
    processEvents();
    EXPECT_EQ(form->values(), before);
    EXPECT_EQ(bar->value(), top) << "and back up";
  }

  // Focused, each takes the wheel as before: the wheel is for choosing there.
  for (const auto& [name, control] : controls) {
    SCOPED_TRACE(name);
    control->setFocus();
    form->scroll->ensureWidgetVisible(control, 0, 200);
    processEvents();
    const int top = bar->value();
    const QString unfocused = form->values();
    turnWheel(control, -120);
    processEvents();
    EXPECT_NE(form->values(), unfocused);
    EXPECT_EQ(bar->value(), top);
  }
}

// A text the program puts into the field that has the keyboard, before
// anything is typed into it, is selected whole: the next key replaces it
// rather than joining it. Typed text is the surveyor's: a text put in after
// it keeps the cursor at its end, and only the next one is selected again.
// So is a text put in while a dialog has the window's keyboard, once the
// window has it back; a field without the keyboard is left as it is.
// A field given the keyboard while a dialog had it, and scrolled out of
// sight meanwhile, is shown when the window takes the keyboard back: typing
// never goes where it cannot be seen.
TEST_F(DesktopInputTest, AFieldGivenTheKeyboardWhileADialogHadItIsShownWhenTheWindowTakesItBack) {
  auto* form = openPage<WheelForm>();
  shell->resize(1000, 500);
  processEvents();
  QScrollBar* bar = form->scroll->verticalScrollBar();
  bar->setValue(bar->maximum());
  processEvents();
  const auto inSight = [&] {
    const QRect shown(form->field->mapTo(form->scroll->viewport(), QPoint(0, 0)), form->field->size());
    return form->scroll->viewport()->rect().intersects(shown);
  };
  ASSERT_FALSE(inSight());
  auto answer = collect(nav().showDialog(QString(), [](const RouteContext&) { return new KitDialog; }));
  processEvents();
  auto* dialog = topDialog<KitDialog>(nav());
  ASSERT_TRUE(dialog);
  activeWindowOf(dialog);
  // The screen's answer to the dialog, as the data-mode entry gives its Coil
  // ID the keyboard back after the duplicate question.
  form->field->setFocus(Qt::OtherFocusReason);
  dialog->dismiss();
  ASSERT_TRUE(waitUntil([&] { return answer->done; }));
  activeWindowOf(shell.get());
  processEvents();
  EXPECT_EQ(QApplication::focusWidget(), form->field);
  EXPECT_TRUE(inSight());
}

TEST_F(DesktopInputTest, ATextArrivingInTheFieldWithTheKeyboardIsReplacedByTheNextKey) {
  auto* form = openPage<WheelForm>();
  QLineEdit* field = form->field;
  const std::pair<const char*, Qt::FocusReason> ways[] = {{"tabbed into", Qt::TabFocusReason},
                                                          {"clicked into", Qt::MouseFocusReason},
                                                          {"given by the program", Qt::OtherFocusReason}};
  for (const auto& [how, reason] : ways) {
    SCOPED_TRACE(how);
    field->clear();
    form->spin->setFocus();
    field->setFocus(reason);
    ASSERT_TRUE(field->hasFocus());
    field->setText(QStringLiteral("1.025"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("1.025"));
    QTest::keyClicks(field, QStringLiteral("1.020"));
    EXPECT_EQ(field->text(), QStringLiteral("1.020"));
    // Typed, then put in: the cursor stays at the end; put in again: selected.
    field->setText(QStringLiteral("1.030"));
    EXPECT_FALSE(field->hasSelectedText());
    field->setText(QStringLiteral("1.040"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("1.040"));
  }

  // A dialog holds the keyboard meanwhile: the field gets it back selected.
  field->clear();
  field->setFocus(Qt::TabFocusReason);
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &other; }));
  field->setText(QStringLiteral("180.0"));
  activeWindowOf(shell.get());
  ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
  QTest::keyClicks(field, QStringLiteral("175"));
  EXPECT_EQ(field->text(), QStringLiteral("175"));

  // Without the keyboard, a field is only given its text.
  form->spin->setFocus();
  field->setText(QStringLiteral("9"));
  EXPECT_FALSE(field->hasSelectedText());
}

// Enter and Return press a focused push or tool button as Space does; with a
// modifier, or on a disabled button, nothing happens.
TEST_F(DesktopInputTest, EnterPressesTheFocusedButton) {
  struct Buttons final : QWidget {
    Buttons() {
      auto* layout = new QVBoxLayout(this);
      push = new QPushButton(QStringLiteral("Create Job"), this);
      tool = makeIconButton(QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("toolButton"), this);
      layout->addWidget(push);
      layout->addWidget(tool);
      connect(push, &QPushButton::clicked, this, [this] { ++pushes; });
      connect(tool, &QToolButton::clicked, this, [this] { ++tools; });
    }
    QPushButton* push;
    QToolButton* tool;
    int pushes = 0;
    int tools = 0;
  };
  auto* page = openPage<Buttons>();
  page->push->setFocus(Qt::TabFocusReason);
  pressOnWindow(page, Qt::Key_Return);
  pressOnWindow(page, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(page->pushes, 2);
  pressOnWindow(page, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(page->pushes, 2);
  page->tool->setFocus(Qt::TabFocusReason);
  pressOnWindow(page, Qt::Key_Return);
  EXPECT_EQ(page->tools, 1);
  page->push->setFocus(Qt::TabFocusReason);
  page->push->setEnabled(false);
  QTest::keyClick(page->push, Qt::Key_Return);
  EXPECT_EQ(page->pushes, 2);
}

// A dialog with fields: Enter in a field presses the default button, and a
// dialog without one presses nothing (Qt would take "Cancel", the first
// button after the field); Enter on a focused button presses that one.
TEST_F(DesktopInputTest, EnterInADialogsFieldPressesOnlyItsDefaultButton) {
  useRoutes(pagesTable({QStringLiteral("/")}));
  activeWindowOf(shell.get());
  for (const bool withDefault : {true, false}) {
    SCOPED_TRACE(withDefault ? "with a default" : "without");
    QPointer<KitDialog> dialog;
    QStringList pressed;
    auto answer = collect(nav().showDialog(QString(), [&](const RouteContext&) {
      dialog = new KitDialog;
      auto* layout = new QVBoxLayout(dialog);
      auto* field = makeLineField(QStringLiteral("nameLineEdit"), dialog);
      auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
      auto* save = new QPushButton(QStringLiteral("Save"), dialog);
      save->setDefault(withDefault);
      for (QWidget* w : std::initializer_list<QWidget*>{field, cancel, save}) layout->addWidget(w);
      QObject::connect(cancel, &QPushButton::clicked, dialog, [&pressed] { pressed << QStringLiteral("Cancel"); });
      QObject::connect(save, &QPushButton::clicked, dialog, [&pressed] { pressed << QStringLiteral("Save"); });
      return dialog;
    }));
    processEvents();
    ASSERT_TRUE(dialog);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(pressed, withDefault ? QStringList{QStringLiteral("Save")} : QStringList());
    pressed.clear();
    auto* cancel = dialog->findChildren<QPushButton*>().first();
    cancel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_EQ(pressed, QStringList{QStringLiteral("Cancel")});
    dialog->dismiss();
    processEvents();
    EXPECT_TRUE(answer->done);
  }
}

// "&" is shown as it is on buttons and on the labels that name fields,
// whenever the text was set: before the widget was shown or after.
TEST_F(DesktopInputTest, AmpersandsStayOnButtonsAndFieldLabels) {
  struct Texts final : QWidget {
    Texts() {
      auto* layout = new QVBoxLayout(this);
      push = new QPushButton(QStringLiteral("Save & Scan Next"), this);
      check = new QCheckBox(QStringLiteral("Hatch & Sealing"), this);
      field = makeLineField(QStringLiteral("fieldLineEdit"), this);
      label = makeFieldLabel(QStringLiteral("Grade & notes"), field, this);
      plain = new QLabel(QStringLiteral("Past Jobs & Reports"), this);
      for (QWidget* w : std::initializer_list<QWidget*>{push, check, label, field, plain}) layout->addWidget(w);
    }
    QPushButton* push;
    QCheckBox* check;
    QLineEdit* field;
    QLabel* label;
    QLabel* plain;
  };
  auto* page = openPage<Texts>();
  EXPECT_EQ(shownText(*page->push), QStringLiteral("Save & Scan Next"));
  EXPECT_EQ(shownText(*page->check), QStringLiteral("Hatch & Sealing"));
  EXPECT_EQ(shownText(*page->label), QStringLiteral("Grade & notes"));
  EXPECT_EQ(page->plain->text(), QStringLiteral("Past Jobs & Reports")) << "a label without a buddy draws no mnemonic";
  // No "&" became a key: Alt+S does not press the button.
  int pressed = 0;
  QObject::connect(page->push, &QPushButton::clicked, page, [&pressed] { ++pressed; });
  pressOnWindow(page, Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(pressed, 0);

  // Texts set later, after the widgets were drawn.
  page->push->setText(QStringLiteral("Save & Exit"));
  page->label->setText(QStringLiteral("Cargo & cubic (optional)"));
  page->repaint();
  processEvents();
  EXPECT_EQ(shownText(*page->push), QStringLiteral("Save & Exit"));
  EXPECT_EQ(shownText(*page->label), QStringLiteral("Cargo & cubic (optional)"));
  page->push->repaint();
  EXPECT_EQ(shownText(*page->push), QStringLiteral("Save & Exit")) << "escaped once only";

  EXPECT_EQ(drawnMnemonicText(QStringLiteral("Save &Scan")), QStringLiteral("Save Scan"));
  EXPECT_EQ(drawnMnemonicText(withLiteralAmpersands(QStringLiteral("A & B && C"))), QStringLiteral("A & B && C"));
}

// A form page: a field, then a part that appears later, a grid whose cells
// were added column by column, a part rebuilt from scratch, a last field.
class ChangingForm final : public QWidget {
 public:
  ChangingForm() {
    ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Form"));
    column = frame->setScrollingBody(QStringLiteral("changing"), {16, 8, 16, 8}, 8);
    column->addWidget(edit("firstLineEdit"));
    later = new QWidget;
    auto* laterLayout = new QHBoxLayout(later);
    laterLayout->addWidget(edit("laterLeftLineEdit"));
    laterLayout->addWidget(edit("laterRightLineEdit"));
    later->hide();
    column->addWidget(later);
    auto* cells = new QGridLayout;
    // Column by column: reading order is row by row all the same.
    cells->addWidget(edit("floorT1LineEdit"), 0, 0);
    cells->addWidget(edit("ceilT1LineEdit"), 1, 0);
    cells->addWidget(edit("floorT2LineEdit"), 0, 1);
    cells->addWidget(edit("ceilT2LineEdit"), 1, 1);
    column->addLayout(cells);
    rebuilt = new QWidget;
    rebuilt->setLayout(new QVBoxLayout);
    column->addWidget(rebuilt);
    rebuild(1);
    column->addWidget(edit("lastLineEdit"));
  }
  void rebuild(int count) {
    for (QWidget* old : rebuilt->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
    for (int i = 0; i < count; ++i) {
      QLineEdit* e = edit("rowLineEdit");
      e->setProperty("row", i);
      rebuilt->layout()->addWidget(e);
    }
  }
  QLineEdit* edit(const char* name) {
    QLineEdit* e = makeLineField(QString::fromLatin1(name), nullptr);
    return e;
  }
  // The focused fields' names as Tab visits them from the first field, once round.
  QStringList tabRound() {
    QStringList names;
    auto* first = findChild<QLineEdit*>(QStringLiteral("firstLineEdit"));
    first->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 20; ++i) {
      QWidget* focused = QApplication::focusWidget();
      if (!focused || (i > 0 && focused == first)) break;
      QString name = focused->objectName();
      if (focused->property("row").isValid()) name += QString::number(focused->property("row").toInt());
      names << name;
      QTest::keyClick(focused, Qt::Key_Tab);
    }
    return names;
  }

  QVBoxLayout* column;
  QWidget* later;
  QWidget* rebuilt;
};

TEST_F(DesktopInputTest, TabFollowsTheFormInReadingOrderWhateverAppearsLater) {
  auto* form = openPage<ChangingForm>();
  const QStringList cells{QStringLiteral("floorT1LineEdit"), QStringLiteral("floorT2LineEdit"),
                          QStringLiteral("ceilT1LineEdit"), QStringLiteral("ceilT2LineEdit")};
  const QString first = QStringLiteral("firstLineEdit");
  // After the last field, round to the title bar's back button.
  const QStringList last{QStringLiteral("lastLineEdit"), QStringLiteral("backButton")};
  const QStringList rows{QStringLiteral("rowLineEdit0")};
  EXPECT_EQ(form->tabRound(), QStringList{first} + cells + rows + last);

  // A part shown later stands where it is on the screen.
  form->later->show();
  const QStringList later{QStringLiteral("laterLeftLineEdit"), QStringLiteral("laterRightLineEdit")};
  EXPECT_EQ(form->tabRound(), QStringList{first} + later + cells + rows + last);
  // A part rebuilt with new fields: in order on the next turn of the event
  // loop, without the page asking for it.
  form->later->hide();
  form->rebuild(3);
  processEvents();
  const QStringList threeRows{QStringLiteral("rowLineEdit0"), QStringLiteral("rowLineEdit1"),
                              QStringLiteral("rowLineEdit2")};
  EXPECT_EQ(form->tabRound(), QStringList{first} + cells + threeRows + last);
  // The scroll area holding them is passed over: every stop has a mark.
  EXPECT_EQ(form->findChild<QScrollArea*>(QStringLiteral("changingScrollArea"))->focusPolicy(), Qt::NoFocus);
}

// The window's back action: Escape, Alt+Left and the mouse's Back button reach
// the page on top wherever the focus is: nowhere, on the window after a dialog
// closed, or on a widget of the page below.
class FieldPage final : public QWidget {
 public:
  FieldPage() {
    ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Field"));
    field = makeLineField(QStringLiteral("fieldLineEdit"), nullptr);
    frame->setScrollingBody(QStringLiteral("field"), {16, 8, 16, 8}, 8)->addWidget(field);
  }
  QLineEdit* field;
};

class GuardedPage final : public QWidget {
 public:
  GuardedPage() {
    ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Guarded"));
    field = makeLineField(QStringLiteral("guardedLineEdit"), nullptr);
    frame->setScrollingBody(QStringLiteral("guarded"), {16, 8, 16, 8}, 8)->addWidget(field);
    new BackGuard(this, frame, [this]() { return finish(this); });
  }
  static QCoro::Task<bool> finish(GuardedPage* page) {
    ++page->runs;
    co_return page->answer;
  }
  QLineEdit* field;
  int runs = 0;
  bool answer = false;
};

TEST_F(DesktopInputTest, BackReachesThePageOnTopWhereverTheFocusIs) {
  RouteTable table = pagesTable({QStringLiteral("/")});
  table.add(QStringLiteral("/field"), [](const RouteContext&) { return new FieldPage; });
  table.add(QStringLiteral("/guarded"), [](const RouteContext&) { return new GuardedPage; });
  useRoutes(std::move(table));
  activeWindowOf(shell.get());
  const QStringList hubOnly{QStringLiteral("/")};

  // Focus nowhere.
  open<QWidget>(QStringLiteral("/field"));
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  pressOnWindow(shell.get(), Qt::Key_Escape);
  EXPECT_EQ(nav().routeNames(), hubOnly);

  // After a dialog closed.
  auto* page = static_cast<FieldPage*>(open<QWidget>(QStringLiteral("/field")));
  page->field->setFocus();
  auto answer = collect(nav().showDialog(QString(), [](const RouteContext&) { return new KitDialog; }));
  processEvents();
  topDialog<KitDialog>(nav())->dismiss();
  ASSERT_TRUE(waitUntil([&] { return answer->done; }));
  pressOnWindow(shell.get(), Qt::Key_Escape);
  EXPECT_EQ(nav().routeNames(), hubOnly);

  // A field of the page below holds the focus: the guarded page on top runs
  // its guard, once for each press, and the page below stays.
  page = static_cast<FieldPage*>(open<QWidget>(QStringLiteral("/field")));
  auto* guarded = static_cast<GuardedPage*>(open<QWidget>(QStringLiteral("/guarded")));
  page->field->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), page->field);
  pressOnWindow(shell.get(), Qt::Key_Escape);
  processEvents();
  EXPECT_EQ(guarded->runs, 1);
  EXPECT_EQ(nav().routeNames().size(), 3);
  pressOnWindow(shell.get(), Qt::Key_Left, Qt::AltModifier);
  processEvents();
  EXPECT_EQ(guarded->runs, 2);
  QTest::mouseClick(page->field, Qt::BackButton);
  processEvents();
  EXPECT_EQ(guarded->runs, 3);
  guarded->answer = true;
  pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return nav().routeNames().size() == 2; }));
  EXPECT_EQ(nav().currentRoute()->name(), QStringLiteral("/field"));

  // Escape that a field uses for itself stays with the field; on the first
  // page it does nothing.
  nav().popUntil(QStringLiteral("/"));
  processEvents();
  pressOnWindow(shell.get(), Qt::Key_Escape);
  EXPECT_EQ(nav().routeNames(), hubOnly);
}

// A card that acts on a click takes the focus from Tab, shows the kit's ring
// and acts on Enter and Space.
TEST_F(DesktopInputTest, ACardTakesTheFocusWithARingAndActsOnEnterAndSpace) {
  struct Cards final : QWidget {
    Cards() {
      ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Cards"));
      QVBoxLayout* column = frame->setScrollingBody(QStringLiteral("cards"), {16, 8, 16, 8}, 8);
      field = makeLineField(QStringLiteral("fieldLineEdit"), nullptr);
      column->addWidget(field);
      card = new PressableRow;
      card->setObjectName(QStringLiteral("deductionsPressableRow"));
      card->setAttribute(Qt::WA_StyledBackground, true);
      card->setStyleSheet(QStringLiteral("tw--PressableRow { background: %1; border-radius: 12px; }")
                              .arg(colors().surfaceContainerLow.name()));
      card->setFixedHeight(72);
      auto* inside = new QVBoxLayout(card);
      inside->addWidget(new QLabel(QStringLiteral("Deductions")));
      column->addWidget(card);
      QObject::connect(card, &PressableRow::clicked, this, [this] { ++clicks; });
    }
    QLineEdit* field;
    PressableRow* card;
    int clicks = 0;
  };
  auto* page = openPage<Cards>();
  const auto ringAt = [](QWidget* w) {
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, 1).name() == colors().primary.name();
  };
  EXPECT_FALSE(ringAt(page->card));
  page->field->setFocus(Qt::TabFocusReason);
  pressOnWindow(page, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), page->card);
  EXPECT_TRUE(ringAt(page->card));
  saveScreenShotAsIs(shell.get(), QStringLiteral("focused_card"));
  pressOnWindow(page, Qt::Key_Return);
  pressOnWindow(page, Qt::Key_Space);
  EXPECT_EQ(page->clicks, 2);
}

// The hub: every Tab stop has a mark, the first one included (the settings
// button, then the module cards; the scroll area around the cards is passed
// over).
TEST_F(DesktopInputTest, EveryTabStopOfTheHubHasAMark) {
  RouteTable table;
  table.add(QStringLiteral("/"), [](const RouteContext&) { return makeThreeModuleHub(); });
  useRoutes(std::move(table));
  activeWindowOf(shell.get());
  processEvents();
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  QStringList stops;
  for (int i = 0; i < 4; ++i) {
    pressOnWindow(shell.get(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    stops << focused->objectName();
    // The mark: the primary colour along the stop's top edge.
    const QImage image = focused->grab().toImage();
    bool marked = false;
    for (int x = 0; x < image.width() && !marked; ++x) {
      for (int y = 0; y < 3 && !marked; ++y) marked = image.pixelColor(x, y).name() == colors().primary.name();
    }
    EXPECT_TRUE(marked) << focused->objectName().toStdString();
    if (i < 2) saveScreenShotAsIs(shell.get(), QStringLiteral("hub_focus_stop%1").arg(i + 1));
  }
  EXPECT_EQ(stops, (QStringList{QStringLiteral("settingsButton"), QStringLiteral("draftSurveyCard"),
                                QStringLiteral("stowagePlanCard"), QStringLiteral("toolsCard")}));
}

TEST_F(DesktopInputTest, TheGuidesSearchFieldHasTheFocusWhenTheGuideOpens) {
  RouteTable table = pagesTable({QStringLiteral("/")});
  table.add(QStringLiteral("/guide"), [](const RouteContext&) {
    ModuleGuide guide;
    guide.title = QStringLiteral("Draft Survey Guide");
    guide.sections = {GuideSection{QStringLiteral("Getting started"),
                                   QStringLiteral("Open a job."),
                                   {QStringLiteral("Create the job.")},
                                   std::nullopt,
                                   {QStringLiteral("start")}}};
    return new GuideScreen(guide);
  });
  useRoutes(std::move(table));
  activeWindowOf(shell.get());
  auto* guide = open<GuideScreen>(QStringLiteral("/guide"));
  ASSERT_TRUE(guide);
  EXPECT_EQ(QApplication::focusWidget(), guide->searchField());
  pressOnWindow(shell.get(), Qt::Key_S);
  EXPECT_EQ(guide->searchField()->text(), QStringLiteral("s"));
  // The section's header is a card: Tab reaches it, Enter opens it.
  guide->searchField()->clear();
  pressOnWindow(shell.get(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), guide->tiles().first()->header());
  pressOnWindow(shell.get(), Qt::Key_Return);
  EXPECT_TRUE(guide->tiles().first()->isExpanded());
}

// Port fields made before the rows around them, one of them without a parent
// and placed later, as the cargo intake's port rows are.
class PortRowsForm final : public QWidget {
 public:
  PortRowsForm() {
    ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Ports"));
    QVBoxLayout* column = frame->setScrollingBody(QStringLiteral("ports"), {16, 8, 16, 8}, 8);
    catalog = std::make_unique<PortCatalog>();
    auto* early = new PortField(QStringLiteral("Loadport"), nullptr, catalog.get());
    early->setObjectName(QStringLiteral("earlyPortField"));
    column->addWidget(makeLineField(QStringLiteral("firstLineEdit"), nullptr));
    for (int i = 0; i < 2; ++i) {
      auto* row = new QWidget;
      auto* line = new QHBoxLayout(row);
      auto* port = new PortField(QStringLiteral("Port name (optional)"), nullptr, catalog.get());
      port->setObjectName(QStringLiteral("row%1PortField").arg(i));
      auto* draft = makeLineField(QStringLiteral("row%1DraftLineEdit").arg(i), nullptr);
      line->addWidget(draft);
      line->insertWidget(0, port);
      column->addWidget(row);
    }
    column->addWidget(early);
    column->addWidget(makeLineField(QStringLiteral("lastLineEdit"), nullptr));
  }
  std::unique_ptr<PortCatalog> catalog;
};

TEST_F(DesktopInputTest, TabReachesEveryControlOfAFormWithPortFieldsAndComesRound) {
  auto* form = openPage<PortRowsForm>();
  processEvents();
  const auto portEdit = [form](const char* name) {
    return form->findChild<PortField*>(QLatin1String(name))->lineEdit();
  };
  form->findChild<QLineEdit*>(QStringLiteral("firstLineEdit"))->setFocus(Qt::TabFocusReason);
  QList<QWidget*> walk;
  for (int i = 0; i < 12; ++i) {
    walk << QApplication::focusWidget();
    pressOnWindow(shell.get(), Qt::Key_Tab);
  }
  const QList<QWidget*> expected{form->findChild<QLineEdit*>(QStringLiteral("firstLineEdit")),
                                 portEdit("row0PortField"),
                                 form->findChild<QLineEdit*>(QStringLiteral("row0DraftLineEdit")),
                                 portEdit("row1PortField"),
                                 form->findChild<QLineEdit*>(QStringLiteral("row1DraftLineEdit")),
                                 portEdit("earlyPortField"),
                                 form->findChild<QLineEdit*>(QStringLiteral("lastLineEdit")),
                                 form->findChild<QToolButton*>(QStringLiteral("backButton"))};
  ASSERT_GE(walk.size(), expected.size() + 1);
  EXPECT_EQ(walk.mid(0, expected.size()), expected);
  EXPECT_EQ(walk[expected.size()], expected.first()) << "round to the first field";
  // Shift+Tab from the first field walks the same round the other way.
  expected.first()->setFocus(Qt::TabFocusReason);
  QList<QWidget*> back;
  for (int i = 0; i < expected.size(); ++i) {
    pressOnWindow(shell.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    back.prepend(QApplication::focusWidget());
  }
  EXPECT_EQ(back, expected);
}

// Every kind of Tab stop without a mark of its own, with what it is.
class MarkedControls final : public QWidget {
 public:
  MarkedControls() {
    ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Marks"));
    QVBoxLayout* column = frame->setScrollingBody(QStringLiteral("marks"), {24, 16, 24, 16}, 16);
    auto* combo =
        makeChoiceField(QStringLiteral("modeComboBox"), {QStringLiteral("Not set"), QStringLiteral("Aft")}, 0, nullptr);
    auto* check = new QCheckBox(QStringLiteral("Cloud sync"));
    check->setObjectName(QStringLiteral("syncCheckBox"));
    auto* swatch = new QToolButton;
    swatch->setObjectName(QStringLiteral("swatchToolButton"));
    swatch->setFixedSize(36, 36);
    swatch->setStyleSheet(
        QStringLiteral("QToolButton { background: #c62828; border: 3px solid #c62828; "
                       "border-radius: 18px; }"));
    swatch->setProperty(kFocusRingRadiusProperty, 18);
    auto* spin = new QSpinBox;
    spin->setObjectName(QStringLiteral("countSpinBox"));
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("levelSlider"));
    auto* plain = new QPushButton(QStringLiteral("Plain"));
    plain->setObjectName(QStringLiteral("plainButton"));
    auto* text = new QScrollArea;
    text->setObjectName(QStringLiteral("resultsScrollArea"));
    text->setFixedHeight(120);
    text->setWidgetResizable(true);
    auto* words = new QLabel(QStringLiteral("Results\n\nDisplacement 12 345.678 mt"));
    text->setWidget(words);
    for (QWidget* w : std::initializer_list<QWidget*>{combo, check, swatch, spin, slider, plain, text})
      column->addWidget(w, 0, Qt::AlignLeft);
    text->setMinimumWidth(300);
    column->addStretch(1);
  }
};

// The ring's four edge midpoints in the window's picture: the kit's primary
// colour there (or close to it, drawn smooth).
bool ringAround(const QImage& window, QWidget* shellWidget, const QWidget* ring) {
  const QRect r(ring->mapTo(shellWidget, QPoint(0, 0)), ring->size());
  const QPoint points[] = {{r.center().x(), r.top() + 1},
                           {r.center().x(), r.bottom() - 1},
                           {r.left() + 1, r.center().y()},
                           {r.right() - 1, r.center().y()}};
  const QColor primary = colors().primary;
  for (const QPoint& p : points) {
    bool found = false;
    for (int dx = -1; dx <= 1 && !found; ++dx) {
      for (int dy = -1; dy <= 1 && !found; ++dy) {
        const QColor c = window.pixelColor(p + QPoint(dx, dy));
        found = std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green()) +
                    std::abs(c.blue() - primary.blue()) <
                60;
      }
    }
    if (!found) return false;
  }
  return true;
}

TEST_F(DesktopInputTest, EveryTabStopWithoutAMarkOfItsOwnGetsTheKitsRing) {
  auto* page = openPage<MarkedControls>();
  const char* names[] = {"modeComboBox", "syncCheckBox", "swatchToolButton", "countSpinBox",
                         "levelSlider",  "plainButton",  "resultsScrollArea"};
  // The page opened on its first field, the drop-down: none has the focus.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  processEvents();
  const QImage unfocused = shell->grab().toImage();
  for (const char* name : names) {
    SCOPED_TRACE(name);
    auto* control = page->findChild<QWidget*>(QLatin1String(name));
    ASSERT_TRUE(control);
    control->setFocus(Qt::TabFocusReason);
    processEvents();
    QWidget* ring = shownFocusMark();
    ASSERT_TRUE(ring);
    const QRect around(ring->mapTo(page, QPoint(0, 0)), ring->size());
    const QRect onPage(control->mapTo(page, QPoint(0, 0)), control->size());
    EXPECT_TRUE(around.contains(onPage) || onPage.contains(around)) << "the ring stands on the control's edge";
    // At most a small gap and the ring's 2 px on either side.
    EXPECT_LE(std::abs(around.width() - onPage.width()), 10);
    const QImage focused = shell->grab().toImage();
    EXPECT_TRUE(ringAround(focused, shell.get(), ring)) << "a ring of the primary colour";
    EXPECT_FALSE(ringAround(unfocused, shell.get(), ring)) << "not there before";
    if (std::string(name) == "swatchToolButton" || std::string(name) == "modeComboBox")
      saveScreenShotAsIs(shell.get(), QStringLiteral("focus_mark_") + QLatin1String(name));
  }
  // A field draws its own ring: no second one.
  auto* field = makeLineField(QStringLiteral("ownLineEdit"), page);
  field->show();
  field->setFocus(Qt::TabFocusReason);
  processEvents();
  EXPECT_EQ(shownFocusMark(), nullptr);
}

// A question opens on "Cancel", its default button, with its mark: Enter
// answers no; Tab then Enter answers yes. A long question shows whole.
TEST_F(DesktopInputTest, AQuestionStartsOnItsDefaultButtonAndShowsItsWholeText) {
  useRoutes(pagesTable({QStringLiteral("/")}));
  activeWindowOf(shell.get());
  const ConfirmRequest request{
      QStringLiteral("Copy as new interim?"),
      QStringLiteral("Copy the Interim 2 survey's figures into a new Interim 3? The Interim 2 stays as it is."),
      QStringLiteral("Copy"), QStringLiteral("Cancel"), ConfirmStyle::Filled};
  for (const bool enterOnly : {true, false}) {
    SCOPED_TRACE(enterOnly ? "Enter" : "Tab, Enter");
    auto answer = collectValue(confirm(shell.get(), request));
    processEvents();
    auto* dialog = topDialog<ConfirmDialog>(nav());
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == dialog->cancelButton(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    EXPECT_TRUE(dialog->cancelButton()->isDefault());
    EXPECT_TRUE(everyLabelWhole(dialog)) << "the question is sized to its text";
    // A long question takes the dialog's full width and reads in two lines,
    // not in a narrow column.
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("messageLabel"));
    EXPECT_EQ(dialog->width(), dialog->maximumWidth());
    EXPECT_LE(message->height(), 2 * message->fontMetrics().lineSpacing() + 4);
    if (enterOnly) saveScreenShots(shell.get(), QStringLiteral("confirm_dialog_focus"));
    if (!enterOnly) {
      pressOnWindow(dialog, Qt::Key_Tab);
      ASSERT_EQ(QApplication::focusWidget(), dialog->confirmButton());
    }
    pressOnWindow(dialog, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return answer->done; }));
    EXPECT_EQ(answer->value, !enterOnly);
  }
}

// Qt's file dialog keeps "File &name:" and "&Open" as Qt made them (a mnemonic
// each), with the program's input rules installed; the program's own button
// in the same process still shows its "&".
TEST_F(DesktopInputTest, QtsFileDialogKeepsItsMnemonicsAndTheProgramsButtonsTheirAmpersands) {
  ASSERT_TRUE(isDesktopInputInstalled());
  QFileDialog dialog(nullptr, QStringLiteral("Open"), env.scratchDir());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.show();
  processEvents();
  dialog.repaint();
  QStringList mnemonics;
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (!label->buddy() || label->text().isEmpty()) continue;
    EXPECT_FALSE(label->text().contains(QStringLiteral("&&"))) << label->text().toStdString();
    mnemonics << label->text();
  }
  EXPECT_TRUE(mnemonics.contains(QStringLiteral("File &name:"))) << mnemonics.join(QLatin1Char('|')).toStdString();
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_TRUE(buttons);
  for (QAbstractButton* button : buttons->buttons())
    EXPECT_FALSE(button->text().contains(QStringLiteral("&&"))) << button->text().toStdString();
  EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("&Open"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.repaint();
  processEvents();
  EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text(), QStringLiteral("&Save"));
  dialog.hide();

  QPushButton own(QStringLiteral("Save & Scan Next"));
  own.show();
  processEvents();
  EXPECT_EQ(shownText(own), QStringLiteral("Save & Scan Next"));
}

}  // namespace
}  // namespace tw::test
