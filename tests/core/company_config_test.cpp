// The company profile record, its store (preference and logo file) and the
// prompt shown before a report export.

#include "company_test_support.h"
#include "core/company/company_config_service.h"
#include "core/company/widgets/company_profile_prompt.h"
#include "screen_shots.h"
#include "shell/confirm_dialog.h"
#include "shell_test_support.h"
#include "visibility_checks.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace tw::test {
namespace {

// Checks the profile in three layers: the CompanyConfig value and its JSON text, the service that
// keeps that text in a preference and the logo in company/logo.png, and the dialog offered before
// an export while the profile is empty. The store tests run the service's tasks to their end with
// awaitTask, then look past it at the raw preference and the file, so its copy in memory can't
// hide a wrong write. The prompt tests run a shell and follow the waiting offer through its done
// flag. The key is spelled out here, so a changed key in the service fails the store tests.
const char* const kKey = "company_config_v1";

// Each row compares the whole record, so a value that lands in the wrong field fails too. Members
// of another kind are turned into text and not refused: 123 gives "123", 1.5 gives "1.5" and true
// gives "true". A null or absent member gives the empty string, and an unknown one such as extra
// is ignored.
TEST(CompanyConfigRecordTest, DecodingGivesTheEmptyProfileForAnythingButAnObject) {
  const CompanyConfig empty;
  const struct {
    const char* label;
    // No value stands for a preference that was never written, which is a different case from one
    // holding empty text.
    std::optional<QString> stored;
    CompanyConfig expected;
  } cases[] = {
      {"nothing stored", std::nullopt, empty},
      {"empty text", QString(), empty},
      {"blanks", QStringLiteral(" \n\t "), empty},
      {"empty object", QStringLiteral("{}"), empty},
      {"empty array", QStringLiteral("[]"), empty},
      {"not JSON", QStringLiteral("not json"), empty},
      {"cut short", QStringLiteral("{\"companyName\":\"Ac"), empty},
      {"a number", QStringLiteral("123"), empty},
      {"a string", QStringLiteral("\"Acme\""), empty},
      {"phone as a number", QStringLiteral("{\"phone\":123}"), empty.copyWith({.phone = QStringLiteral("123")})},
      {"nulls and other kinds",
       QStringLiteral("{\"companyName\":null,\"address\":1.5,\"email\":true,\"website\":\"w\",\"extra\":1}"),
       empty.copyWith(
           {.address = QStringLiteral("1.5"), .email = QStringLiteral("true"), .website = QStringLiteral("w")})},
      {"every member",
       QStringLiteral("{\"companyName\":\"Acme Marine\",\"address\":\"1 Quay\\nPort\",\"phone\":\"+1\","
                      "\"email\":\"a@b.c\",\"website\":\"acme.example\",\"logoPath\":\"company/logo.png\"}"),
       CompanyConfig{QStringLiteral("Acme Marine"), QStringLiteral("1 Quay\nPort"), QStringLiteral("+1"),
                     QStringLiteral("a@b.c"), QStringLiteral("acme.example"), QStringLiteral("company/logo.png")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(CompanyConfig::decode(c.stored), c.expected);
  }
  // Reads the field itself, so the conversion is also checked without leaning on the record's
  // comparison or copyWith.
  EXPECT_EQ(CompanyConfig::decode(QStringLiteral("{\"phone\":123}")).phone, QStringLiteral("123"));
}

// The text is compared character by character, so the order of the members counts: companyName
// comes before address, although sorted keys would put address first.
TEST(CompanyConfigRecordTest, EncodesTheSixMembersInOrderAndReadsThemBack) {
  // Positional: name, address, phone, email, website, logo path. The quotes and the line break
  // force escaping, and the empty last field shows that an empty member is written as "" and not
  // left out.
  const CompanyConfig config{QStringLiteral("Acme \"Marine\""), QStringLiteral("1 Quay\nPort"), QStringLiteral("+1"),
                             QStringLiteral("a@b.c"),           QStringLiteral("acme.example"), QString()};
  EXPECT_EQ(config.encode(), QStringLiteral("{\"companyName\":\"Acme \\\"Marine\\\"\",\"address\":\"1 Quay\\nPort\","
                                            "\"phone\":\"+1\",\"email\":\"a@b.c\",\"website\":\"acme.example\","
                                            "\"logoPath\":\"\"}"));
  EXPECT_EQ(CompanyConfig::decode(config.encode()), config);
  EXPECT_EQ(CompanyConfig::fromJson(config.toJson()), config);
}

TEST(CompanyConfigRecordTest, EmptinessLogoAndCopyWith) {
  EXPECT_TRUE(CompanyConfig().isEmpty());
  EXPECT_FALSE(CompanyConfig().hasLogo());
  const CompanyConfig blankName = CompanyConfig().copyWith({.companyName = QStringLiteral(" ")});
  EXPECT_FALSE(blankName.isEmpty()) << "a field of blanks counts as filled";
  const CompanyConfig logoOnly = CompanyConfig().copyWith({.logoPath = QStringLiteral("company/logo.png")});
  EXPECT_FALSE(logoOnly.isEmpty());
  EXPECT_TRUE(logoOnly.hasLogo());

  const CompanyConfig full{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                           QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("company/logo.png")};
  // copyWith must tell a field that isn't named from one set to the empty string. Here phone
  // becomes "9", logoPath is emptied and the other four keep their values; without the difference
  // a copy could not clear a field.
  const CompanyConfig changed = full.copyWith({.phone = QStringLiteral("9"), .logoPath = QString()});
  EXPECT_EQ(changed, (CompanyConfig{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("9"), QStringLiteral("D"),
                                    QStringLiteral("E"), QString()}));
  EXPECT_EQ(full.copyWith({}), full);
}

// Runs the service over a preference store that counts writes and can be told to refuse them. The
// service reaches it through a callback, and prefs is declared ahead of service, so it is built
// first and destroyed last.
class CompanyStoreTest : public TidewickTest {
 protected:
  CompanyStoreTest() : service(CompanyConfigService::Options{[this]() -> PreferencesStore& { return prefs; }, {}}) {}

  // Asks the platform's store and not prefs, so it shows what got through to the store behind.
  std::optional<QString> stored() const { return platform<PreferencesStore>().getString(QLatin1String(kKey)); }
  QString logoFile() const { return env.path(QStringLiteral("company/logo.png")); }
  // Writes the bytes to a scratch file and hands back its path, which plays the picture a user has
  // chosen.
  QString picture(const QString& name, const QByteArray& bytes) {
    return writeBytes(env.scratchDir() + QLatin1Char('/') + name, bytes);
  }

  RefusingPreferences prefs;
  CompanyConfigService service;
};

TEST_F(CompanyStoreTest, AFreshInstallationLoadsTheEmptyProfile) {
  const CompanyConfig loaded = awaitTask(service.load());
  EXPECT_EQ(loaded, CompanyConfig());
  EXPECT_TRUE(loaded.isEmpty());
  EXPECT_FALSE(loaded.hasLogo());
  // A missing file gives no value instead of an empty array, so a caller can tell that there is no
  // logo.
  EXPECT_EQ(awaitTask(service.readLogoBytes()), std::nullopt);
  EXPECT_EQ(prefs.writes, 0) << "loading writes nothing";
}

// The service reads the preference on its first load and answers from memory afterwards. The test
// changes the stored text behind its back to show this: the valid "Later" profile is not noticed,
// because the first load already settled on the empty one.
TEST_F(CompanyStoreTest, LoadReadsThePreferenceOnceAndABrokenValueStaysUntilTheNextSave) {
  platform<PreferencesStore>().setString(QLatin1String(kKey), QStringLiteral("not json"));
  EXPECT_EQ(awaitTask(service.load()), CompanyConfig());
  platform<PreferencesStore>().setString(QLatin1String(kKey), QStringLiteral("{\"companyName\":\"Later\"}"));
  EXPECT_EQ(awaitTask(service.load()), CompanyConfig()) << "the profile in memory is kept for the run";
  // Puts the broken text back, so that the save below is seen to overwrite it.
  platform<PreferencesStore>().setString(QLatin1String(kKey), QStringLiteral("not json"));
  EXPECT_EQ(stored(), QStringLiteral("not json"));

  const CompanyConfig config = CompanyConfig().copyWith({.companyName = QStringLiteral("Acme")});
  awaitTask(service.save(config));
  EXPECT_EQ(stored(), QStringLiteral("{\"companyName\":\"Acme\",\"address\":\"\",\"phone\":\"\",\"email\":\"\","
                                     "\"website\":\"\",\"logoPath\":\"\"}"));
  // The first service answers from memory, which alone would prove little. The second one starts
  // with nothing in memory and has to decode what was written.
  EXPECT_EQ(awaitTask(service.load()), config);
  EXPECT_EQ(awaitTask(CompanyConfigService(CompanyConfigService::Options{}).load()), config) << "a new run reads it";
}

// The new profile may replace the one in memory only once its write has succeeded. Taken over any
// earlier, load would answer "Second" while the store still held "First".
TEST_F(CompanyStoreTest, AFailedPreferenceWriteKeepsTheProfileInMemoryAndRaises) {
  const CompanyConfig first = CompanyConfig().copyWith({.companyName = QStringLiteral("First")});
  awaitTask(service.save(first));
  // From here on a write through prefs fails, and save has to pass that on to its caller as an
  // exception.
  prefs.refuseWrites = true;
  EXPECT_THROW(awaitTask(service.save(CompanyConfig().copyWith({.companyName = QStringLiteral("Second")}))),
               std::runtime_error);
  EXPECT_EQ(awaitTask(service.load()), first);
  EXPECT_EQ(CompanyConfig::decode(stored()), first);
}

// A logo is scaled down until neither side is over 600, keeps its proportions and is not enlarged:
// 2000 x 1000 times 0.3 gives 600 x 300, 500 x 1500 times 0.4 gives 200 x 600, and 120 x 80 stays.
// The tagged JPEG is turned first, from 1200 x 600 to 600 x 1200, and then halved to 300 x 600.
TEST_F(CompanyStoreTest, SetLogoStoresABoundedPngUprightAndSavesThePath) {
  const struct {
    const char* label;
    QByteArray bytes;
    QSize logo;
  } cases[] = {
      {"a 2000 x 1000 JPEG", encodedPicture(QSize(2000, 1000), "jpeg"), QSize(600, 300)},
      {"a tall PNG", encodedPicture(QSize(500, 1500), "png"), QSize(200, 600)},
      {"a small BMP keeps its size", encodedPicture(QSize(120, 80), "bmp"), QSize(120, 80)},
      {"a JPEG turned by its orientation tag", withExifOrientation6(encodedPicture(QSize(1200, 600), "jpeg")),
       QSize(300, 600)},
  };
  // The rows share one service and one logo file, so from the second row on setLogo also has to
  // replace the logo of the row before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const QString source = picture(QStringLiteral("source.img"), c.bytes);
    const CompanyConfig saved = awaitTask(service.setLogo(source));
    EXPECT_EQ(saved.logoPath, QStringLiteral("company/logo.png"));
    EXPECT_EQ(stored(), QStringLiteral("{\"companyName\":\"\",\"address\":\"\",\"phone\":\"\",\"email\":\"\","
                                       "\"website\":\"\",\"logoPath\":\"company/logo.png\"}"));
    // Format and size are read from the stored bytes, because a plain copy of the JPEG or BMP
    // could carry the .png name as well.
    const auto logo = imageFormatAndSize(readBytes(logoFile()));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->first, QByteArray("png"));
    EXPECT_EQ(logo->second, c.logo);
    EXPECT_EQ(awaitTask(service.readLogoBytes()), readBytes(logoFile()));
    EXPECT_EQ(readBytes(source), c.bytes) << "the chosen file is left as it was";
  }
}

TEST_F(CompanyStoreTest, AnUndecodableImageChangesNothing) {
  const QByteArray good = encodedPicture(QSize(300, 100), "png");
  const CompanyConfig named = CompanyConfig().copyWith({.companyName = QStringLiteral("Acme")});
  awaitTask(service.save(named));
  awaitTask(service.setLogo(picture(QStringLiteral("good.png"), good)));
  const QByteArray storedLogo = readBytes(logoFile());
  const std::optional<QString> storedProfile = stored();

  // Plain text, an empty file and a PNG cut off after 40 bytes. The last still has its signature
  // and header chunk (8 + 25 bytes), so looking at the start of the file is not enough to turn it
  // down.
  for (const QByteArray& bad : {QByteArray("this is not an image"), QByteArray(), good.left(40)}) {
    // Caught by hand because the message is checked too; the ADD_FAILURE reports a call that
    // returns without raising.
    try {
      awaitTask(service.setLogo(picture(QStringLiteral("bad.png"), bad)));
      ADD_FAILURE() << "setLogo accepted an undecodable file";
    } catch (const CompanyLogoFormatError& e) {
      EXPECT_STREQ(e.what(), "Undecodable logo image");
    }
    // The good logo and profile must survive each attempt, which means the picture has to be
    // decoded before anything is overwritten.
    EXPECT_EQ(readBytes(logoFile()), storedLogo);
    EXPECT_EQ(stored(), storedProfile);
  }
  EXPECT_THROW(awaitTask(service.setLogo(env.scratchDir() + QStringLiteral("/missing.png"))), std::runtime_error);
  EXPECT_EQ(readBytes(logoFile()), storedLogo);
}

TEST_F(CompanyStoreTest, ClearLogoDeletesTheFileAndSavesAnEmptyPathEvenWithoutALogo) {
  awaitTask(service.save(CompanyConfig().copyWith({.companyName = QStringLiteral("Acme")})));
  awaitTask(service.setLogo(picture(QStringLiteral("logo.jpg"), encodedPicture(QSize(800, 400), "jpeg"))));
  ASSERT_TRUE(QFile::exists(logoFile()));

  const CompanyConfig cleared = awaitTask(service.clearLogo());
  EXPECT_FALSE(QFile::exists(logoFile()));
  // The name was saved before the logo, so it has to come through both the save in setLogo and the
  // one in clearLogo.
  EXPECT_EQ(cleared, CompanyConfig().copyWith({.companyName = QStringLiteral("Acme")}));
  EXPECT_EQ(CompanyConfig::decode(stored()), cleared);
  EXPECT_EQ(awaitTask(service.readLogoBytes()), std::nullopt);

  // Counted here because the steps above have already written. The second clearLogo finds no file,
  // and must neither fail nor skip its write.
  const int writes = prefs.writes;
  EXPECT_EQ(awaitTask(service.clearLogo()), cleared);
  EXPECT_EQ(prefs.writes, writes + 1) << "saved again without a logo";
}

// The file is put in place behind the service, with no profile naming it. The bytes come back
// although load reports no logo, and they are not decoded on the way: "png bytes" is no picture.
TEST_F(CompanyStoreTest, ReadLogoBytesLooksAtTheFileOnly) {
  QDir().mkpath(env.path(QStringLiteral("company")));
  writeBytes(logoFile(), "png bytes");
  EXPECT_FALSE(awaitTask(service.load()).hasLogo());
  EXPECT_EQ(awaitTask(service.readLogoBytes()), QByteArray("png bytes"));
}

// Opens a shell with /export on top of /, and a plain page under the profile screen's route.
// Building that page is counted, which tells a screen that was opened and closed again from one
// that was not opened.
class CompanyPromptTest : public TidewickTest {
 protected:
  void SetUp() override {
    RouteTable table = pagesTable({QStringLiteral("/"), QStringLiteral("/export")});
    table.add(QStringLiteral("/settings/company"), [this](const RouteContext& ctx) {
      ++profileScreens;
      return namedPage(ctx);
    });
    shell = makeShell(std::move(table));
    nav().pushNamed(QStringLiteral("/export"));
  }
  Navigator& nav() { return shell->navigator(); }
  // Index 0 is "/" and index 1 the page pushed in SetUp, so this holds only while that page is on
  // the stack.
  QWidget* exportScreen() { return nav().routes().at(1)->widget(); }

  CompanyConfigService service{CompanyConfigService::Options{}};
  // Declared after service, so the shell and its screens are gone before the service that an offer
  // points to.
  std::unique_ptr<TidewickApp> shell;
  int profileScreens = 0;
};

// The two least filled profiles that still count as set up. That awaitTask returns at all shows
// that no question was waited for.
TEST_F(CompanyPromptTest, AProfileWithAnythingInItIsNotPrompted) {
  for (const CompanyConfig& config : {CompanyConfig().copyWith({.companyName = QStringLiteral(" ")}),
                                      CompanyConfig().copyWith({.logoPath = QStringLiteral("company/logo.png")})}) {
    awaitTask(service.save(config));
    awaitTask(offerCompanyProfileSetup(exportScreen(), &service));
    EXPECT_FALSE(topDialog(nav()));
    EXPECT_EQ(nav().routeNames(), (QStringList{"/", "/export"}));
  }
}

TEST_F(CompanyPromptTest, SkipOrDismissingGoesOnWithoutTheProfileScreen) {
  // The second round is asked again because skipping stores nothing and the profile is still
  // empty.
  for (const bool dismiss : {false, true}) {
    // Not run with awaitTask, since the offer ends only after the test itself has answered the
    // dialog. Screen and service go in as parameters, which a coroutine keeps for itself; captures
    // would be lost with the temporary lambda. The 1 is just a value to collect.
    auto prompt = collectValue([](QWidget* screen, CompanyConfigService* s) -> QCoro::Task<int> {
      co_await offerCompanyProfileSetup(screen, s);
      co_return 1;
    }(exportScreen(), &service));
    auto* dialog = topDialog<ConfirmDialog>(nav());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("Company Profile"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("messageLabel"))->text(),
              QStringLiteral("Your company profile is not set up, so this report will export without your company "
                             "name and logo.\n\nSet it up now? You can also do this later under Settings > Company "
                             "Details."));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Skip"));
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Set Up Now"));
    EXPECT_EQ(dialog->confirmButton()->property("twStyle").toString(), QStringLiteral("filled"));
    if (dismiss) {
      QTest::keyClick(dialog, Qt::Key_Escape);
    } else {
      QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return prompt->done; }));
    EXPECT_EQ(profileScreens, 0);
    EXPECT_EQ(nav().routeNames(), (QStringList{"/", "/export"}));
  }
}

TEST_F(CompanyPromptTest, TheOfferShowsItsWholeTextAndBothAnswersInTheWindowAtEitherSize) {
  for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
    SCOPED_TRACE(size.width());
    shell->resize(size);
    // Lets the new size reach the layouts before the dialog opens; the later call does the same
    // for the dialog itself.
    processEvents();
    auto prompt = collectValue([](QWidget* screen, CompanyConfigService* s) -> QCoro::Task<int> {
      co_await offerCompanyProfileSetup(screen, s);
      co_return 1;
    }(exportScreen(), &service));
    auto* dialog = topDialog<ConfirmDialog>(nav());
    ASSERT_TRUE(dialog);
    processEvents();
    EXPECT_TRUE(everyLabelWhole(dialog, shell.get()));
    EXPECT_TRUE(wholeOnScreen(dialog->cancelButton(), shell.get()));
    EXPECT_TRUE(wholeOnScreen(dialog->confirmButton(), shell.get()));
    // Pictures of the offer (the dialog follows each window size).
    if (size.width() == 1280) saveScreenShots(shell.get(), QStringLiteral("company_offer"));
    // Ends this offer, so the next size starts without a dialog left open.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return prompt->done; }));
  }
}

TEST_F(CompanyPromptTest, SetUpNowGoesOnOnlyAfterTheProfileScreenClosed) {
  // Queued before the offer is made, so the question is answered with yes and there is no button
  // to click.
  nav().queueDialogAnswer(true);
  auto prompt = collectValue([](QWidget* screen, CompanyConfigService* s) -> QCoro::Task<int> {
    co_await offerCompanyProfileSetup(screen, s);
    co_return 1;
  }(exportScreen(), &service));
  ASSERT_TRUE(waitUntil([&] { return nav().currentRoute()->name() == QStringLiteral("/settings/company"); }));
  EXPECT_EQ(profileScreens, 1);
  // Gives an offer that doesn't wait the turns it would need to finish. Without them done could be
  // false merely because nothing had run yet.
  processEvents(10);
  EXPECT_FALSE(prompt->done) << "the export waits for the profile screen";
  nav().pop();
  ASSERT_TRUE(waitUntil([&] { return prompt->done; }));
  EXPECT_EQ(nav().routeNames(), (QStringList{"/", "/export"}));
}

// The profile is empty, so an open screen would be asked. The closed screen alone holds the
// question back.
TEST_F(CompanyPromptTest, AScreenClosedBeforeTheQuestionIsNotPrompted) {
  // Guarded, because the closed screen may be deleted on a later turn while this test still passes
  // it on.
  QPointer<QWidget> screen = exportScreen();
  Route* route = nav().currentRoute();
  route->close();
  // The closed screen may still exist until it is deleted; either way there
  // is no question.
  awaitTask(offerCompanyProfileSetup(screen, &service));
  EXPECT_FALSE(topDialog(nav()));
  EXPECT_EQ(profileScreens, 0);
  // Lets a pending deletion happen, so the second offer may be handed null and has to take that
  // like a closed screen.
  processEvents();
  awaitTask(offerCompanyProfileSetup(screen, &service));
  EXPECT_FALSE(topDialog(nav()));
}

}  // namespace
}  // namespace tw::test
