// The port field driven offscreen: typing, the suggestion list, keys and clicks.

#include "shared/widgets/port_field.h"
#include "shared/ports/port_catalog.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace tw;
using namespace tw::test;

namespace {

// Twelve ports whose names start with "Sa" (more than one list holds), and a
// port without country.
const QByteArray kList = R"([
{"code":"ESSDR","name":"Santander","country":"Spain","lat":43.46,"lon":-3.8},
{"code":"BRSSZ","name":"Santos","country":"Brazil","lat":-23.95,"lon":-46.33},
{"code":"USSAV","name":"Savannah","country":"United States","lat":32.08,"lon":-81.09},
{"code":"WPI28370","name":"Saint Petersburg","country":"Russian Federation","lat":59.88,"lon":30.21},
{"code":"CLSAI","name":"San Antonio","country":"Chile","lat":-33.59,"lon":-71.62},
{"code":"ESSCT","name":"Santa Cruz de Tenerife","country":"Spain","lat":28.47,"lon":-16.25},
{"code":"JPSKT","name":"Sakata","country":"Japan","lat":38.92,"lon":139.83},
{"code":"MASFI","name":"Safi","country":"Morocco","lat":32.3,"lon":-9.24},
{"code":"EGSGA","name":"Safaga","country":"Egypt","lat":26.73,"lon":33.94},
{"code":"JPSBS","name":"Saganoseki","country":"Japan","lat":33.25,"lon":131.88},
{"code":"ESSAG","name":"Sagunto","country":"Spain","lat":39.65,"lon":-0.22},
{"code":"THSAT","name":"Sattahip","country":"Thailand","lat":12.65,"lon":100.9},
{"code":"XXNOC","name":"Nocountry Bay","country":null,"lat":1,"lon":2}
])";

void sendKey(QWidget* target, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}

void type(QWidget* target, const QString& text) {
  for (QChar c : text) sendKey(target, c.toUpper().unicode(), QString(c));
}

void clickRow(QListWidget* list, int row) {
  const QPoint pos = list->visualItemRect(list->item(row)).center();
  const QPoint global = list->viewport()->mapToGlobal(pos);
  QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &release);
}

QList<QString> codesOf(const QList<Port>& ports) {
  QList<QString> codes;
  for (const Port& p : ports) codes << p.code;
  return codes;
}

class PortFieldTest : public TidewickTest {
 protected:
  void SetUp() override {
    QFile file(env.scratchDir() + QStringLiteral("/ports.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kList);
    file.close();
    catalog = std::make_unique<PortCatalog>(file.fileName());
  }

  // A form holding the field, shown; waits until the field's load finished.
  PortField* showForm(int width = 360) {
    form = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(form.get());
    auto* field = new PortField(QStringLiteral("Port"), form.get(), catalog.get());
    layout->addWidget(field);
    form->resize(width, 120);
    form->show();
    EXPECT_TRUE(waitUntil([&] { return catalog->loadedPorts().has_value(); }));
    processEvents();
    return field;
  }

  std::unique_ptr<PortCatalog> catalog;
  std::unique_ptr<QWidget> form;
};

TEST_F(PortFieldTest, TwoCharactersOpenTheListOfUpToEightRows) {
  PortField* field = showForm();
  QLineEdit* edit = field->lineEdit();
  EXPECT_EQ(edit->objectName(), QStringLiteral("portLineEdit"));
  EXPECT_EQ(field->findChild<QLabel*>(QStringLiteral("portFieldLabel"))->text(), QStringLiteral("Port"));

  type(edit, QStringLiteral("s"));
  EXPECT_FALSE(field->suggestionPopup()->isVisible());
  type(edit, QStringLiteral("a"));
  ASSERT_TRUE(field->suggestionPopup()->isVisible());
  QListWidget* list = field->findChild<QListWidget*>(QStringLiteral("portSuggestionListWidget"));
  ASSERT_EQ(list, field->suggestionList());
  ASSERT_EQ(list->count(), 8);
  EXPECT_EQ(codesOf(field->suggestions()),
            (QList<QString>{"ESSDR", "BRSSZ", "USSAV", "WPI28370", "CLSAI", "ESSCT", "JPSKT", "MASFI"}));
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("Santos"));
  EXPECT_EQ(list->item(1)->data(PortField::DetailRole).toString(), QString::fromUtf8("BRSSZ · Brazil"));
  EXPECT_EQ(field->highlightedIndex(), 0);

  // Blanks around a single letter are not two characters.
  edit->clear();
  type(edit, QStringLiteral(" s "));
  EXPECT_FALSE(field->suggestionPopup()->isVisible());
}

TEST_F(PortFieldTest, ListIsAsWideAsTheFieldAndAtMost320High) {
  PortField* field = showForm(260);
  type(field->lineEdit(), QStringLiteral("sa"));
  QFrame* popup = field->suggestionPopup();
  ASSERT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->width(), field->lineEdit()->width());
  EXPECT_LT(popup->width(), 400);
  EXPECT_LE(popup->height(), PortField::kMaxListHeight);
  EXPECT_EQ(popup->pos(), field->lineEdit()->mapToGlobal(QPoint(0, field->lineEdit()->height())));
}

TEST_F(PortFieldTest, FieldNotLaidOutGivesA400PixelList) {
  awaitTask(catalog->load());
  PortField field(QStringLiteral("Port"), nullptr, catalog.get());
  type(field.lineEdit(), QStringLiteral("sant"));
  ASSERT_TRUE(field.suggestionPopup()->isVisible());
  EXPECT_EQ(field.suggestionPopup()->width(), PortField::kFallbackListWidth);
}

TEST_F(PortFieldTest, TypingBeforeTheCatalogLoadedShowsNothingUntilTheNextKeystroke) {
  PortField field(QStringLiteral("Port"), nullptr, catalog.get());  // never shown: nothing loads
  type(field.lineEdit(), QStringLiteral("san"));
  EXPECT_FALSE(field.suggestionPopup()->isVisible());
  awaitTask(catalog->load());
  EXPECT_FALSE(field.suggestionPopup()->isVisible());
  type(field.lineEdit(), QStringLiteral("t"));
  ASSERT_TRUE(field.suggestionPopup()->isVisible());
  EXPECT_EQ(codesOf(field.suggestions()), (QList<QString>{"ESSDR", "BRSSZ", "ESSCT"}));
}

TEST_F(PortFieldTest, ArrowsMoveTheHighlightAndEnterWritesTheLabel) {
  PortField* field = showForm();
  QLineEdit* edit = field->lineEdit();
  type(edit, QStringLiteral("sa"));
  QListWidget* list = field->suggestionList();

  sendKey(edit, Qt::Key_Down);
  EXPECT_EQ(field->highlightedIndex(), 1);
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_TRUE(list->item(1)->isSelected());
  sendKey(edit, Qt::Key_Up);
  sendKey(edit, Qt::Key_Up);  // wraps to the last row
  EXPECT_EQ(field->highlightedIndex(), 7);
  // The highlighted row is scrolled into view.
  const QRect rowRect = list->visualItemRect(list->item(7));
  EXPECT_TRUE(list->viewport()->rect().contains(rowRect.center()));
  sendKey(edit, Qt::Key_Down);
  sendKey(edit, Qt::Key_Down);
  EXPECT_EQ(field->highlightedIndex(), 1);

  sendKey(edit, Qt::Key_Return);
  EXPECT_EQ(edit->text(), QStringLiteral("Santos, Brazil"));
  EXPECT_EQ(edit->cursorPosition(), edit->text().size());
  EXPECT_FALSE(edit->hasSelectedText());
  EXPECT_FALSE(field->suggestionPopup()->isVisible());

  // Editing the chosen text offers suggestions for the new text.
  for (int i = 0; i < 8; ++i) sendKey(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), QStringLiteral("Santos"));
  type(edit, QStringLiteral("x"));
  EXPECT_FALSE(field->suggestionPopup()->isVisible());  // nothing matches "santosx"
  sendKey(edit, Qt::Key_Backspace);
  ASSERT_TRUE(field->suggestionPopup()->isVisible());
  EXPECT_EQ(codesOf(field->suggestions()), (QList<QString>{"BRSSZ"}));

  // Enter on a closed list is left to the form.
  sendKey(edit, Qt::Key_Escape);
  EXPECT_FALSE(field->suggestionPopup()->isVisible());
  sendKey(edit, Qt::Key_Return);
  EXPECT_EQ(edit->text(), QStringLiteral("Santos"));
}

// A name typed at a surveyor's pace, 20 ms a key, from the moment the field
// takes the keyboard: every letter is in the text and its search (the list
// is a window that never takes the keyboard), the first match is
// highlighted, and Enter writes its label.
TEST_F(PortFieldTest, ANameTypedAtPaceIsSearchedWholeAndEnterPicksTheFirstMatch) {
  PortField* field = showForm();
  QLineEdit* edit = field->lineEdit();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == form.get(); }));
  const struct {
    const char* typed;
    const char* chosen;
  } rows[] = {{"Santos", "Santos, Brazil"}, {"Sattahip", "Sattahip, Thailand"}, {"Safaga", "Safaga, Egypt"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    edit->clear();
    edit->setFocus(Qt::TabFocusReason);
    for (const QChar c : QString::fromLatin1(row.typed)) {
      QTest::keyClick(form->windowHandle(), c.toLatin1());
      QTest::qWait(20);
    }
    EXPECT_EQ(edit->text(), QString::fromLatin1(row.typed));
    ASSERT_TRUE(field->suggestionPopup()->isVisible());
    EXPECT_EQ(field->highlightedIndex(), 0);
    EXPECT_EQ(field->suggestions().front().name, QString::fromLatin1(row.typed));
    QTest::keyClick(form->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(edit->text(), QString::fromLatin1(row.chosen));
    EXPECT_FALSE(field->suggestionPopup()->isVisible());
    EXPECT_TRUE(edit->hasFocus());
  }
}

TEST_F(PortFieldTest, ClickingARowChoosesIt_PortWithoutCountryWritesTheNameOnly) {
  PortField* field = showForm();
  QLineEdit* edit = field->lineEdit();
  type(edit, QStringLiteral("noc"));
  ASSERT_TRUE(field->suggestionPopup()->isVisible());
  ASSERT_EQ(field->suggestionList()->count(), 1);
  EXPECT_EQ(field->suggestionList()->item(0)->data(PortField::DetailRole).toString(), QString::fromUtf8("XXNOC · "));
  clickRow(field->suggestionList(), 0);
  EXPECT_EQ(edit->text(), QStringLiteral("Nocountry Bay"));
  EXPECT_EQ(edit->cursorPosition(), edit->text().size());
  EXPECT_FALSE(field->suggestionPopup()->isVisible());
}

TEST_F(PortFieldTest, FailedLoadIsLoggedAndTheFieldStaysAPlainTextField) {
  static QStringList messages;
  messages.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (message.startsWith(QStringLiteral("PortField:"))) messages << message;
      });
  PortCatalog missing(env.scratchDir() + QStringLiteral("/absent.json"));
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* field = new PortField(QStringLiteral("Port"), &form, &missing);
  layout->addWidget(field);
  form.show();
  const bool logged = waitUntil([] { return !messages.isEmpty(); });
  qInstallMessageHandler(previous);
  ASSERT_TRUE(logged);
  EXPECT_TRUE(messages.first().startsWith(QStringLiteral("PortField: catalogue load failed: cannot read ")))
      << messages.first().toStdString();

  type(field->lineEdit(), QStringLiteral("santos"));
  EXPECT_EQ(field->text(), QStringLiteral("santos"));
  EXPECT_FALSE(field->suggestionPopup()->isVisible());
}

}  // namespace
