// Keys the window system reports on the window under a dialog that is
// opening, before the dialog has the keyboard (shell/type_ahead.h): which
// dialogs take them, and where in the dialog they go.

#include "shell/type_ahead.h"
#include "screen_fixture.h"
#include "shared/widgets/form_fields.h"
#include "shell/kit_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

class TypeAheadTest : public TidewickTest, protected ScreenFixture {
 protected:
  void SetUp() override {
    useRoutes(pagesTable({QStringLiteral("/")}));
    activeWindowOf(shell.get());
    processEvents();
  }

  QWindow* page() { return shell->windowHandle(); }

  static void typeAhead(QWidget* window, const QString& letters) {
    for (const QChar c : letters) deliverTypeAhead(window, c.toUpper().unicode(), {}, QString(c));
  }
};

// A kit dialog that opens with no control focused takes the keys into the
// control its activation will focus: the first field of its scrolling column
// (the scroll area itself is passed over), which holds the keyboard from then
// on. One whose first control is a button (a question) takes none.
TEST_F(TypeAheadTest, AKitDialogWithNothingFocusedTakesKeysIntoItsFirstField) {
  for (const bool question : {false, true}) {
    SCOPED_TRACE(question ? "a question" : "a form");
    QPointer<KitDialog> dialog;
    auto answer = collect(nav().showDialog(QString(), [&](const RouteContext&) {
      dialog = new KitDialog;
      auto* layout = new QVBoxLayout(dialog);
      auto* scroll = new QScrollArea(dialog);
      auto* column = new QWidget;
      auto* columnLayout = new QVBoxLayout(column);
      if (question) columnLayout->addWidget(new QPushButton(QStringLiteral("Yes"), column));
      columnLayout->addWidget(makeLineField(QStringLiteral("firstLineEdit"), column));
      columnLayout->addWidget(makeLineField(QStringLiteral("secondLineEdit"), column));
      scroll->setWidget(column);
      scroll->setWidgetResizable(true);
      layout->addWidget(scroll);
      layout->addWidget(new QPushButton(QStringLiteral("Cancel"), dialog));
      return dialog;
    }));
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->focusWidget(), nullptr) << "the dialog is not active yet";
    auto* first = dialog->findChild<QLineEdit*>(QStringLiteral("firstLineEdit"));
    if (question) {
      EXPECT_EQ(typeAheadWindowFor(page()), nullptr);
    } else {
      EXPECT_EQ(typeAheadWindowFor(page()), dialog);
      typeAhead(dialog, QStringLiteral("Sal"));
      EXPECT_EQ(dialog->focusWidget(), first);
      processEvents();
      typeAhead(dialog, QStringLiteral("ina"));
      EXPECT_EQ(first->text(), QStringLiteral("Salina"));
      EXPECT_TRUE(dialog->findChild<QLineEdit*>(QStringLiteral("secondLineEdit"))->text().isEmpty());
    }
    dialog->dismiss();
    processEvents();
    EXPECT_TRUE(answer->done);
  }
}

// A window of another kind (Qt's file dialogs) takes the keys once it is
// registered, while its keyboard is in a text field; not when it is on a
// button, and not unregistered.
TEST_F(TypeAheadTest, ARegisteredDialogTakesKeysWhileItsKeyboardIsInAField) {
  const struct {
    const char* what;
    bool registered;
    bool onField;
    bool takes;
  } cases[] = {{"registered, on its field", true, true, true},
               {"registered, on a button", true, false, false},
               {"not registered", false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* dialog = new QDialog(shell.get());
    auto* layout = new QVBoxLayout(dialog);
    auto* button = new QPushButton(QStringLiteral("Open"), dialog);
    auto* name = new QLineEdit(dialog);
    layout->addWidget(button);
    layout->addWidget(name);
    (c.onField ? static_cast<QWidget*>(name) : button)->setFocus();
    if (c.registered) takeTypeAheadIntoFields(dialog);
    dialog->open();
    EXPECT_EQ(typeAheadWindowFor(page()), c.takes ? dialog : nullptr);
    if (c.takes) {
      typeAhead(dialog, QStringLiteral("report"));
      EXPECT_EQ(name->text(), QStringLiteral("report"));
    }
    EXPECT_EQ(typeAheadWindowFor(dialog->windowHandle()), nullptr) << "its own keys reach it";
    dialog->reject();
    delete dialog;
    processEvents();
  }
}

}  // namespace
