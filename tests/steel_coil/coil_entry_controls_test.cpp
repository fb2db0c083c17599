/*
 * Exercises the input widgets of the coil entry form one at a time: damages, label photo, product
 * type, silver nitrate result and extracted text fields, plus the silver nitrate reminder dialog.
 * Widget tests build the widget directly, find its children by object name, send clicks or keys
 * and compare what comes back through callbacks or signals. The reminder and screenshot tests need
 * a page to open on, so they go through the shell and its routes. The last test mainly produces
 * pictures and checks only that they could be saved.
 */
#include "input_support.h"
#include "modules/steel_coil/v2/screens/issue_selector_screen.h"
#include "modules/steel_coil/v2/widgets/damages_section.h"
#include "modules/steel_coil/v2/widgets/extracted_field_row.h"
#include "modules/steel_coil/v2/widgets/label_photo_capture.h"
#include "modules/steel_coil/v2/widgets/product_type_selector.h"
#include "modules/steel_coil/v2/widgets/silver_nitrate_reminder.h"
#include "modules/steel_coil/v2/widgets/silver_nitrate_selector.h"
#include "photos/photo_test_support.h"
#include "qt_printers.h"
#include "screen_fixture.h"
#include "shell/kit_dialog.h"
#include "shell/theme.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw::coil {
namespace {

// Clicks a check box or radio button on its text, where it takes clicks.
void clickText(QAbstractButton* button) {
  // QTest clicks the centre of a widget when given no position. In a wide row the centre can lie
  // to the right of the words, where a radio button ignores the press, so the click goes 12 pixels
  // in from the left at half height.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(12, button->height() / 2));
}

using test::findIn;

class CoilEntryControlsTest : public test::TidewickTest, protected test::ScreenFixture {
 protected:
  QWidget* page() {
    // With a shell already present the routes stay as they are, so calling this again does not
    // replace a page that is in use.
    if (!hasShell()) useRoutes(test::pagesTable({QStringLiteral("/")}));
    return nav().currentRoute()->widget();
  }
  // Saves the picture under $TW_SCREENSHOT_DIR when set, else in the scratch folder.
  void save(const QPixmap& shot, const QString& name) {
    const QByteArray dir = qgetenv("TW_SCREENSHOT_DIR");
    // An unset and an empty variable both read as an empty byte array, so both fall back to the
    // scratch folder.
    const QString path = (dir.isEmpty() ? env.scratchDir() : QString::fromLocal8Bit(dir)) + QLatin1Char('/') + name;
    // QPixmap::save() does not create folders: a screenshot folder that does not exist fails the
    // test here. The picture format follows from the suffix in the name.
    EXPECT_TRUE(shot.save(path));
  }
};

TEST_F(CoilEntryControlsTest, DamagesSectionShowsChipsInOrderAndRemovesByCloseMark) {
  DamagesSection section;
  QStringList edits;
  QStringList removed;
  section.setOnEdit([&] { edits << QStringLiteral("edit"); });
  section.setOnRemove([&](const QString& id) { removed << id; });
  section.resize(400, 200);
  section.show();
  EXPECT_TRUE(findIn<QLabel>(&section, "noDamagesLabel")->isVisible());
  EXPECT_EQ(findIn<QPushButton>(&section, "editDamagesButton")->text(), QStringLiteral("Add damages"));

  // One issue for each way a chip can be labelled: a known code alone, a known code with a cause,
  // and a code the catalogue does not know.
  section.setIssues({{QStringLiteral("PKG_TORN"), std::nullopt},
                     {QStringLiteral("RUST_LIGHT"), QStringLiteral("CAUSE_SEAWATER")},
                     {QStringLiteral("OLD_GONE"), std::nullopt}});
  // Lets pending layout and show events run, so the chips have their places before they are read
  // and clicked.
  test::processEvents();
  EXPECT_FALSE(findIn<QLabel>(&section, "noDamagesLabel")->isVisible());
  EXPECT_EQ(findIn<QPushButton>(&section, "editDamagesButton")->text(), QStringLiteral("Edit damages"));
  // Direct children come back in the order they were added to the parent, which lets the labels be
  // compared with the order given to setIssues().
  const QList<QFrame*> chips =
      findIn<QWidget>(&section, "damageChipsWidget")
          ->findChildren<QFrame*>(QStringLiteral("issueChipFrame"), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(chips.size(), 3);
  QStringList labels;
  for (QFrame* chip : chips) labels << findIn<QLabel>(chip, "issueChipLabel")->text();
  // A cause is joined to the damage name with a dash. An unknown code is still shown, as "?" plus
  // the code, so a stored damage does not vanish from the form.
  EXPECT_EQ(labels, (QStringList{"Torn wrappers", "Light surface rust — Fresh from seawater ingress", "?OLD_GONE"}));
  EXPECT_EQ(DamagesSection::colorFor({QStringLiteral("PKG_TORN"), std::nullopt}), QColor(0xF9, 0xA8, 0x25));
  EXPECT_EQ(DamagesSection::colorFor({QStringLiteral("OLD_GONE"), std::nullopt}), QColor(0x9E, 0x9E, 0x9E));
  // The search is case-sensitive, so the style sheet has to hold the colour in lower case, as
  // QColor::name() writes it.
  EXPECT_TRUE(chips[0]->styleSheet().contains(QStringLiteral("#f9a825")));

  // The close mark reports the code of its own chip and must not count as a press on the edit
  // button as well.
  QTest::mouseClick(findIn<QToolButton>(chips[0], "removeIssueButton"), Qt::LeftButton);
  EXPECT_EQ(removed, QStringList{QStringLiteral("PKG_TORN")});
  EXPECT_TRUE(edits.isEmpty());
  QTest::mouseClick(findIn<QPushButton>(&section, "editDamagesButton"), Qt::LeftButton);
  EXPECT_EQ(edits.size(), 1);
}

TEST_F(CoilEntryControlsTest, ReminderShowsOnEveryTenthCountOnly) {
  QWidget* context = page();
  // Zero is the special case: it divides by ten without remainder, yet nothing has been saved, so
  // no reminder may appear.
  for (int count : {0, 9, 11, 15}) {
    // The page and the count are passed as parameters, not captured. A coroutine copies its
    // parameters into its own frame, while the captures of this temporary lambda are gone once the
    // statement ends, possibly before the coroutine resumes.
    auto shown = test::collect([](const QWidget* c, int n) -> QCoro::Task<QVariant> {
      co_await maybeShowSilverNitrateReminder(c, n);
      co_return QVariant(true);
    }(context, count));
    test::processEvents();
    EXPECT_TRUE(shown->done) << count;
    EXPECT_FALSE(test::topDialog(nav())) << count;
  }
  for (int count : {10, 20, 30}) {
    auto shown = test::collect([](const QWidget* c, int n) -> QCoro::Task<QVariant> {
      co_await maybeShowSilverNitrateReminder(c, n);
      co_return QVariant(true);
    }(context, count));
    test::processEvents();
    auto* dialog = test::topDialog<KitDialog>(nav());
    ASSERT_TRUE(dialog) << count;
    // The call stays suspended for as long as the dialog is open, so a caller that awaits it goes
    // on only after the surveyor has answered.
    EXPECT_FALSE(shown->done);
    EXPECT_EQ(findIn<QLabel>(dialog, "titleLabel")->text(), QStringLiteral("Silver Nitrate Test Reminder"));
    const QString text = findIn<QLabel>(dialog, "messageLabel")->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("You've saved %1 coils in this session.").arg(count)))
        << text.toStdString();
    if (count == 10) {
      EXPECT_EQ(text, QStringLiteral("You've saved 10 coils in this session. Remember to run the silver nitrate "
                                     "(chloride) test periodically to check for salt-water contamination."));
      QTest::keyClick(dialog, Qt::Key_Escape);  // closing it otherwise works as well
    } else {
      QTest::mouseClick(findIn<QPushButton>(dialog, "dismissButton"), Qt::LeftButton);
    }
    // Waits for the closed dialog to finish its call; otherwise the next count could find the old
    // dialog on top and check the wrong text.
    ASSERT_TRUE(test::waitUntil([&] { return shown->done; })) << count;
  }
}

TEST_F(CoilEntryControlsTest, LabelPhotoCaptureTileAndPhoto) {
  LabelPhotoCapture capture;
  int captures = 0;
  int recaptures = 0;
  capture.setOnCapture([&] { ++captures; });
  capture.resize(480, 320);
  capture.show();
  auto* tile = findIn<QWidget>(&capture, "captureLabelTile");
  EXPECT_TRUE(tile->isVisible());
  EXPECT_EQ(findIn<QLabel>(&capture, "captureLabelTitleLabel")->text(), QStringLiteral("Capture Label Photo"));
  EXPECT_EQ(findIn<QLabel>(&capture, "captureLabelHintLabel")->text(), QStringLiteral("Required to start a coil"));
  capture.setBusy(true);
  EXPECT_TRUE(findIn<QWidget>(&capture, "captureLabelProgressCircle")->isVisible());
  // While busy the tile stays on screen but takes no click, so a second capture cannot start
  // during the first.
  QTest::mouseClick(tile, Qt::LeftButton);
  EXPECT_EQ(captures, 0);
  capture.setBusy(false);
  QTest::mouseClick(tile, Qt::LeftButton);
  EXPECT_EQ(captures, 1);

  // A photo without a re-capture action: no button.
  test::writeJpeg(env.path(QStringLiteral("photos/1/coils/2/label.jpg")), QSize(320, 240));
  capture.setPhotoPath(QStringLiteral("photos/1/coils/2/label.jpg"));
  EXPECT_FALSE(tile->isVisible());
  EXPECT_FALSE(findIn<QPushButton>(&capture, "recaptureLabelButton")->isVisible());
  // The relative photo path is resolved to a full one some time after setPhotoPath(), so the test
  // waits. It stops here on failure because the next line dereferences the value.
  ASSERT_TRUE(test::waitUntil([&] { return capture.absolutePath().has_value(); }));
  EXPECT_EQ(*capture.absolutePath(), env.path(QStringLiteral("photos/1/coils/2/label.jpg")));
  EXPECT_FALSE(findIn<QWidget>(&capture, "labelPhotoProgressCircle")->isVisible());

  // Set while the photo is already showing: the button has to appear at once, without the path
  // being set again.
  capture.setOnRecapture([&] { ++recaptures; });
  auto* recapture = findIn<QPushButton>(&capture, "recaptureLabelButton");
  EXPECT_TRUE(recapture->isVisible());
  capture.setBusy(true);
  EXPECT_FALSE(recapture->isEnabled());
  capture.setBusy(false);
  QTest::mouseClick(recapture, Qt::LeftButton);
  EXPECT_EQ(recaptures, 1);
  // Clearing the path brings the tile back and drops the resolved path immediately, with no wait
  // in between.
  capture.setPhotoPath(std::nullopt);
  EXPECT_TRUE(tile->isVisible());
  EXPECT_FALSE(capture.absolutePath().has_value());
}

TEST_F(CoilEntryControlsTest, ProductTypeSelectorShowsOtherFieldOnlyForOther) {
  ProductTypeSelector selector;
  QList<ProductType> chosen;
  // Stands in for the form that owns the selector: it takes the reported choice and hands it back
  // through setProductType().
  QObject::connect(&selector, &ProductTypeSelector::productTypeChosen, &selector, [&](ProductType type) {
    chosen << type;
    selector.setProductType(type);
  });
  // A check returns the message to show, or nullopt when the text is fine. Trimming makes a field
  // of blanks count as empty.
  selector.setOtherCheck([](const QString& text) -> std::optional<QString> {
    if (text.trimmed().isEmpty()) return QStringLiteral("Specify product type");
    return std::nullopt;
  });
  selector.show();
  for (const char* name : {"crRadioButton", "hrRadioButton", "otherRadioButton"})
    EXPECT_FALSE(findIn<QRadioButton>(&selector, name)->isChecked()) << name;
  EXPECT_EQ(findIn<QRadioButton>(&selector, "crRadioButton")->text(), QStringLiteral("CR (Cold Rolled)"));
  EXPECT_EQ(findIn<QRadioButton>(&selector, "hrRadioButton")->text(), QStringLiteral("HR (Hot Rolled)"));
  auto* other = findIn<QLineEdit>(&selector, "otherProductTypeLineEdit");
  EXPECT_FALSE(other->isVisible());
  EXPECT_FALSE(findIn<QLabel>(&selector, "productTypeErrorLabel")->isVisible());

  clickText(findIn<QRadioButton>(&selector, "otherRadioButton"));
  // Exactly one entry: setProductType(), called from inside the handler, must not emit the signal
  // again.
  EXPECT_EQ(chosen, QList<ProductType>{ProductType::other});
  EXPECT_TRUE(other->isVisible());
  // The field is still empty, so validate() refuses and also puts the check's message in the label
  // below the field.
  EXPECT_FALSE(selector.validate());
  EXPECT_EQ(findIn<QLabel>(&selector, "otherProductTypeErrorLabel")->text(), QStringLiteral("Specify product type"));
  // Typed letters are turned into capitals as they arrive: "alu" is held as "ALU".
  QTest::keyClicks(other, QStringLiteral("alu"));
  EXPECT_EQ(other->text(), QStringLiteral("ALU"));
  EXPECT_TRUE(selector.validate());

  clickText(findIn<QRadioButton>(&selector, "hrRadioButton"));
  EXPECT_FALSE(other->isVisible());
  selector.setErrorText(QStringLiteral("Select a product type"));
  EXPECT_TRUE(findIn<QLabel>(&selector, "productTypeErrorLabel")->isVisible());
}

// A new coil with no type chosen: Tab into the group lands on its first
// choice, not on the last coil's, so Tab then Space picks what it shows.
TEST_F(CoilEntryControlsTest, TabIntoAProductTypeGroupWithNothingChosenLandsOnItsFirstChoice) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* before = new QLineEdit(&form);
  layout->addWidget(before);
  auto* selector = new ProductTypeSelector(&form);
  layout->addWidget(selector);
  QObject::connect(selector, &ProductTypeSelector::productTypeChosen, selector,
                   [selector](ProductType type) { selector->setProductType(type); });
  // Keyboard focus exists only in an active window; without this, focusWidget() would not follow
  // the Tab below.
  test::activeWindowOf(&form);
  auto* hr = findIn<QRadioButton>(selector, "hrRadioButton");
  auto* cr = findIn<QRadioButton>(selector, "crRadioButton");
  // HR is picked first on purpose. It leaves the group with a choice that was made and then
  // cleared, the state in which Tab could wrongly return to HR.
  hr->setFocus(Qt::MouseFocusReason);
  test::pressOnWindow(&form, Qt::Key_Space);
  ASSERT_TRUE(hr->isChecked());
  // The next coil starts without a type.
  selector->setProductType(std::nullopt);
  before->setFocus();
  test::pressOnWindow(&form, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), cr);
  test::pressOnWindow(&form, Qt::Key_Space);
  EXPECT_TRUE(cr->isChecked());
  EXPECT_FALSE(hr->isChecked());
}

TEST_F(CoilEntryControlsTest, SilverNitrateSelectorFillsTheChosenTileAndFiresOnEveryTap) {
  SilverNitrateSelector selector;
  QList<SilverNitrateResult> taps;
  QObject::connect(&selector, &SilverNitrateSelector::resultChosen, &selector,
                   [&](SilverNitrateResult result) { taps << result; });
  selector.setResult(SilverNitrateResult::positive);
  selector.resize(600, 60);
  selector.show();
  auto* positive = findIn<QPushButton>(&selector, "positiveTileButton");
  auto* negative = findIn<QPushButton>(&selector, "negativeTileButton");
  // The sign is U+2212, the real minus, so a plain hyphen in the widget's text would not match.
  EXPECT_EQ(negative->text(), QStringLiteral("Negative (\u2212)"));
  EXPECT_EQ(findIn<QPushButton>(&selector, "notTestedTileButton")->text(), QStringLiteral("Not Tested"));
  EXPECT_TRUE(positive->property("chosen").toBool());
  EXPECT_TRUE(positive->font().bold());
  EXPECT_TRUE(positive->styleSheet().contains(colors().error.name()));
  EXPECT_TRUE(positive->styleSheet().contains(QStringLiteral("color: white")));
  EXPECT_FALSE(negative->property("chosen").toBool());
  // Matched in upper case, unlike colours that come from QColor::name(), which are lower case.
  EXPECT_TRUE(negative->styleSheet().contains(QStringLiteral("#BDBDBD")));
  EXPECT_FALSE(negative->font().bold());
  // The picture agrees: the middle of the chosen tile is the error colour.
  const QImage picture = positive->grab().toImage();
  // Sampled 16 pixels in from the left, not at the centre, where the button's text could be hit
  // instead of the fill.
  EXPECT_EQ(picture.pixelColor(16, picture.height() / 2).rgb(), colors().error.rgb());
  QTest::mouseClick(positive, Qt::LeftButton);
  QTest::mouseClick(positive, Qt::LeftButton);
  QTest::mouseClick(negative, Qt::LeftButton);
  // Positive was already the result, yet both taps on it are reported: the selector does not
  // filter out repeats.
  EXPECT_EQ(taps, (QList<SilverNitrateResult>{SilverNitrateResult::positive, SilverNitrateResult::positive,
                                              SilverNitrateResult::negative}));
}

TEST_F(CoilEntryControlsTest, ExtractedFieldRowHintTextAndCheck) {
  // The second argument is the stem of the child names: "netMass" gives "netMassLineEdit" and
  // "netMassErrorLabel".
  ExtractedFieldRow row(QStringLiteral("Net weight (kg)"), QStringLiteral("netMass"));
  row.setCheck([](const QString& text) -> std::optional<QString> {
    if (text == QStringLiteral("0")) return QStringLiteral("No zero");
    return std::nullopt;
  });
  QStringList edits;
  QObject::connect(&row, &ExtractedFieldRow::edited, &row, [&](const QString& text) { edits << text; });
  row.show();
  auto* edit = findIn<QLineEdit>(&row, "netMassLineEdit");
  EXPECT_EQ(edit->placeholderText(), QStringLiteral("Missing — tap to enter"));
  // "0" fails the check, but text set by the program neither shows the error nor emits edited();
  // only typing does.
  row.setText(QStringLiteral("0"));
  EXPECT_FALSE(findIn<QLabel>(&row, "netMassErrorLabel")->isVisible());  // not changed by the surveyor yet
  EXPECT_TRUE(edits.isEmpty());
  edit->clear();
  // Nothing typed is dropped: the check judges the text as it stands.
  QTest::keyClicks(edit, QStringLiteral("1a2,5"));
  EXPECT_EQ(edit->text(), QStringLiteral("1a2,5"));
  // Only the last entry is compared, since the text can be reported after each key.
  EXPECT_EQ(edits.last(), QStringLiteral("1a2,5"));
  // Selecting everything makes the "0" replace the old text. Without it the field would read
  // "1a2,50", which passes the check.
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("0"));
  EXPECT_TRUE(findIn<QLabel>(&row, "netMassErrorLabel")->isVisible());
  EXPECT_FALSE(row.validate());

  ExtractedFieldRow words(QStringLiteral("Manufacturer"), QStringLiteral("manufacturer"));
  words.setCapitalisation(FieldCapitalisation::words);
  QTest::keyClicks(words.lineEdit(), QStringLiteral("posco steel"));
  EXPECT_EQ(words.text(), QStringLiteral("Posco Steel"));
}

// The selector with a highlighted row, and a section holding all five
// pieces, grabbed to look at.
TEST_F(CoilEntryControlsTest, Screenshots) {
  for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
    useRoutes(test::pagesTable({QStringLiteral("/")}));
    shell->resize(size);
    QWidget* context = nav().currentRoute()->widget();
    // The first damage has no cause, which is what gives the highlighted row; the second already
    // has its extent.
    auto picked = test::collectValue(
        IssueSelectorScreen::pick(context, {{QStringLiteral("RUST_LIGHT"), std::nullopt},
                                            {QStringLiteral("MOIST_DAMP_PKG"), QStringLiteral("EXTENT_OUTER")}}));
    test::processEvents();
    save(shell->window()->grab(), QStringLiteral("coil_issue_selector_%1.png").arg(size.width()));
    nav().pop();
    test::processEvents();

    RouteTable table;
    table.add(QStringLiteral("/"), [this](const RouteContext&) {
      auto* pageWidget = new QWidget;
      auto* scroll = new QScrollArea(pageWidget);
      scroll->setWidgetResizable(true);
      auto* outer = new QVBoxLayout(pageWidget);
      outer->addWidget(scroll);
      auto* column = new QWidget;
      column->setMaximumWidth(640);
      auto* layout = new QVBoxLayout(column);
      // The file is written before the path is set, so the photo is there when the widget looks
      // for it.
      test::writeJpeg(env.path(QStringLiteral("photos/1/coils/2/label.jpg")), QSize(800, 600));
      auto* label = new LabelPhotoCapture(column);
      label->setPhotoPath(QStringLiteral("photos/1/coils/2/label.jpg"));
      // An empty action is enough to bring up the re-capture button, which is hidden when none is
      // set.
      label->setOnRecapture([] {});
      layout->addWidget(label);
      auto* empty = new LabelPhotoCapture(column);
      layout->addWidget(empty);
      auto* field = new ExtractedFieldRow(QStringLiteral("Coil ID"), QStringLiteral("coilId"), column);
      layout->addWidget(field);
      auto* types = new ProductTypeSelector(column);
      types->setProductType(ProductType::other);
      types->otherLineEdit()->setText(QStringLiteral("ALU"));
      layout->addWidget(types);
      auto* damages = new DamagesSection(column);
      damages->setIssues({{QStringLiteral("PKG_TORN"), std::nullopt},
                          {QStringLiteral("RUST_LIGHT"), QStringLiteral("CAUSE_SEAWATER")},
                          {QStringLiteral("EDGE_BENT"), std::nullopt},
                          {QStringLiteral("HEAT_BURN"), std::nullopt},
                          {QStringLiteral("OLD_GONE"), std::nullopt}});
      layout->addWidget(damages);
      auto* nitrate = new SilverNitrateSelector(column);
      nitrate->setResult(SilverNitrateResult::positive);
      layout->addWidget(nitrate);
      layout->addStretch(1);
      // The column was made without a parent; from here the scroll area owns it and deletes it
      // with the page.
      scroll->setWidget(column);
      return pageWidget;
    });
    useRoutes(std::move(table));
    shell->resize(size);
    test::processEvents();
    // The condition is never met, so this simply runs the event loop for 300 ms to give the photo
    // time to appear. The result is ignored because a timeout is expected.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    // The width in the name keeps the two passes apart: 1280 and 1000 give separate files.
    save(shell->window()->grab(), QStringLiteral("coil_entry_controls_%1.png").arg(size.width()));
  }
}

}  // namespace
}  // namespace tw::coil
