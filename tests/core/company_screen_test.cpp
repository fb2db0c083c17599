// The company profile screen: loading, the dirty state on trimmed texts, the
// logo card, saving in its order, and the question before leaving with
// unsaved edits.

#include "company_test_support.h"
#include "core/company/company_config_service.h"
#include "features/settings/company_config_controller.h"
#include "features/settings/company_config_screen.h"
#include "screen_fixture.h"
#include "shared/widgets/progress_circle.h"
#include "shell/confirm_dialog.h"
#include "shell/screen_frame.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>

namespace tw::test {
namespace {

// Works the company profile screen by clicks and typed keys in a shell, and compares what the
// widgets show with the stored preference and the logo file. open() builds the shell on its first
// call and just opens the route again later, so a test can leave the screen and come back. Edits
// stay in the screen until Save hands them to the service, which is why many checks look at the
// widgets and the store side by side. Loading and saving end on later turns of the event loop, so
// the tests wait for a flag, a notice or a widget's state.
const QString kRoute = QStringLiteral("/settings/company");

// The service belongs to the fixture and not to the screen, so the profile it holds in memory
// carries over from one opening to the next. A test that wants a new run assigns a new service.
class CompanyScreenTest : public TidewickTest, protected ScreenFixture {
 protected:
  // Hides ScreenFixture::open, which it calls by its full name, and returns once the controller
  // has finished loading, so that a test finds the fields filled.
  void open() {
    if (!hasShell()) {
      RouteTable table = pagesTable({QStringLiteral("/")});
      // The builder passes the address of the fixture's service, so a service assigned later is
      // used by the next screen without a new route table.
      table.add(kRoute, [this](const RouteContext&) { return new CompanyConfigScreen(&service); });
      useRoutes(std::move(table));
    }
    screen = ScreenFixture::open<CompanyConfigScreen>(kRoute);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->controller()->isLoading(); }));
    processEvents();
  }
  // The control, which the screen must have.
  template <typename W>
  W* require(const char* name) const {
    // A missing control is reported by name, but null is still returned: a fatal ASSERT can't be
    // used in a function that returns a value.
    W* widget = find<W>(name);
    EXPECT_TRUE(widget) << name;
    return widget;
  }
  QLineEdit* nameField() const { return require<QLineEdit>("companyNameLineEdit"); }
  QPushButton* saveButton() const { return require<QPushButton>("saveButton"); }
  QPushButton* chooseButton() const { return require<QPushButton>("chooseLogoButton"); }
  QPushButton* removeButton() const { return require<QPushButton>("removeLogoButton"); }
  QWidget* preview() const { return require<QWidget>("logoPreviewWidget"); }

  // Goes past the service under the service's own key, so its copy in memory can't answer in place
  // of the store.
  std::optional<QString> stored() const {
    return platform<PreferencesStore>().getString(QLatin1String(CompanyConfigService::kPreferenceKey));
  }
  QString logoFile() const { return env.path(QStringLiteral("company/logo.png")); }
  QString picture(const QString& name, const QByteArray& bytes) {
    return writeBytes(env.scratchDir() + QLatin1Char('/') + name, bytes);
  }
  // Stores a profile and logo as an earlier run left them.
  void storeProfile(const CompanyConfig& config, bool withLogo) {
    // A service of its own, so that the fixture's one learns nothing in memory and has to read the
    // store when the screen loads.
    CompanyConfigService earlier{CompanyConfigService::Options{}};
    // Saved before the logo, because setLogo adds its path to the profile. The other way round, a
    // config without a path would wipe the one just stored.
    awaitTask(earlier.save(config));
    if (withLogo)
      awaitTask(earlier.setLogo(picture(QStringLiteral("old.png"), encodedPicture(QSize(400, 200), "png"))));
  }
  void clickSaveAndWait() {
    // Takes away an earlier notice first; otherwise the wait below could end at once on the text
    // of the save before.
    hideNotice(screen);
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // A save that fails ends in a notice too, so this serves both outcomes and the test checks the
    // text.
    ASSERT_TRUE(waitUntil([&] { return noticeText().has_value(); }));
    processEvents();
  }

  CompanyConfigService service{CompanyConfigService::Options{}};
  // Set by open(). After the screen is left it must not be used until open() has been called
  // again.
  CompanyConfigScreen* screen = nullptr;
};

TEST_F(CompanyScreenTest, AFreshInstallationShowsAnEmptyFormAndNothingToSave) {
  open();
  EXPECT_EQ(screen->findChild<ScreenFrame*>()->title(), QStringLiteral("Company Details"));
  for (const char* name : {"companyNameLineEdit", "phoneLineEdit", "emailLineEdit", "websiteLineEdit"}) {
    EXPECT_TRUE(require<QLineEdit>(name)->text().isEmpty()) << name;
  }
  EXPECT_TRUE(require<QPlainTextEdit>("addressPlainTextEdit")->toPlainText().isEmpty());
  // Gathers the texts of the labels and looks for each one, so the check depends neither on object
  // names nor on the order in the form.
  QStringList labels;
  for (QLabel* label : screen->findChildren<QLabel*>()) labels << label->text();
  for (const char* text :
       {"Logo", "Shown at the top of exported reports.", "Company name", "Address", "Phone", "Email", "Website"}) {
    EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;
  }
  EXPECT_EQ(chooseButton()->text(), QStringLiteral("Choose logo"));
  EXPECT_FALSE(removeButton()->isVisible());
  EXPECT_FALSE(preview()->isVisible());
  EXPECT_EQ(saveButton()->text(), QStringLiteral("Save"));
  EXPECT_EQ(saveButton()->height(), 48);
  EXPECT_FALSE(saveButton()->isEnabled());
}

// In the smallest window the form scrolls with its scroll bar at the
// window's edge, and Save stays in view below it.
TEST_F(CompanyScreenTest, InTheSmallestWindowSaveStaysInViewAndTheScrollBarSitsAtTheEdge) {
  open();
  shell->resize(1000, 700);
  processEvents();
  auto* scroll = require<QScrollArea>("companyScrollArea");
  // The scroll area takes the full width and the form inside is held to 640, which puts the scroll
  // bar at the window's edge and not beside the form.
  EXPECT_EQ(scroll->width(), shell->width());
  EXPECT_LE(require<QWidget>("companyFormWidget")->width(), 640);
  // Makes sure there is something to scroll. If the form fitted the window, finding Save in view
  // below would prove little.
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the form is taller than the window";
  // Mapped into the shell's coordinates, because the button's own position is relative to its
  // parent.
  const QRect save(saveButton()->mapTo(shell.get(), QPoint(0, 0)), saveButton()->size());
  EXPECT_TRUE(shell->rect().contains(save)) << save.y() << " of " << shell->height();
  EXPECT_TRUE(saveButton()->isVisible());
  // Four lines of address fit without scrolling.
  auto* address = require<QPlainTextEdit>("addressPlainTextEdit");
  EXPECT_GE(address->height(), 4 * address->fontMetrics().lineSpacing());
}

// Each change compares the trimmed texts with the saved profile, so the state goes both ways: " "
// is no edit, " 5" is one, and deleting the 5 ends it again. No processEvents stands between a key
// and its check, so the button has to follow within the change itself.
TEST_F(CompanyScreenTest, SaveFollowsTheTrimmedTextsAtOnce) {
  storeProfile(CompanyConfig().copyWith({.companyName = QStringLiteral("Acme")}), false);
  open();
  QLineEdit* phone = require<QLineEdit>("phoneLineEdit");
  auto* address = require<QPlainTextEdit>("addressPlainTextEdit");
  EXPECT_EQ(nameField()->text(), QStringLiteral("Acme"));

  QTest::keyClicks(phone, QStringLiteral(" "));
  EXPECT_FALSE(saveButton()->isEnabled()) << "a blank is no edit";
  QTest::keyClicks(phone, QStringLiteral("5"));
  EXPECT_TRUE(saveButton()->isEnabled());
  QTest::keyClick(phone, Qt::Key_Backspace);
  EXPECT_FALSE(saveButton()->isEnabled()) << "back to the saved text";
  QTest::keyClick(phone, Qt::Key_Backspace);
  EXPECT_FALSE(saveButton()->isEnabled());

  QTest::keyClicks(nameField(), QStringLiteral("  "));
  EXPECT_FALSE(saveButton()->isEnabled()) << "\"Acme  \" trims to the saved name";
  // Line breaks count as blanks, so this trims to nothing and equals the stored empty address.
  address->setPlainText(QStringLiteral("\n \n"));
  EXPECT_FALSE(saveButton()->isEnabled());
  // A line break between words is kept by the trimming and is part of the edit.
  address->setPlainText(QStringLiteral("1 Quay\nPort"));
  EXPECT_TRUE(saveButton()->isEnabled());
}

TEST_F(CompanyScreenTest, SavingStoresTheTrimmedTextsAndReopeningShowsThem) {
  open();
  QTest::keyClicks(nameField(), QStringLiteral("  Acme Marine  "));
  // The blank in front and the " \n" at the end go, while the break inside stays: "1 Quay\nPort"
  // is stored.
  require<QPlainTextEdit>("addressPlainTextEdit")->setPlainText(QStringLiteral(" 1 Quay\nPort \n"));
  QTest::keyClicks(require<QLineEdit>("emailLineEdit"), QStringLiteral(" ops@acme.example"));
  clickSaveAndWait();

  EXPECT_EQ(noticeText(), QStringLiteral("Company details saved"));
  EXPECT_EQ(shell->notices().currentNotice()->duration, std::chrono::milliseconds(4000));
  EXPECT_EQ(stored(), QStringLiteral("{\"companyName\":\"Acme Marine\",\"address\":\"1 Quay\\nPort\",\"phone\":\"\","
                                     "\"email\":\"ops@acme.example\",\"website\":\"\",\"logoPath\":\"\"}"));
  // The fields are not rewritten after a save. Save is off all the same, because "  Acme Marine  "
  // trims to the name just stored.
  EXPECT_EQ(nameField()->text(), QStringLiteral("  Acme Marine  ")) << "the fields keep the text as typed";
  EXPECT_FALSE(saveButton()->isEnabled()) << "and count as saved";
  EXPECT_FALSE(QFile::exists(logoFile()));

  nav().pop();
  processEvents();
  // The new screen fills its fields from the profile the service now holds, so the outer blanks
  // are gone, unlike in the screen that was left.
  open();
  EXPECT_EQ(nameField()->text(), QStringLiteral("Acme Marine"));
  EXPECT_EQ(require<QPlainTextEdit>("addressPlainTextEdit")->toPlainText(), QStringLiteral("1 Quay\nPort"));
}

TEST_F(CompanyScreenTest, AChosenLogoIsPreviewedAtOnceAndStoredOnlyOnSave) {
  open();
  // A cancelled dialog changes nothing.
  env.platform().fileDialogs->nextOpenFile.push_back(std::nullopt);
  QTest::mouseClick(chooseButton(), Qt::LeftButton);
  processEvents();
  ASSERT_EQ(env.platform().fileDialogs->calls.size(), 1);
  // Used only up to the next click, because another call added to the list may move its elements
  // and leave the reference dangling.
  const FakeFileDialogs::Call& call = env.platform().fileDialogs->calls[0];
  EXPECT_EQ(call.kind, QStringLiteral("openFile"));
  ASSERT_EQ(call.filters.size(), 1);
  EXPECT_EQ(call.filters[0].extensions, (QStringList{"png", "jpg", "jpeg", "webp", "heic", "heif", "bmp"}));
  EXPECT_FALSE(saveButton()->isEnabled());

  const QString jpeg = picture(QStringLiteral("logo.jpg"), encodedPicture(QSize(2000, 1000), "jpeg"));
  // The fake dialog takes its answer from this list, so the path has to be queued before the
  // click.
  env.platform().fileDialogs->nextOpenFile.push_back(jpeg);
  QTest::mouseClick(chooseButton(), Qt::LeftButton);
  // The preview shows up on a later turn, so it is waited for before the other widgets are
  // checked.
  ASSERT_TRUE(waitUntil([&] { return preview()->isVisible(); }));
  EXPECT_EQ(chooseButton()->text(), QStringLiteral("Replace"));
  EXPECT_TRUE(removeButton()->isVisible());
  EXPECT_EQ(removeButton()->text(), QStringLiteral("Remove"));
  EXPECT_TRUE(saveButton()->isEnabled());
  EXPECT_EQ(preview()->height(), 96);
  EXPECT_FALSE(QFile::exists(logoFile())) << "nothing reaches the store before Save";
  EXPECT_EQ(stored(), std::nullopt);

  // Removing a logo that was never saved leaves nothing to save.
  QTest::mouseClick(removeButton(), Qt::LeftButton);
  EXPECT_FALSE(preview()->isVisible());
  EXPECT_FALSE(removeButton()->isVisible());
  EXPECT_EQ(chooseButton()->text(), QStringLiteral("Choose logo"));
  EXPECT_FALSE(saveButton()->isEnabled());

  // Chooses the same picture again after the removal, which must not linger and delete the logo,
  // or leave it out, on Save.
  env.platform().fileDialogs->nextOpenFile.push_back(jpeg);
  QTest::mouseClick(chooseButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return saveButton()->isEnabled(); }));
  clickSaveAndWait();
  EXPECT_EQ(noticeText(), QStringLiteral("Company details saved"));
  EXPECT_EQ(stored(), QStringLiteral("{\"companyName\":\"\",\"address\":\"\",\"phone\":\"\",\"email\":\"\","
                                     "\"website\":\"\",\"logoPath\":\"company/logo.png\"}"));
  // The JPEG goes into the store as a PNG scaled from 2000 x 1000 to 600 x 300, so a plain copy of
  // the chosen file would fail here.
  const auto logo = imageFormatAndSize(readBytes(logoFile()));
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->first, QByteArray("png"));
  EXPECT_EQ(logo->second, QSize(600, 300));
  EXPECT_EQ(chooseButton()->text(), QStringLiteral("Replace"));
  EXPECT_FALSE(saveButton()->isEnabled());
}

TEST_F(CompanyScreenTest, AnUndecodableLogoFailsTheSaveAndKeepsTheEdits) {
  const CompanyConfig old = CompanyConfig().copyWith({.companyName = QStringLiteral("Old")});
  // A profile and a logo are stored first, so that a save which stops halfway shows up as a
  // changed name or a replaced file.
  storeProfile(old, true);
  const QByteArray oldLogo = readBytes(logoFile());
  const std::optional<QString> oldProfile = stored();
  open();

  env.platform().fileDialogs->nextOpenFile.push_back(picture(QStringLiteral("broken.png"), "not an image at all"));
  QTest::mouseClick(chooseButton(), Qt::LeftButton);
  // Waits for the chosen path and not for the preview, which a file that can't be decoded may not
  // bring up.
  ASSERT_TRUE(waitUntil([&] { return screen->controller()->chosenLogoPath().has_value(); }));
  // The new name goes into the same save as the broken picture. As the stored profile must stay as
  // it was, the logo has to be dealt with before the name is written.
  nameField()->setText(QStringLiteral("New"));
  clickSaveAndWait();

  EXPECT_EQ(noticeText(), QStringLiteral("The logo image could not be read. Please choose another picture."));
  EXPECT_EQ(readBytes(logoFile()), oldLogo);
  EXPECT_EQ(stored(), oldProfile);
  EXPECT_EQ(nameField()->text(), QStringLiteral("New"));
  EXPECT_TRUE(saveButton()->isEnabled()) << "the edits are still unsaved";
  // The busy state has to end after a failure as well, or the user could not choose another
  // picture as the notice asks.
  EXPECT_TRUE(chooseButton()->isEnabled());
  EXPECT_FALSE(require<ProgressCircle>("saveProgressCircle")->isVisible());
}

TEST_F(CompanyScreenTest, RemovingTheStoredLogoDeletesItOnSave) {
  // The first round removes a logo that the profile names, the second one a logo that exists only
  // as a file.
  for (const bool profileKnowsTheLogo : {true, false}) {
    SCOPED_TRACE(profileKnowsTheLogo ? "the profile names the logo" : "only the file is there");
    storeProfile(CompanyConfig().copyWith({.companyName = QStringLiteral("Acme")}), true);
    if (!profileKnowsTheLogo) {
      CompanyConfigService earlier{CompanyConfigService::Options{}};
      // Saving a profile with an empty logoPath does not touch the file, which leaves a logo on
      // disk that no profile names.
      awaitTask(earlier.save(CompanyConfig().copyWith({.companyName = QStringLiteral("Acme")})));
    }
    ASSERT_TRUE(QFile::exists(logoFile()));
    // Assigned over the fixture's service because the route's builder holds its address. The new
    // one has nothing in memory, so the screen loads what was stored above and not the profile of
    // the round before.
    service = CompanyConfigService(CompanyConfigService::Options{});
    open();
    ASSERT_TRUE(preview()->isVisible()) << "the preview shows the file on disk";
    EXPECT_EQ(chooseButton()->text(), QStringLiteral("Replace"));

    QTest::mouseClick(removeButton(), Qt::LeftButton);
    EXPECT_FALSE(preview()->isVisible());
    EXPECT_EQ(chooseButton()->text(), QStringLiteral("Choose logo"));
    ASSERT_TRUE(saveButton()->isEnabled()) << "removing a logo on disk is an edit";
    clickSaveAndWait();
    EXPECT_EQ(noticeText(), QStringLiteral("Company details saved"));
    EXPECT_FALSE(QFile::exists(logoFile()));
    // In both rounds the name stays and the logo path ends up empty.
    EXPECT_EQ(CompanyConfig::decode(stored()), CompanyConfig().copyWith({.companyName = QStringLiteral("Acme")}));
    EXPECT_FALSE(saveButton()->isEnabled());
    // Leaves the screen, so that the next round opens a new one and loads again.
    nav().pop();
    processEvents();
  }
}

TEST_F(CompanyScreenTest, WhileSavingSaveReplaceAndRemoveCannotBePressed) {
  storeProfile(CompanyConfig(), true);
  service = CompanyConfigService(CompanyConfigService::Options{});
  open();
  env.platform().fileDialogs->nextOpenFile.push_back(
      picture(QStringLiteral("big.jpg"), encodedPicture(QSize(3000, 2000), "jpeg")));
  QTest::mouseClick(chooseButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return screen->controller()->chosenLogoPath().has_value(); }));

  // No processEvents stands between this click and the checks below, since a wait could let the
  // save finish and the busy state pass unseen.
  QTest::mouseClick(saveButton(), Qt::LeftButton);
  ASSERT_TRUE(screen->controller()->isSaving());
  EXPECT_FALSE(saveButton()->isEnabled());
  // The text is taken away while the circle shows, and is back once the save is done.
  EXPECT_TRUE(saveButton()->text().isEmpty());
  EXPECT_TRUE(require<ProgressCircle>("saveProgressCircle")->isVisible());
  EXPECT_FALSE(chooseButton()->isEnabled());
  EXPECT_FALSE(removeButton()->isEnabled());
  // Disabled but not hidden: the button is hidden when there is no logo to remove, and here there
  // is one.
  EXPECT_TRUE(removeButton()->isVisible());

  // Waits for this very text, so a save that fails with another notice runs out of time here.
  ASSERT_TRUE(waitUntil([&] { return noticeText() == QStringLiteral("Company details saved"); }));
  EXPECT_EQ(saveButton()->text(), QStringLiteral("Save"));
  EXPECT_TRUE(chooseButton()->isEnabled());
  EXPECT_TRUE(removeButton()->isEnabled());
}

TEST_F(CompanyScreenTest, LeavingWithUnsavedEditsAsksFirst) {
  open();
  // Without edits the screen closes at once.
  QTest::mouseClick(screen->findChild<ScreenFrame*>()->backButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
  EXPECT_FALSE(topDialog(nav()));

  // The first screen has been closed, so this opens a new one and points screen at it.
  open();
  QTest::keyClicks(nameField(), QStringLiteral("Acme"));
  // Starts one attempt to leave and does not answer the question, which is left to the caller. A
  // name other than "back" or "escape" takes the last branch.
  const auto leaveBy = [&](const char* how) {
    const QString way = QString::fromLatin1(how);
    if (way == QStringLiteral("back")) {
      QTest::mouseClick(screen->findChild<ScreenFrame*>()->backButton(), Qt::LeftButton);
    } else if (way == QStringLiteral("escape")) {
      // Not as the second of two Escapes, which the first one that closed
      // the question ends.
      QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
      QTest::keyClick(nameField(), Qt::Key_Escape);
    } else {
      // Pressed in the address this time, because a text editor handles keys itself and could keep
      // Escape from reaching the screen. The wait has the same reason as above.
      QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
      QTest::keyClick(require<QPlainTextEdit>("addressPlainTextEdit"), Qt::Key_Escape);
    }
  };

  for (const char* how : {"back", "escape", "escape in the address"}) {
    SCOPED_TRACE(how);
    // Cancelling and dismissing both keep the screen, so the one edit typed above serves all six
    // rounds; a round that lost it would fail the check of the name.
    for (const bool dismiss : {false, true}) {
      leaveBy(how);
      ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, dismiss ? ConfirmAnswer::Dismiss : ConfirmAnswer::Cancel));
      EXPECT_EQ(nav().currentRoute()->name(), kRoute) << "the screen stays";
      EXPECT_EQ(nameField()->text(), QStringLiteral("Acme")) << "with every edit";
    }
  }

  // Comes last because confirming closes the screen and drops the edit that the rounds above rely
  // on.
  leaveBy("back");
  ASSERT_TRUE(topDialog<ConfirmDialog>(nav()));
  QTest::mouseClick(topDialog<ConfirmDialog>(nav())->confirmButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
  EXPECT_EQ(stored(), std::nullopt) << "nothing is stored";
}

}  // namespace
}  // namespace tw::test
