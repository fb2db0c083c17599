// The particulars screen, its field editor and its confirm sheet driven
// offscreen inside the shell: which texts may be saved, what the sheets hand
// back, how the confirm sheet opens, and the screen's wiring to them.

#include "core/database/app_database.h"
#include "core/jobs/job_vessel_repository.h"
#include "core/photos/job_photos_repository.h"
#include "core/storage/photo_storage_service.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "core/widgets/particulars_confirm_sheet.h"
#include "core/widgets/particulars_controller.h"
#include "core/widgets/particulars_field_editor.h"
#include "core/widgets/particulars_screen.h"
#include "core/widgets/photo_routes.h"
#include "extraction/extraction_test_support.h"
#include "input_support.h"
#include "photo_test_support.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shared/widgets/load_error_panel.h"
#include "shell/kit_dialog.h"
#include "visibility_checks.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace tw;
using tw::test::awaitTask;
using tw::test::collectValue;
using tw::test::findIn;
using tw::test::processEvents;
using tw::test::topDialog;
using tw::test::waitUntil;

namespace {

using K = ParticularsFieldKind;

TEST(ParticularsNumbers, ReadingRules) {
  struct Case {
    const char* text;
    // An empty optional means the reader must refuse the text; zero is a number and would not
    // stand for a refusal.
    std::optional<double> decimal;
    std::optional<long long> whole;
  };
  // 400 digits lie beyond the largest finite double, about 1.8e308, so the text has valid
  // characters yet no value in either type. The string must stay declared before the table, which
  // keeps only a pointer to its characters.
  const std::string hundreds(400, '9');
  // The two long rows bracket the range of long long, which ends near 9.22e18: 18 digits fit, 20
  // digits do not, while a double still takes both. "0042" must give 42, so leading zeros are
  // dropped and do not switch the reading to octal, where it would be 34.
  const Case cases[] = {
      {"", std::nullopt, std::nullopt},
      {"   ", std::nullopt, std::nullopt},
      {" 12,5 ", 12.5, std::nullopt},
      {".5", 0.5, std::nullopt},
      {"1.2.3", std::nullopt, std::nullopt},
      {"1,2.3", std::nullopt, std::nullopt},
      {"0042", 42.0, 42},
      {"123456789012345678", 123456789012345678.0, 123456789012345678LL},
      {"12345678901234567890", 12345678901234567890.0, std::nullopt},
      {hundreds.c_str(), std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"1e5", std::nullopt, std::nullopt},   // never 15, nor read past the field's characters
      {"-5", std::nullopt, std::nullopt},    // the fields take digits (and points) only
      {"１２", std::nullopt, std::nullopt},  // full-width digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The text is decoded as UTF-8 because the full-width digits take several bytes each; decoded
    // byte by byte, that row would test different characters.
    EXPECT_EQ(particularsParseDouble(QString::fromUtf8(c.text)), c.decimal);
    EXPECT_EQ(particularsParseInt(QString::fromUtf8(c.text)), c.whole);
  }
  // A whole value is written without a decimal point, even though it is held as a double.
  EXPECT_EQ(particularsNumberText(12.0), "12");
  EXPECT_EQ(particularsNumberText(185.0), "185");
  EXPECT_EQ(particularsNumberText(12.5), "12.5");
  // No binary tail, no exponent: what is shown reads back in the fields.
  EXPECT_EQ(particularsNumberText(0.1 + 0.2), "0.3");
  // 189.95 has no exact binary form, so a conversion that wrote out the double in full would show
  // a long tail here.
  EXPECT_EQ(particularsNumberText(189.95), "189.95");
  // 1e21 is larger than a long long can hold, so whole numbers cannot be written by way of an
  // integer; the result must still be plain digits.
  EXPECT_EQ(particularsNumberText(1e21), "1000000000000000000000");
}

// Joins the scripted extraction server with the offscreen shell, over a database file and a photo
// store. Tests either open a sheet directly over the plain page, and look at the value it hands
// back, or open the whole screen and look at its labels and the stored rows. The pending helpers
// exist because a sheet finishes only after the test has acted on it.
class ParticularsSheetsTest : public tw::test::ExtractionTest, protected tw::test::ScreenFixture {
 protected:
  // The order matters: the tables must exist before the job is inserted, and the job id must be
  // known before a test opens a screen or adds a photo.
  void SetUp() override {
    database.initialize();
    database.database().execute(
        QStringLiteral("INSERT INTO jobs (name, date, mode, created_at, updated_at) VALUES ('j', '2024-05-01', "
                       "'n/a', 'c', 'c')"));
    // Read straight after the INSERT, because a later insert on this connection would replace the
    // value.
    job = database.database().lastInsertRowId();
    // The plain page at "/" is the one the directly opened sheets stand on, and the one tests pop
    // back to before opening the screen again.
    RouteTable table = tw::test::pagesTable({QStringLiteral("/")});
    // The builder runs at each opening, so every opened screen has its own controller, which takes
    // the job and category from the route's arguments.
    table.add(routes::kParticulars, [this](const RouteContext& ctx) {
      ParticularsCloudClient::Options options;
      // The options are functions, so the address and the token are looked up when they are called
      // and not when the route is registered. They capture the fixture and are valid only while it
      // lives.
      options.baseUrl = [this]() { return extraction.baseUrl(); };
      options.tokenProvider = [this]() { return auth->token(); };
      options.tokenRefresher = [this]() { return auth->refreshAccessToken(); };
      return new ParticularsScreen(
          new ParticularsController(ctx.arguments, database, storage, ParticularsCloudClient(std::move(options))));
    });
    useRoutes(std::move(table));
  }

  QWidget* page() const { return nav().currentRoute()->widget(); }

  // Takes a photo the way in that a stored one needs: a JPEG is written to the scratch folder,
  // copied into the job's category folder, and only then named by a row. The row holds the path
  // the storage service returned, not the path of the source. Call it before openScreen when the
  // screen should load with the photo.
  JobPhoto addPhoto(QSize size = QSize(900, 600)) {
    const QImage image = tw::test::testPicture(size, QColor(QStringLiteral("#d9d2c0")));
    const QString source = tw::test::writeFile(env.scratchDir() + "/certificate.jpg", tw::test::encoded(image, "JPEG"));
    const QString stored = *awaitTask(storage.copyFile(source, JobPhotoCategory::folderFor(job, "ds_particulars")));
    return photos.insertPhoto(job, "ds_particulars", stored);
  }

  // Returns only when the controller has stopped loading, so callers can read labels at once. It
  // can return null after a failed expectation, which is why callers assert on the result before
  // using it.
  ParticularsScreen* openScreen() {
    auto* screen = open<ParticularsScreen>(QString(routes::kParticulars),
                                           QVariantMap{{"jobId", job}, {"category", "ds_particulars"}});
    // The null check comes first, so a screen that did not open fails the expectation without
    // being dereferenced.
    EXPECT_TRUE(screen && waitUntil([screen] { return !screen->controller()->isLoading(); }));
    return screen;
  }

  // Looked up afresh on each call, and null when no sheet is open; tests use that both to wait for
  // a sheet and to see that one has closed. Keep no pointer to a sheet across a save or a cancel.
  BottomSheet* sheet() const { return topDialog<BottomSheet>(nav()); }
  // Finds a child of the open sheet by object name and type. Null is a meaningful answer, used to
  // show that a field or helper was not built at all, so check the result where the child may be
  // missing.
  template <typename W>
  W* inSheet(const char* name) const {
    return findIn<W>(sheet(), name);
  }

  // Opens the editor over the test page with that kind and text.
  std::shared_ptr<tw::test::Pending<std::optional<ParticularsFieldEditResult>>> openEditor(
      K kind, std::optional<QString> text = std::nullopt) {
    // The result is collected in the background. Waiting for it here would never end, since the
    // sheet finishes only when the test presses Save, Cancel or Esc.
    auto pending =
        collectValue(showParticularsFieldEditor(page(), QStringLiteral("Gross Tonnage"), kind, std::move(text)));
    processEvents();
    EXPECT_TRUE(sheet());
    return pending;
  }

  // Opens the sheet for the fixture's job. An empty or blank vessel name makes the sheet offer a
  // name field; a job that has a name gets none.
  std::shared_ptr<tw::test::Pending<std::optional<ParticularsConfirmResult>>> openConfirm(
      const std::optional<VesselDetails>& current, const ParticularsExtraction& read,
      const std::optional<QString>& vesselName) {
    auto pending = collectValue(showParticularsConfirmSheet(page(), job, current, read, vesselName));
    processEvents();
    EXPECT_TRUE(sheet());
    return pending;
  }

  // Call this only after the action that closes the sheet. Otherwise the wait runs out, the
  // expectation fails, and the value returned is whatever the pending object started with.
  template <typename T>
  T finish(const std::shared_ptr<tw::test::Pending<T>>& pending) {
    EXPECT_TRUE(waitUntil([&] { return pending->done; }));
    return pending->value;
  }

  // The repositories below are built from the database and the storage service, so they must stay
  // declared after both. The scratch folder comes from a base class and is therefore ready before
  // this initializer runs.
  AppDatabase database{env.scratchDir() + QStringLiteral("/sheets.db")};
  PhotoStorageService storage;
  JobPhotosRepository photos{database, storage};
  VesselDetailsRepository details{database};
  // Zero until SetUp has inserted the job.
  long long job = 0;
};

// Each row opens a new editor, so no text or button state carries over from the row before. The
// kind alone decides: "1.2.3" can be saved as text but not as a decimal, and empty text can be
// saved under all three kinds because it clears the particular.
TEST_F(ParticularsSheetsTest, SaveFollowsWhatTheKindCanRead) {
  struct Case {
    K kind;
    QString typed;  // typed key by key through the field's filter
    bool canSave;
  };
  // Too large for a double, so Save must stay disabled although each character is a digit.
  const QString hundreds(400, QLatin1Char('9'));
  const Case cases[] = {
      {K::text, "", true},
      {K::text, "   ", true},
      {K::text, QString(300, QLatin1Char('x')), true},
      {K::text, "1.2.3", true},
      {K::digits, "", true},
      {K::digits, "9074729", true},
      {K::digits, "123456789012345678", true},
      {K::digits, "12345678901234567890", false},
      {K::decimal, "", true},
      {K::decimal, "12,5", true},
      {K::decimal, "1.2.3", false},
      {K::decimal, "1,2.3", false},
      {K::decimal, hundreds, false},
      {K::decimal, hundreds + ".5", false},
  };
  for (const Case& c : cases) {
    // The typed text is cut to 30 characters so that the 400-digit rows do not flood a failure
    // message.
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " '" + c.typed.left(30).toStdString() + "'");
    auto pending = openEditor(c.kind);
    auto* edit = inSheet<QLineEdit>("valueLineEdit");
    auto* save = inSheet<QPushButton>("saveButton");
    ASSERT_TRUE(edit && save);
    QTest::keyClicks(edit, c.typed);
    // The digits kind follows the whole-number range: 18 digits enable Save, while 20 digits
    // overflow a long long and leave it disabled.
    EXPECT_EQ(save->isEnabled(), c.canSave);
    QTest::mouseClick(inSheet<QPushButton>("cancelButton"), Qt::LeftButton);
    // A cancelled editor gives no result at all, which differs from a saved empty field: that
    // gives a result whose value is empty.
    EXPECT_EQ(finish(pending), std::nullopt);
  }

  // Nothing typed is dropped: a text the kind does not take stays as typed,
  // says "Not a number" and keeps Save disabled (12a.,3 4 is not 1234).
  auto pending = openEditor(K::digits);
  QTest::keyClicks(inSheet<QLineEdit>("valueLineEdit"), "12a.,3 4");
  EXPECT_EQ(inSheet<QLineEdit>("valueLineEdit")->text(), "12a.,3 4");
  EXPECT_TRUE(inSheet<QLabel>("valueNumberErrorLabel")->isVisible());
  EXPECT_FALSE(inSheet<QPushButton>("saveButton")->isEnabled());
  QTest::keyClick(sheet(), Qt::Key_Escape);
  EXPECT_EQ(finish(pending), std::nullopt);
  pending = openEditor(K::decimal);
  // An exponent is refused although common number parsers would read 100000, and the "e" must stay
  // visible, since dropping it would leave 15.
  QTest::keyClicks(inSheet<QLineEdit>("valueLineEdit"), "1e5");
  EXPECT_EQ(inSheet<QLineEdit>("valueLineEdit")->text(), "1e5");
  EXPECT_FALSE(inSheet<QPushButton>("saveButton")->isEnabled());
  QTest::keyClick(sheet(), Qt::Key_Escape);
  EXPECT_EQ(finish(pending), std::nullopt);
}

// The result has two layers that callers must keep apart. The outer optional says whether the user
// saved; the inner value says what was saved, with none meaning that the particular is to be
// cleared.
TEST_F(ParticularsSheetsTest, EditorHandsBackTheTrimmedTextOrNothing) {
  // Opened on an empty particular: an empty, focused field that can be saved
  // as none.
  auto pending = openEditor(K::decimal);
  auto* edit = inSheet<QLineEdit>("valueLineEdit");
  EXPECT_EQ(edit->text(), "");
  // Focus may arrive some events after the sheet appears, so it is waited for and not checked
  // once.
  EXPECT_TRUE(waitUntil([&] { return sheet()->focusWidget() == edit; }));
  EXPECT_EQ(inSheet<QLabel>("titleLabel")->text(), "Gross Tonnage");
  EXPECT_EQ(inSheet<QLabel>("noteLabel")->text(), "Leave empty to clear");
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  std::optional<ParticularsFieldEditResult> result = finish(pending);
  // The outer optional must be filled here: saving an empty field is a decision to clear, not a
  // dismissal.
  ASSERT_TRUE(result);
  EXPECT_EQ(result->value, std::nullopt);

  // White space only counts as empty.
  pending = openEditor(K::text, QStringLiteral("   "));
  // Return in the field saves just as the button does, so the blank text must be reduced to none
  // on this path as well.
  QTest::keyClick(inSheet<QLineEdit>("valueLineEdit"), Qt::Key_Return);
  result = finish(pending);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->value, std::nullopt);

  // A comma comes back as typed; surrounding blanks go.
  pending = openEditor(K::text, QStringLiteral(" Lloyd's Register "));
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  EXPECT_EQ(finish(pending)->value, QStringLiteral("Lloyd's Register"));
  pending = openEditor(K::decimal, QStringLiteral("12"));
  EXPECT_EQ(inSheet<QLineEdit>("valueLineEdit")->text(), "12");
  // The typed characters go after the text already there, giving "12,5". The editor hands back
  // that text and not a number; turning it into 12.5 is left to whoever asked for it.
  QTest::keyClicks(inSheet<QLineEdit>("valueLineEdit"), ",5");
  QTest::keyClick(inSheet<QLineEdit>("valueLineEdit"), Qt::Key_Enter);
  EXPECT_EQ(finish(pending)->value, QStringLiteral("12,5"));

  // Enter does nothing while Save is disabled; Esc then closes with nothing.
  pending = openEditor(K::decimal, QStringLiteral("1.2"));
  // Makes the text "1.2.3", which has two points and cannot be read as a decimal.
  QTest::keyClicks(inSheet<QLineEdit>("valueLineEdit"), ".3");
  QTest::keyClick(inSheet<QLineEdit>("valueLineEdit"), Qt::Key_Return);
  processEvents();
  // Still pending means that Return neither saved nor dismissed the sheet.
  EXPECT_FALSE(pending->done);
  QTest::keyClick(sheet(), Qt::Key_Escape);
  EXPECT_EQ(finish(pending), std::nullopt);
}

// For each field a value read wins over the stored one, and the stored one fills the gap when
// nothing was read. With 190 stored and 180 read the field opens with 180; with nothing read it
// opens with 190.
TEST_F(ParticularsSheetsTest, ConfirmSheetOpensWithWhatWasReadElseWhatIsStored) {
  VesselParticulars stored;
  stored.imoNumber = QStringLiteral("9074729");
  stored.flag = QStringLiteral("Malta");
  stored.loa = 190;
  // The sheet has no field for the delivery date, so it can come through a save only if the sheet
  // starts from the stored details and changes just what its fields cover.
  stored.deliveryDate = QStringLiteral("16-Sep-2021");
  const VesselDetails current(job, stored);

  ParticularsExtraction onlyTonnage;
  onlyTonnage.grossTonnage = 32000;
  // The two lengths contradict each other, 180 against 185. The flags are set by hand here because
  // the test covers how the sheet shows them, not how they are found.
  ParticularsExtraction doubtful;
  doubtful.loa = 180;
  doubtful.lbp = 185.0;
  doubtful.flag = QStringLiteral("Panama");
  doubtful.flaggedFields = {QStringLiteral("loa"), QStringLiteral("lbp")};

  struct Case {
    const char* name;
    std::optional<VesselDetails> current;
    ParticularsExtraction read;
    // A key missing from the hash yields an empty string, so the loop below also proves that the
    // unnamed fields opened empty.
    QHash<QString, QString> expected;  // fields not named are empty
  };
  const Case cases[] = {
      {"nothing stored, tonnage read", std::nullopt, onlyTonnage, {{"grossTonnage", "32000"}}},
      {"stored, tonnage read (an IMO number the checks dropped shows the stored one)",
       current,
       onlyTonnage,
       {{"imoNumber", "9074729"}, {"flag", "Malta"}, {"loa", "190"}, {"grossTonnage", "32000"}}},
      {"read over stored",
       current,
       doubtful,
       {{"imoNumber", "9074729"}, {"flag", "Panama"}, {"loa", "180"}, {"lbp", "185"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pending = openConfirm(c.current, c.read, QStringLiteral("MV Ocean"));
    EXPECT_EQ(inSheet<QLabel>("titleLabel")->text(), "Confirm Particulars");
    EXPECT_FALSE(inSheet<QLineEdit>("vesselNameLineEdit")) << "the job has a name";
    // The loop runs over the sheet's own field list, so a field added to that list is tested
    // without a change here. The vessel name is left out because this job has one and the sheet
    // then builds no field for it.
    for (const ParticularsConfirmField& field : particularsConfirmFields()) {
      if (field.key == "vesselName") continue;
      // Child names are built from the field key, as in "loa" and "loaLineEdit"; renaming either
      // side breaks this lookup.
      auto* edit = inSheet<QLineEdit>((field.key + "LineEdit").toLatin1().constData());
      ASSERT_TRUE(edit) << field.key.toStdString();
      EXPECT_EQ(edit->text(), c.expected.value(field.key)) << field.key.toStdString();
      // The helper label exists only for flagged fields, so its mere presence is the test; it is
      // not a hidden label that gets shown.
      const bool helped = inSheet<QLabel>((field.key + "HelperLabel").toLatin1().constData()) != nullptr;
      EXPECT_EQ(helped, c.read.flaggedFields.contains(field.key)) << field.key.toStdString();
    }
    const QList<QLabel*> labels = sheet()->findChildren<QLabel*>();
    const auto helpers = std::count_if(labels.cbegin(), labels.cend(),
                                       [](const QLabel* l) { return l->text() == QLatin1String("Check this value"); });
    // Counting by text as well catches a "Check this value" label that belongs to none of the
    // fields looped over.
    EXPECT_EQ(helpers, c.read.flaggedFields.size());
    QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
    const std::optional<ParticularsConfirmResult> result = finish(pending);
    ASSERT_TRUE(result);
    // With no name field on the sheet there must be no name in the result, so the caller has
    // nothing to overwrite the job's name with.
    EXPECT_EQ(result->vesselName, std::nullopt);
    EXPECT_EQ(result->details.jobId(), job);
    if (c.current) {
      // The server id has to survive the save along with the particulars, as the details are an
      // edited form of the stored ones.
      EXPECT_EQ(result->details.serverId(), c.current->serverId());
      EXPECT_EQ(result->details.deliveryDate(), QStringLiteral("16-Sep-2021")) << "carried over";
    }
    if (!c.current) {
      VesselParticulars only;
      only.grossTonnage = 32000;
      // Comparing the whole set shows that the untouched empty fields come back as no value, and
      // not as zero or empty text.
      EXPECT_EQ(result->details.particulars(), only);
    }
  }

  // The order and labels of the fields, Summer Draft before Lightship.
  auto pending = openConfirm(std::nullopt, onlyTonnage, std::nullopt);
  QStringList shown;
  for (QLabel* label : sheet()->findChildren<QLabel*>()) {
    // Only the labels tied to an input have a buddy, which leaves out the title and the message
    // labels. The comparison relies on findChildren giving the labels in the order in which they
    // were added to the sheet.
    if (label->buddy()) shown << label->text();
  }
  EXPECT_EQ(shown, QStringList({"Vessel Name", "IMO Number", "Call Sign", "Flag", "Classification Society", "Owner",
                                "Year Built", "LOA (m)", "LBP (m)", "Beam (m)", "Depth Moulded (m)", "Gross Tonnage",
                                "Net Tonnage", "DWT", "Summer Draft (m)", "Lightship (mt)"}));
  QTest::keyClick(sheet(), Qt::Key_Escape);
  EXPECT_EQ(finish(pending), std::nullopt);
}

// Covers the way back, from the texts in the fields to the stored types. What was read only fills
// the fields at the start; once the user has changed a field, its text decides.
TEST_F(ParticularsSheetsTest, ConfirmSheetStoresWhatStandsInItsFields) {
  ParticularsExtraction read;
  read.vesselName = QStringLiteral("Ocean Star");
  read.loa = 185.0;
  read.callSign = QStringLiteral("9HA123");

  // A blank job: the name read is offered and returned trimmed.
  for (const std::optional<QString>& blank : {std::optional<QString>(), std::optional<QString>(QStringLiteral("  "))}) {
    // No name and a name made only of blanks must be treated alike, so both passes expect the name
    // field.
    auto pending = openConfirm(std::nullopt, read, blank);
    auto* name = inSheet<QLineEdit>("vesselNameLineEdit");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "Ocean Star");
    name->setText(QStringLiteral("  Ocean Star II "));
    EXPECT_EQ(inSheet<QLineEdit>("loaLineEdit")->text(), "185");
    QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
    EXPECT_EQ(finish(pending)->vesselName, QStringLiteral("Ocean Star II"));
  }

  // A name field left blank gives none; edited numbers read with the row's
  // rule; an emptied field clears its particular.
  auto pending = openConfirm(std::nullopt, read, std::nullopt);
  // Clearing the name is a valid choice: the result then carries no name, even though "Ocean Star"
  // was read.
  inSheet<QLineEdit>("vesselNameLineEdit")->clear();
  inSheet<QLineEdit>("loaLineEdit")->clear();
  QTest::keyClicks(inSheet<QLineEdit>("loaLineEdit"), "1.2.3");
  QTest::keyClicks(inSheet<QLineEdit>("beamLineEdit"), "32,25");
  // The leading zero must not matter: "02011" is stored as the year 2011, just as "32,25" is
  // stored as 32.25.
  QTest::keyClicks(inSheet<QLineEdit>("yearBuiltLineEdit"), "02011");
  inSheet<QLineEdit>("callSignLineEdit")->clear();
  // Text that is not a number says so, and Save is refused with the field
  // named and focused until it is corrected.
  EXPECT_TRUE(inSheet<QLabel>("loaNumberErrorLabel")->isVisible());
  EXPECT_EQ(inSheet<QLabel>("loaNumberErrorLabel")->text(), QStringLiteral("Not a number"));
  EXPECT_FALSE(inSheet<QLabel>("beamNumberErrorLabel")->isVisible());
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  EXPECT_TRUE(sheet()->isVisible()) << "nothing is stored";
  EXPECT_EQ(inSheet<QLabel>("errorLabel")->text(), QStringLiteral("LOA (m) is not a number."));
  // Focus goes to the field that stopped the save, so the user can correct it without searching
  // the sheet.
  EXPECT_TRUE(inSheet<QLineEdit>("loaLineEdit")->hasFocus());
  // Emptying the field is a valid correction, because empty text means no value. Both messages
  // must go at once, without waiting for another press of Save.
  inSheet<QLineEdit>("loaLineEdit")->clear();
  EXPECT_FALSE(inSheet<QLabel>("loaNumberErrorLabel")->isVisible());
  EXPECT_FALSE(inSheet<QLabel>("errorLabel")->isVisible());
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  const std::optional<ParticularsConfirmResult> result = finish(pending);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->vesselName, std::nullopt);
  // Only the two typed numbers remain. The length and the call sign were read but then emptied, so
  // they must be absent, not back at 185 and "9HA123".
  VesselParticulars expected;
  expected.beam = 32.25;
  expected.yearBuilt = 2011;
  EXPECT_EQ(result->details.particulars(), expected);
}

// Values read at the edge of a double: each field shows a form it reads back,
// or (where it cannot) the stored value with "Check this value"; Save then
// stores every value unaltered (digits the field does not show included),
// and no binary tail shows.
TEST_F(ParticularsSheetsTest, ConfirmSheetKeepsTheMeaningOfExtremeValuesRead) {
  // Stored values are given for just the two fields whose read values will be unusable, so the
  // sheet has something to fall back on.
  VesselParticulars stored;
  stored.lbp = 185.0;
  stored.yearBuilt = 2011;
  const VesselDetails current(job, stored);
  ParticularsExtraction read;
  read.loa = 1e308;
  read.lbp = -1e308;  // no decimal field takes a sign
  // The smallest positive double; rounding it at any step would turn it into zero.
  read.beam = 5e-324;
  // The sum is 0.30000000000000004 as a double, so its shown form, 0.3, is a different number.
  read.dwt = 0.1 + 0.2;
  // Whole-number fields take no sign either, so the stored 2011 has to stand in for this value.
  read.yearBuilt = -5;
  auto pending = openConfirm(current, read, QStringLiteral("MV Ocean"));
  const auto textOf = [this](const char* key) {
    return inSheet<QLineEdit>((QByteArray(key) + "LineEdit").constData())->text();
  };
  // No field is listed as flagged in the reading, so a helper found here was added by the sheet
  // itself when it fell back to the stored value.
  const auto flagged = [this](const char* key) {
    return inSheet<QLabel>((QByteArray(key) + "HelperLabel").constData()) != nullptr;
  };
  // 1e308 is written as a 1 followed by 308 zeros, because the fields do not read exponents.
  EXPECT_EQ(textOf("loa"), QStringLiteral("1") + QString(308, QLatin1Char('0')));
  EXPECT_EQ(textOf("lbp"), QStringLiteral("185"));
  EXPECT_TRUE(flagged("lbp"));
  // 323 zeros after the point put the 5 in decimal place 324, which is 5e-324 written out.
  EXPECT_EQ(textOf("beam"), QStringLiteral("0.") + QString(323, QLatin1Char('0')) + QStringLiteral("5"));
  EXPECT_EQ(textOf("dwt"), QStringLiteral("0.3"));
  EXPECT_EQ(textOf("yearBuilt"), QStringLiteral("2011"));
  EXPECT_TRUE(flagged("yearBuilt"));
  for (QLabel* label : sheet()->findChildren<QLabel*>())
    EXPECT_FALSE(label->isVisible() && label->text() == QLatin1String("Not a number"))
        << label->objectName().toStdString();

  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  const std::optional<ParticularsConfirmResult> result = finish(pending);
  ASSERT_TRUE(result);
  const VesselParticulars saved = result->details.particulars();
  EXPECT_EQ(saved.loa, 1e308);
  EXPECT_EQ(saved.lbp, 185.0);
  EXPECT_EQ(saved.beam, 5e-324);
  // An exact comparison: storing the shown "0.3" would fail here, so the field must have kept the
  // number behind its text.
  EXPECT_EQ(saved.dwt, 0.1 + 0.2);
  EXPECT_EQ(saved.yearBuilt, 2011);
}

// Figures with more digits than a field shows (15 significant): a field the
// surveyor did not touch keeps the figure stored or read exactly when the
// confirm sheet or the editor saves; a field the surveyor edited takes the
// number typed. Read back from the database.
TEST_F(ParticularsSheetsTest, AnUntouchedNumberKeepsItsFigureExactlyAndAnEditedOneTakesTheText) {
  // The nearest double is 123456789012345680, and 15 digits show it as 123456789012346000. Reading
  // that text back would change the figure by 320, which the exact comparisons below would catch.
  const double longFigure = 123456789012345678.0;
  // Sixteen significant digits, one more than a field shows, so the last digit is lost in the
  // text.
  const double manyDecimals = 98765.43210987654;
  VesselParticulars stored;
  stored.dwt = longFigure;
  stored.grossTonnage = manyDecimals;
  stored.lbp = manyDecimals;
  // Stored before the screen opens, since the screen takes its rows when it loads; the photo added
  // next is what makes extraction available.
  details.upsert(job, VesselDetails(job, stored));
  addPhoto();
  ParticularsScreen* screen = openScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(find<QLabel>("dwtValueLabel")->text(), QStringLiteral("123456789012346000"));

  // The confirm sheet: a long figure read, the stored ones not read.
  extraction.scriptExtracted(tw::test::ExtractionServerDouble::kParticularsPath,
                             R"({"net_tonnage":123456789012345678,"loa":180})");
  QTest::mouseClick(find<QPushButton>("extractButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
  EXPECT_EQ(inSheet<QLineEdit>("netTonnageLineEdit")->text(), QStringLiteral("123456789012346000"));
  EXPECT_EQ(inSheet<QLineEdit>("grossTonnageLineEdit")->text(), QStringLiteral("98765.4321098765"));
  auto* lbp = inSheet<QLineEdit>("lbpLineEdit");
  // Selecting everything first makes the typing replace the old figure; otherwise "185,25" would
  // be added to the digits already there.
  lbp->selectAll();
  QTest::keyClicks(lbp, QStringLiteral("185,25"));
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  // Waits for the sheet to close and for the row to show the new length, so the database is read
  // only after the save has gone through.
  ASSERT_TRUE(waitUntil([&] { return !sheet() && find<QLabel>("loaValueLabel")->text() == "180"; }));
  std::optional<VesselDetails> saved = details.forJob(job);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->dwt(), longFigure);
  EXPECT_EQ(saved->grossTonnage(), manyDecimals);
  // This figure came from the server's reply and was shown rounded, but the field was not touched,
  // so the number read is stored and not its text.
  EXPECT_EQ(saved->netTonnage(), longFigure);
  EXPECT_EQ(saved->lbp(), 185.25) << "edited: as typed";

  // The editor: saved as it opened, the row keeps its figure; edited, it
  // takes the text.
  const auto editRow = [&](const char* key, const QString& typed) {
    // A failed assertion inside this lambda leaves only the lambda; the test goes on with the next
    // row.
    QTest::mouseClick(find<QToolButton>((QByteArray(key) + "EditButton").constData()), Qt::LeftButton);
    processEvents();
    ASSERT_TRUE(sheet());
    auto* edit = inSheet<QLineEdit>("valueLineEdit");
    // A null string means "save it as it opened", which is how the untouched rows are tested; a
    // real string replaces the whole text.
    if (!typed.isNull()) {
      edit->selectAll();
      QTest::keyClicks(edit, typed);
    }
    QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet(); }));
    // Gives the screen a chance to take in the finished save before the next row is edited.
    processEvents();
  };
  editRow("dwt", QString());
  editRow("grossTonnage", QString());
  editRow("netTonnage", QStringLiteral("58000.5"));
  saved = details.forJob(job);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->dwt(), longFigure);
  EXPECT_EQ(saved->grossTonnage(), manyDecimals);
  EXPECT_EQ(saved->netTonnage(), 58000.5);
}

// The job id is passed as text and the category is left out. The screen must still open and say
// so, with its extract button hidden, instead of working on a guessed job. openScreen is not used
// because it supplies valid arguments.
TEST_F(ParticularsSheetsTest, RefusedArgumentsShowNotFound) {
  auto* screen = open<ParticularsScreen>(QString(routes::kParticulars), QVariantMap{{"jobId", QString::number(job)}});
  ASSERT_TRUE(screen);
  EXPECT_EQ(find<QLabel>("notFoundLabel")->text(), "Particulars not found");
  EXPECT_TRUE(find<QLabel>("notFoundLabel")->isVisible());
  EXPECT_FALSE(find<QPushButton>("extractButton")->isVisible());
}

TEST_F(ParticularsSheetsTest, ScreenEditsARowThroughTheEditor) {
  VesselParticulars p;
  p.loa = 12.0;
  // Values can come from a photo or from typing, so one that looks like markup must appear letter
  // for letter. The label is checked for plain text format below, because Qt labels otherwise
  // detect rich text by themselves.
  p.flag = QStringLiteral("<b>Malta</b>");
  details.upsert(job, VesselDetails(job, p));
  ParticularsScreen* screen = openScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(find<QLabel>("loaValueLabel")->text(), "12");
  EXPECT_EQ(find<QLabel>("flagValueLabel")->text(), "<b>Malta</b>");
  EXPECT_EQ(find<QLabel>("flagValueLabel")->textFormat(), Qt::PlainText);
  EXPECT_EQ(find<QLabel>("beamValueLabel")->text(), "—");
  EXPECT_EQ(find<QToolButton>("loaEditButton")->toolTip(), "Edit LOA");
  EXPECT_TRUE(find<QLabel>("noPhotoLabel")->isVisible());
  EXPECT_TRUE(find<QPushButton>("addPhotoButton")->isVisible());
  // Without a photo there is nothing to read, so extraction stays disabled while adding a photo is
  // offered.
  EXPECT_FALSE(find<QPushButton>("extractButton")->isEnabled());

  QTest::mouseClick(find<QToolButton>("loaEditButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(sheet());
  // The editor's title is the row's name without the unit, whereas the confirm sheet labels the
  // same field "LOA (m)".
  EXPECT_EQ(inSheet<QLabel>("titleLabel")->text(), "LOA");
  auto* edit = inSheet<QLineEdit>("valueLineEdit");
  EXPECT_EQ(edit->text(), "12");
  QTest::keyClicks(edit, ",5");
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  // The comma typed in the editor is stored as a decimal point: "12,5" becomes 12.5 in the row and
  // in the database.
  ASSERT_TRUE(waitUntil([&] { return find<QLabel>("loaValueLabel")->text() == "12.5"; }));
  EXPECT_EQ(details.forJob(job)->loa(), 12.5);

  // Cancel writes nothing.
  QTest::mouseClick(find<QToolButton>("beamEditButton"), Qt::LeftButton);
  processEvents();
  QTest::keyClicks(inSheet<QLineEdit>("valueLineEdit"), "32");
  QTest::mouseClick(inSheet<QPushButton>("cancelButton"), Qt::LeftButton);
  processEvents();
  EXPECT_FALSE(sheet());
  // The details row exists from the start of the test, so the lookup can be dereferenced and only
  // the missing beam is checked.
  EXPECT_EQ(details.forJob(job)->beam(), std::nullopt);
  EXPECT_EQ(find<QLabel>("beamValueLabel")->text(), "—");
}

// The screen opens with the keyboard on the first row's pencil, never on the
// back arrow; a click anywhere on a row gives that row's pencil the keyboard,
// so Enter then edits the row clicked.
TEST_F(ParticularsSheetsTest, TheKeyboardStartsOnTheFirstRowAndFollowsARowClicked) {
  ParticularsScreen* screen = openScreen();
  ASSERT_TRUE(screen);
  // Asks the window for its focus child, not the application for its focus widget, which would
  // depend on the offscreen window being active.
  EXPECT_EQ(screen->window()->focusWidget(), find<QToolButton>("imoNumberEditButton"));
  for (const char* clicked : {"beamNameLabel", "beamValueLabel"}) {
    SCOPED_TRACE(clicked);
    // Focus is put back on the first row each time, or the second pass would succeed on what the
    // first click left behind.
    find<QToolButton>("imoNumberEditButton")->setFocus();
    QTest::mouseClick(find<QLabel>(clicked), Qt::LeftButton);
    EXPECT_EQ(screen->window()->focusWidget(), find<QToolButton>("beamEditButton"));
  }
  // The key is sent to the shell and not to a named pencil, so the title below shows which row
  // really had the keyboard.
  tw::test::pressOnWindow(shell.get(), Qt::Key_Return);
  processEvents();
  ASSERT_TRUE(sheet());
  EXPECT_EQ(inSheet<QLabel>("titleLabel")->text(), "Beam");
}

// A summer draft no ship has (45 m, as from a slip of the keys) is flagged
// under its field in the editor and the confirm sheet, and still stored as
// typed: the surveyor is asked to look, not refused.
TEST_F(ParticularsSheetsTest, ASummerDraftNoShipHasIsFlaggedAndStoredAsTyped) {
  // Everything starts empty, so the warning can come only from what is typed.
  auto pending = openConfirm(std::nullopt, ParticularsExtraction{}, std::nullopt);
  auto* draft = inSheet<QLineEdit>("summerDraftLineEdit");
  ASSERT_TRUE(draft);
  QTest::keyClicks(draft, "31");
  EXPECT_TRUE(inSheet<QLabel>("summerDraftNumberErrorLabel")->isVisible());
  // The doubtful value uses the same label as "Not a number" but with another text, and it does
  // not hold back Save. Anyone changing that label must keep the two cases apart.
  EXPECT_EQ(inSheet<QLabel>("summerDraftNumberErrorLabel")->text(), QStringLiteral("Check this value"));
  EXPECT_FALSE(inSheet<QLabel>("loaNumberErrorLabel")->isVisible());
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  const std::optional<ParticularsConfirmResult> result = finish(pending);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->details.particulars().summerDraft, 31.0);

  // An empty row is stored first because the wait at the end of the test dereferences the job's
  // details on each check, including any made before the save is done. The direct confirm sheet
  // above only handed its result back and stored nothing.
  details.upsert(job, VesselDetails(job, VesselParticulars{}));
  ParticularsScreen* screen = openScreen();
  ASSERT_TRUE(screen);
  QTest::mouseClick(find<QToolButton>("summerDraftEditButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(sheet());
  QTest::keyClicks(inSheet<QLineEdit>("valueLineEdit"), "45");
  EXPECT_TRUE(inSheet<QLabel>("valueNumberErrorLabel")->isVisible());
  EXPECT_EQ(inSheet<QLabel>("valueNumberErrorLabel")->text(), QStringLiteral("Check this value"));
  // Leaves "4", so the warning must be worked out again after each key and not only when the
  // editor opens.
  QTest::keyClick(inSheet<QLineEdit>("valueLineEdit"), Qt::Key_Backspace);
  EXPECT_FALSE(inSheet<QLabel>("valueNumberErrorLabel")->isVisible()) << "4 m is a draught";
  // Types the doubtful 45 again, so the save is made while the warning applies.
  QTest::keyClicks(inSheet<QLineEdit>("valueLineEdit"), "5");
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return details.forJob(job)->summerDraft() == 45.0; }));
}

// A 20,000-character value (with and without blanks to wrap at) stays in its
// column: its own pencil and the rows after it remain on screen and work.
TEST_F(ParticularsSheetsTest, AVeryLongValueLeavesItsPencilAndTheNextRowsOnScreen) {
  for (const QString& piece : {QStringLiteral("W"), QStringLiteral("Owner ")}) {
    SCOPED_TRACE(piece.toStdString());
    VesselParticulars p;
    // The count is rounded down: "Owner " has 6 characters, so 3333 copies give 19998. That is why
    // the length check below asks for more than 19990 and not for 20000.
    p.owner = piece.repeated(20000 / piece.size());
    p.yearBuilt = 2011;
    details.upsert(job, VesselDetails(job, p));
    for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
      SCOPED_TRACE(size.width());
      // The shell is resized before the screen opens, so the rows are laid out for this width from
      // the start.
      shell->resize(size);
      ParticularsScreen* screen = openScreen();
      ASSERT_TRUE(screen);
      processEvents();
      // The comparisons use the value as the database returns it, so a change of surrounding
      // blanks on the way in would not upset them.
      const QString stored = *details.forJob(job)->owner();
      EXPECT_GT(stored.size(), 19990);
      auto* value = find<ElidedTextLabel>("ownerValueLabel");
      // The label shortens only what it paints; the full value must stay available from it.
      EXPECT_EQ(value->fullText(), stored);
      EXPECT_TRUE(value->isElided());
      EXPECT_LE(value->height(), 5 * value->fontMetrics().lineSpacing()) << "a few lines, not thousands";
      auto* scroll = find<QScrollArea>("particularsScrollArea");
      for (const char* name : {"ownerEditButton", "yearBuiltEditButton", "loaEditButton"}) {
        auto* pencil = find<QToolButton>(name);
        // Each pencil is scrolled to before it is checked, as the rows need not all fit the
        // window. A value that widened its column would still push the pencils off the side.
        scroll->ensureWidgetVisible(pencil);
        processEvents();
        EXPECT_TRUE(tw::test::wholeOnScreen(pencil, shell.get())) << name;
      }
      EXPECT_TRUE(tw::test::wholeOnScreen(find<QLabel>("yearBuiltValueLabel"), shell.get()));
      // The action passed in scrolls the long row into view, and the one-character piece selects
      // the name for the unbroken value.
      tw::test::saveScreenShots(shell.get(),
                                piece.size() == 1 ? QStringLiteral("particulars_long_unbroken_value")
                                                  : QStringLiteral("particulars_long_value"),
                                [&] { scroll->ensureWidgetVisible(find<QToolButton>("ownerEditButton")); });

      // The pencil opens the editor with the value whole.
      auto* pencil = find<QToolButton>("ownerEditButton");
      scroll->ensureWidgetVisible(pencil);
      processEvents();
      QTest::mouseClick(pencil, Qt::LeftButton);
      processEvents();
      ASSERT_TRUE(sheet());
      EXPECT_EQ(inSheet<QLineEdit>("valueLineEdit")->text(), stored);
      QTest::mouseClick(inSheet<QPushButton>("cancelButton"), Qt::LeftButton);
      processEvents();
      // Back to the plain page, so the next size opens a new screen and not a second one on top of
      // this.
      nav().popUntil(QStringLiteral("/"));
      processEvents();
    }
  }
}

// Follows a whole extraction: the button starts the request, the reply opens the confirm sheet,
// and saving it fills the rows. A second reply with no fields must end in a notice and open no
// sheet.
TEST_F(ParticularsSheetsTest, ScreenExtractsConfirmsAndShowsNotices) {
  addPhoto();
  ParticularsScreen* screen = openScreen();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(find<QPushButton>("replacePhotoButton")->isVisible());
  // The picture is loaded apart from the particulars, so a controller that has finished loading
  // does not yet mean that the image is shown.
  ASSERT_TRUE(waitUntil([&] { return screen->photoView()->state() == ParticularsPhotoView::State::Image; }));
  auto* extract = find<QPushButton>("extractButton");
  EXPECT_TRUE(extract->isEnabled());
  EXPECT_EQ(extract->text(), "Extract Particulars");

  const auto path = tw::test::ExtractionServerDouble::kParticularsPath;
  tw::test::HttpResponseScript slow =
      tw::test::HttpResponseScript::json(200, R"({"success":true,"extracted":{"loa":180,"lbp":185}})");
  // Holding the reply back for 200 ms leaves time to look at the button while the request is under
  // way; an immediate reply could open the sheet first.
  slow.delayBeforeHeadersMs = 200;
  extraction.script(path, slow);
  QTest::mouseClick(extract, Qt::LeftButton);
  processEvents();
  EXPECT_EQ(extract->text(), "Reading photo…");
  EXPECT_FALSE(extract->isEnabled());
  EXPECT_TRUE(find<QWidget>("extractProgressCircle")->isVisible());
  // A photo can still be replaced while one is being read.
  EXPECT_TRUE(find<QPushButton>("replacePhotoButton")->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
  EXPECT_EQ(extract->text(), "Extract Particulars");
  // The reply carries no flags of its own. The helper appears because a length of 180 is below the
  // 185 given for lbp.
  EXPECT_TRUE(inSheet<QLabel>("loaHelperLabel"));
  // The job was inserted without a vessel, so the sheet offers the name field even though no name
  // was read.
  EXPECT_TRUE(inSheet<QLineEdit>("vesselNameLineEdit"));
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return find<QLabel>("loaValueLabel")->text() == "180"; }));
  EXPECT_EQ(find<QLabel>("lbpValueLabel")->text(), "185");

  // A successful reply without any field is a case of its own: the user gets advice on the photo,
  // not an empty sheet.
  extraction.scriptExtracted(path, R"({})");
  QTest::mouseClick(extract, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return noticeText().has_value(); }));
  EXPECT_EQ(noticeText(), "Couldn't read any fields — try a clearer photo.");
  EXPECT_FALSE(sheet());
}

TEST_F(ParticularsSheetsTest, AFailedSaveKeepsTheEditorOpenWithItsReason) {
  env.expectUncaughtErrors();  // the crash log records the failure
  VesselParticulars p;
  p.loa = 12.0;
  details.upsert(job, VesselDetails(job, p));
  ASSERT_TRUE(openScreen());
  QTest::mouseClick(find<QToolButton>("loaEditButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(sheet());
  EXPECT_FALSE(inSheet<QLabel>("errorLabel")->isVisible());
  QTest::keyClicks(inSheet<QLineEdit>("valueLineEdit"), ",5");

  // In this SQLite mode writes on the connection fail while reads go on working, so the test can
  // still check what is stored after the failed save.
  database.database().execute(QStringLiteral("PRAGMA query_only = ON"));
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(sheet()) << "the sheet stays open";
  EXPECT_TRUE(inSheet<QLabel>("errorLabel")->isVisible());
  EXPECT_EQ(inSheet<QLabel>("errorLabel")->text(), "Couldn't save — the database is read-only.");
  EXPECT_EQ(inSheet<QLineEdit>("valueLineEdit")->text(), "12,5") << "what was typed stays";
  // After a failure the database and the row behind the sheet must agree on the old value; the row
  // must not show 12.5 ahead of the write.
  EXPECT_EQ(details.forJob(job)->loa(), 12.0);
  EXPECT_EQ(find<QLabel>("loaValueLabel")->text(), "12");

  // Enter tries again; once the file can be written, the save goes through.
  database.database().execute(QStringLiteral("PRAGMA query_only = OFF"));
  // The same open sheet has to be able to save again, so the failed attempt must not leave it
  // finished or locked.
  QTest::keyClick(inSheet<QLineEdit>("valueLineEdit"), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return find<QLabel>("loaValueLabel")->text() == "12.5"; }));
  EXPECT_FALSE(sheet());
  EXPECT_EQ(details.forJob(job)->loa(), 12.5);
  // The reason was shown on the sheet itself, so no notice may remain once the save has succeeded.
  EXPECT_EQ(noticeText(), std::nullopt);
}

TEST_F(ParticularsSheetsTest, AFailedSaveKeepsTheConfirmSheetOpenWithItsReason) {
  env.expectUncaughtErrors();
  addPhoto();
  ASSERT_TRUE(openScreen());
  extraction.scriptExtracted(tw::test::ExtractionServerDouble::kParticularsPath,
                             R"({"vessel_name":"Ocean Star","loa":180,"dwt":58000})");
  QTest::mouseClick(find<QPushButton>("extractButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
  EXPECT_FALSE(inSheet<QLabel>("errorLabel")->isVisible());
  // Typed by hand on top of the reading, to show that a failed save does not put the fields back
  // to what was read.
  QTest::keyClicks(inSheet<QLineEdit>("flagLineEdit"), "Malta");

  // The job is deleted while the sheet is open (another window, a sync).
  database.database().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));  // keep its photo rows for the screen
  database.database().execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {job});
  // Turned on again before Save is pressed, so the save runs with the constraints in force and no
  // job to refer to. SQLite ignores this setting inside a transaction, so the three statements
  // must not be wrapped in one.
  database.database().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(sheet()) << "the sheet stays open";
  EXPECT_TRUE(inSheet<QLabel>("errorLabel")->isVisible());
  EXPECT_EQ(inSheet<QLabel>("errorLabel")->text(), "Couldn't save — the job no longer exists.");
  EXPECT_EQ(inSheet<QLineEdit>("flagLineEdit")->text(), "Malta");
  EXPECT_FALSE(details.forJob(job));

  // Read-only says so too; dismissing the sheet then stores nothing.
  database.database().execute(
      QStringLiteral("INSERT INTO jobs (id, name, date, mode, created_at, updated_at) VALUES (?, 'j', '2024-05-01', "
                     "'n/a', 'c', 'c')"),
      {job});
  // The job is back under its old id, so the read-only database is now the only reason left for a
  // failure. The new message must replace the earlier one on the same sheet.
  database.database().execute(QStringLiteral("PRAGMA query_only = ON"));
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(sheet());
  EXPECT_EQ(inSheet<QLabel>("errorLabel")->text(), "Couldn't save — the database is read-only.");
  // Writing is possible again before the sheet is dismissed, so the empty result below proves that
  // Esc itself stores nothing.
  database.database().execute(QStringLiteral("PRAGMA query_only = OFF"));
  QTest::keyClick(sheet(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !sheet(); }));
  EXPECT_FALSE(details.forJob(job));
  EXPECT_EQ(find<QLabel>("loaValueLabel")->text(), "—");

  // Saved once more from a new sheet, it is stored with the vessel name.
  extraction.scriptExtracted(tw::test::ExtractionServerDouble::kParticularsPath,
                             R"({"vessel_name":"Ocean Star","loa":180,"dwt":58000})");
  // The same screen is used again, which shows that a dismissed sheet leaves extraction ready to
  // run.
  QTest::mouseClick(find<QPushButton>("extractButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return find<QLabel>("loaValueLabel")->text() == "180"; }));
  EXPECT_FALSE(sheet());
  EXPECT_EQ(details.forJob(job)->dwt(), 58000.0);
  // The vessel name is read through the job's own repository, apart from the details, so one press
  // of Save has to store both.
  EXPECT_EQ(JobVesselRepository(database).vesselNameFor(job), QStringLiteral("Ocean Star"));
}

// The failure on both sheets at 1280 x 820, when TIDEWICK_SCREENSHOT_DIR names a folder.
TEST_F(ParticularsSheetsTest, FailedSaveScreenshots) {
  const QString dir = qEnvironmentVariable("TIDEWICK_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "TIDEWICK_SCREENSHOT_DIR is not set";
  // Comes after the skip, so a run without the folder does not announce errors that never happen.
  env.expectUncaughtErrors();
  shell->resize(QSize(1280, 820));
  addPhoto(QSize(1200, 1600));
  VesselParticulars p;
  p.imoNumber = QStringLiteral("9074729");
  p.flag = QStringLiteral("Malta");
  p.loa = 189.99;
  p.grossTonnage = 32839;
  details.upsert(job, VesselDetails(job, p));
  ParticularsScreen* screen = openScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitUntil([&] { return screen->photoView()->state() == ParticularsPhotoView::State::Image; }));
  // The sheet is grabbed separately and painted over the picture of the window. Its place is the
  // difference of the two positions: a window at (100, 50) and a sheet at (340, 400) put it at
  // (240, 350).
  const auto shoot = [&](const QString& name) {
    processEvents(10);
    QPixmap shot = shell->window()->grab();
    {
      // The inner block ends the painter before the pixmap is saved.
      QPainter painter(&shot);
      painter.drawPixmap(sheet()->geometry().topLeft() - shell->window()->geometry().topLeft(), sheet()->grab());
    }
    shot.save(dir + "/" + name);
  };
  // Set only after the details are stored and the screen is open, since the set-up itself has to
  // write.
  database.database().execute(QStringLiteral("PRAGMA query_only = ON"));

  QTest::mouseClick(find<QToolButton>("grossTonnageEditButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(sheet());
  // Adds a digit to the stored 32839, making 328390, so the save has a change to write.
  QTest::keyClicks(inSheet<QLineEdit>("valueLineEdit"), "0");
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  ASSERT_TRUE(inSheet<QLabel>("errorLabel")->isVisible());
  shoot(QStringLiteral("particulars_editor_save_failed_1280x820.png"));
  // The editor stays open after the failure and has to be closed before the extract button beneath
  // it can be used.
  QTest::keyClick(sheet(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !sheet(); }));

  extraction.scriptExtracted(tw::test::ExtractionServerDouble::kParticularsPath,
                             R"({"vessel_name":"Ocean Star","loa":180,"lbp":185,"dwt":58000})");
  QTest::mouseClick(find<QPushButton>("extractButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
  QTest::mouseClick(inSheet<QPushButton>("saveButton"), Qt::LeftButton);
  ASSERT_TRUE(inSheet<QLabel>("errorLabel")->isVisible());
  shoot(QStringLiteral("particulars_confirm_save_failed_1280x820.png"));
  database.database().execute(QStringLiteral("PRAGMA query_only = OFF"));
  QTest::keyClick(sheet(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !sheet(); }));
}

TEST_F(ParticularsSheetsTest, AnUnreadablePhotoShowsTheBrokenImageBox) {
  const JobPhoto photo = addPhoto();
  // The row stays valid while its file is overwritten with bytes that are no picture. It is done
  // before the screen opens, so these are the bytes it tries to load.
  tw::test::writeFile(storage.absolutePath(photo.filepath), QByteArray("not an image"));
  ParticularsScreen* screen = openScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitUntil([&] { return screen->photoView()->state() == ParticularsPhotoView::State::Broken; }));
  // Extraction depends on there being a photo and not on the screen being able to draw it.
  EXPECT_TRUE(find<QPushButton>("extractButton")->isEnabled());
  EXPECT_TRUE(find<QPushButton>("replacePhotoButton")->isVisible());
}

// Saves what the screen and the confirm sheet look like at two window sizes,
// when TIDEWICK_SCREENSHOT_DIR names a folder.
TEST_F(ParticularsSheetsTest, Screenshots) {
  const QString dir = qEnvironmentVariable("TIDEWICK_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "TIDEWICK_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(openScreen());
  shell->grab().save(dir + "/particulars_empty.png");
  // The screen just pictured was opened without a photo or details; leaving it lets the next
  // opening load what is stored below.
  nav().popUntil(QStringLiteral("/"));
  processEvents();
  addPhoto(QSize(1200, 1600));
  VesselParticulars p;
  p.imoNumber = QStringLiteral("9074729");
  p.callSign = QStringLiteral("9HA2481");
  p.flag = QStringLiteral("Malta");
  p.classification = QStringLiteral("Lloyd's Register");
  p.owner = QStringLiteral("Nordic Bulk Carriers Ltd");
  p.yearBuilt = 2011;
  p.loa = 189.99;
  p.lbp = 182.0;
  p.beam = 32.26;
  p.grossTonnage = 32839;
  p.dwt = 58018.5;
  details.upsert(job, VesselDetails(job, p));
  for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
    // Gives endings such as "_1280x820.png", so the pictures of the two sizes do not overwrite
    // each other.
    const QString suffix = QStringLiteral("_%1x%2.png").arg(size.width()).arg(size.height());
    shell->resize(size);
    ParticularsScreen* screen = openScreen();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->photoView()->state() == ParticularsPhotoView::State::Image; }));
    processEvents();
    shell->grab().save(dir + "/particulars" + suffix);

    tw::test::HttpResponseScript held = tw::test::HttpResponseScript::json(200, R"({"success":true,"extracted":{}})");
    // The delay keeps the reading state on screen long enough to be pictured. The empty reply then
    // ends in a notice and not in a sheet, which provides the next picture.
    held.delayBeforeHeadersMs = 400;
    extraction.script(tw::test::ExtractionServerDouble::kParticularsPath, held);
    QTest::mouseClick(find<QPushButton>("extractButton"), Qt::LeftButton);
    processEvents(5);
    shell->grab().save(dir + "/particulars_reading" + suffix);
    // Waits for both, so the notice is pictured with the button back in its normal state.
    ASSERT_TRUE(waitUntil([&] { return !screen->controller()->isExtracting() && noticeText().has_value(); }));
    shell->grab().save(dir + "/particulars_notice" + suffix);

    ParticularsExtraction read;
    read.vesselName = QStringLiteral("Ocean Star");
    read.loa = 180;
    read.lbp = 185;
    read.dwt = 58000;
    read.flaggedFields = {QStringLiteral("loa"), QStringLiteral("lbp")};
    // The sheet is opened directly with a reading built by hand, so its picture does not depend on
    // the server. The empty vessel name makes the name field part of it.
    auto pending =
        collectValue(showParticularsConfirmSheet(screen, job, details.forJob(job), read, std::optional<QString>()));
    processEvents(10);
    ASSERT_TRUE(sheet());
    QPixmap shot = shell->window()->grab();
    {
      QPainter painter(&shot);
      painter.drawPixmap(sheet()->geometry().topLeft() - shell->window()->geometry().topLeft(), sheet()->grab());
    }
    shot.save(dir + "/particulars_confirm" + suffix);
    QTest::keyClick(sheet(), Qt::Key_Escape);
    // The first sheet must be finished before the editor opens, because sheet() returns whichever
    // one is on top.
    finish(pending);

    auto editor = collectValue(
        showParticularsFieldEditor(screen, QStringLiteral("Gross Tonnage"), K::decimal, QStringLiteral("32839")));
    processEvents(10);
    // A new picture of the window is needed, since the confirm sheet was painted into the previous
    // one.
    shot = shell->window()->grab();
    {
      QPainter painter(&shot);
      painter.drawPixmap(sheet()->geometry().topLeft() - shell->window()->geometry().topLeft(), sheet()->grab());
    }
    shot.save(dir + "/particulars_editor" + suffix);
    QTest::keyClick(sheet(), Qt::Key_Escape);
    finish(editor);
    // Leaves the screen, so the next size is laid out and loaded from the start.
    nav().popUntil(QStringLiteral("/"));
    processEvents();
  }
}

}  // namespace
