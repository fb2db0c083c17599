// The keyboard on the kit's controls, offscreen in the shell: a control
// standing for a text box of its own (a port field) is chained next to its
// box, so Tab reaches every control and comes round to the first however the
// form was put together; every Tab stop without a mark of its own gets the
// kit's ring; a question opens on its default button "Cancel" and is sized to
// its text; Qt's own file dialog keeps its mnemonics while the program's
// buttons keep their "&".

#include "input_support.h"
#include "qt_printers.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shared/ports/port_catalog.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/port_field.h"
#include "shell/confirm_dialog.h"
#include "shell/desktop_input.h"
#include "shell/focus_mark.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"
#include "visibility_checks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw::test {
namespace {

class KeyboardMarksTest : public TidewickTest, protected ScreenFixture {
 protected:
  template <typename Page>
  Page* openMarksPage() {
    RouteTable table = pagesTable({QStringLiteral("/")});
    table.add(QStringLiteral("/page"), [](const RouteContext&) { return new Page; });
    useRoutes(std::move(table));
    auto* page = static_cast<Page*>(open<QWidget>(QStringLiteral("/page")));
    activeWindowOf(shell.get());
    processEvents();
    return page;
  }
  static QString focusedName() {
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QStringLiteral("<nothing>");
  }
};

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

TEST_F(KeyboardMarksTest, TabReachesEveryControlOfAFormWithPortFieldsAndComesRound) {
  auto* form = openMarksPage<PortRowsForm>();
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

TEST_F(KeyboardMarksTest, EveryTabStopWithoutAMarkOfItsOwnGetsTheKitsRing) {
  auto* page = openMarksPage<MarkedControls>();
  const char* names[] = {"modeComboBox", "syncCheckBox", "swatchToolButton", "countSpinBox",
                         "levelSlider",  "plainButton",  "resultsScrollArea"};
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
    EXPECT_LE(std::abs(around.width() - onPage.width()), 8);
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
TEST_F(KeyboardMarksTest, AQuestionStartsOnItsDefaultButtonAndShowsItsWholeText) {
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
        << focusedName().toStdString();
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
TEST_F(KeyboardMarksTest, QtsFileDialogKeepsItsMnemonicsAndTheProgramsButtonsTheirAmpersands) {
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
