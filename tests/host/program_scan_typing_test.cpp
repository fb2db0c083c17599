// The coil entry screen of the real program told a scan from typing by its
// pace, through the X server, with a window manager (openbox) and without:
// a grade or a note typed by hand and a label scanned right after it, a
// label scanned while the coil on the form holds the barcode, on the pages
// opened from the entry and after it has handed over, and keys typed by hand
// that are no scan. Every label is stored once, exactly as scanned, and every
// text exactly as typed.

#include "coil_entry_program.h"
#include "core/database/sqlite_database.h"
#include "qt_printers.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

// The pace a surveyor types at by hand, and a scanner's.
constexpr auto kHandKeyGap = 45ms;
constexpr auto kLabelKeyGap = 8ms;
constexpr auto kAimAtTheLabel = 200ms;

class ScanTypingTest : public CoilEntryProgramTest {
 protected:
  void label(const QString& code) { x.typeAsScanner(code + QStringLiteral("\n"), kLabelKeyGap); }
  void byHand(const QString& text) { x.type(text, kHandKeyGap); }
  // The label scanned right after typing by hand: the scanner picked up and
  // aimed, a moment after the hand's last key. (A scanner firing the very
  // instant a key is down is told by the pace rule's own table; on a busy
  // machine the window system's times alone cannot tell it.)
  void labelAfterTyping(const QString& code) {
    std::this_thread::sleep_for(kAimAtTheLabel);
    label(code);
  }

  // A column of the coil with that barcode; none without such a coil.
  std::optional<QString> column(const QString& barcode, const char* name) {
    const auto db = SqliteDatabase::open(database);
    const std::optional<DbRow> row =
        db->queryFirst(QStringLiteral("SELECT %1 FROM coils WHERE job_id = ? AND barcode = ?").arg(QLatin1String(name)),
                       {jobId, barcode});
    if (!row) return std::nullopt;
    return row->asText(QString::fromLatin1(name)).value_or(QString());
  }

  QString textOf(const char* name) { return program().text(QString::fromLatin1(name)).value_or(QStringLiteral("?")); }
  QString subtitle() { return textOf("titleBarSubtitleLabel"); }
  QString notice() { return textOf("noticeTextLabel"); }

  // Empties the text field with the keyboard in it, as a surveyor does.
  void clearField(const char* name) {
    const qsizetype length = textOf(name).size();
    x.key("End");
    for (qsizetype i = 0; i < length; ++i) x.key("BackSpace");
    ASSERT_TRUE(waitUntil([&] { return textOf(name).isEmpty(); }, 5s));
  }

  // Turns the wheel over the form until the widget with that name shows
  // whole in it, and returns its centre.
  QPoint inView(const char* name) {
    const QString widget = QString::fromLatin1(name);
    QPoint centre;
    for (int turn = 0; turn < 20; ++turn) {
      const std::optional<QRect> box = program().where(widget);
      std::optional<QRect> view = program().where(QStringLiteral("coilEntryScrollArea"));
      if (!view) view = program().where(QStringLiteral("dataModeEntryScrollArea"));
      const std::optional<QRect> bar = program().where(QStringLiteral("pinnedActionBarWidget"));
      if (!box || !view) return {};
      const int bottom = bar ? std::min(view->bottom(), bar->top() - 1) : view->bottom();
      if (box->top() >= view->top() && box->bottom() <= bottom) {
        centre = program().stillCentreOf(widget);
        break;
      }
      x.wheel(view->center(), box->top() < view->top() ? -2 : 2);
      std::this_thread::sleep_for(120ms);
    }
    return centre;
  }

  // A choice clicked on its words, where it stands once the form is still.
  void clickChoice(const char* name) {
    ASSERT_FALSE(inView(name).isNull()) << name;
    QPoint at;
    ASSERT_TRUE(waitUntil(
        [&] {
          const std::optional<QRect> before = program().where(QString::fromLatin1(name));
          std::this_thread::sleep_for(60ms);
          const std::optional<QRect> box = program().where(QString::fromLatin1(name));
          if (!box || before != box) return false;
          at = QPoint(box->left() + 40, box->center().y());
          return true;
        },
        10s));
    x.click(at);
  }

  // Waits until the X server has the keyboard on window and the program has
  // it in the widget with that name.
  bool keyboardOn(const char* name, const QString& window = QStringLiteral("mainWindow")) {
    return x.waitForKeyboardOn(window) &&
           waitUntil([&] { return program().focus().startsWith(QString::fromLatin1(name) + QLatin1Char(' ')); }, 10s);
  }
};

// A grade typed by hand into "Specify product type", then the label scanned
// at once: the coil is the label's, with that grade, twice in a row and at
// both window sizes; a note typed by hand on the coil on the form, then the
// next label: the note stays the coil's, the label waits in sight and is the
// next coil once the one on the form is saved.
TEST_P(ScanTypingTest, AGradeOrANoteTypedByHandThenALabelScannedLoseNeither) {
  openEntry(false);
  int round = 0;
  for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
    SCOPED_TRACE(size.width());
    ASSERT_TRUE(program().ask(QStringLiteral("resize %1 %2").arg(size.width()).arg(size.height())));
    const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
    for (int twice = 0; twice < 2; ++twice) {
      ++round;
      const QString grade = QStringLiteral("GALV Z%1").arg(270 + round);
      const QString code = QStringLiteral("24-6968-D8%1").arg(round);
      clickChoice("otherRadioButton");
      ASSERT_TRUE(waitShown(QStringLiteral("otherProductTypeLineEdit")));
      x.click(centreOf(QStringLiteral("otherProductTypeLineEdit")));
      ASSERT_TRUE(keyboardOn("otherProductTypeLineEdit"));
      clearField("otherProductTypeLineEdit");
      byHand(grade);
      labelAfterTyping(code);
      ASSERT_TRUE(waitUntil([&] { return stored().contains(code); }, 10s))
          << stored().join(QLatin1Char(',')).toStdString() << "; grade field "
          << textOf("otherProductTypeLineEdit").toStdString();
      EXPECT_EQ(textOf("otherProductTypeLineEdit"), grade);
      x.click(saveNext);
      ASSERT_TRUE(readyForNext());
      EXPECT_EQ(column(code, "product_type_other"), grade);
      EXPECT_EQ(column(code, "product_type"), QStringLiteral("Other"));
    }

    // A note on the coil on the form, then the next label.
    const QString first = QStringLiteral("N%1-1").arg(size.width());
    const QString next = QStringLiteral("N%1-2").arg(size.width());
    const QString note = QStringLiteral("Edge damage OD, strap broken");
    label(first);
    ASSERT_TRUE(waitUntil([&] { return stored().contains(first); }, 10s));
    x.click(inView("notesPlainTextEdit"));
    ASSERT_TRUE(keyboardOn("notesPlainTextEdit"));
    byHand(note);
    labelAfterTyping(next);
    ASSERT_TRUE(waitUntil([&] { return subtitle().contains(next); }, 10s)) << subtitle().toStdString();
    EXPECT_EQ(subtitle(), QStringLiteral("Waiting: “%1” — it becomes the next coil once this one is saved.").arg(next));
    EXPECT_EQ(textOf("notesPlainTextEdit"), note);
    EXPECT_FALSE(stored().contains(next)) << "the label is not a coil before the one on the form is saved";
    x.click(saveNext);
    ASSERT_TRUE(waitUntil([&] { return stored().contains(next); }, 10s));
    EXPECT_EQ(column(first, "notes"), note);
    ASSERT_TRUE(waitUntil([&] { return subtitle().isEmpty(); }, 10s));
    std::this_thread::sleep_for(600ms);  // the surveyor looks at the coil the label made
    x.click(saveNext);
    ASSERT_TRUE(readyForNext());
    EXPECT_EQ(column(next, "notes"), QString()) << "the next coil took the note";
  }
}

// A label scanned while the coil on the form holds the barcode is in sight
// until it becomes a coil, or until it is dropped; keys typed by hand on the
// form (a stray "j"; "k" and Return at once, an elbow) make no coil and
// change no barcode.
TEST_P(ScanTypingTest, AWaitingLabelIsInSightAndKeysTypedByHandAreNoScan) {
  openEntry();
  const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
  label(QStringLiteral("L001"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }, 10s));
  label(QStringLiteral("NEIGHBOUR-7"));
  ASSERT_TRUE(waitUntil([&] { return subtitle().contains(QStringLiteral("NEIGHBOUR-7")); }, 10s));
  EXPECT_EQ(notice(), QStringLiteral("“NEIGHBOUR-7” waits: it becomes the next coil once this one is saved."));
  x.click(centreOf(QStringLiteral("dropWaitingScanButton")));
  ASSERT_TRUE(waitUntil([&] { return subtitle().isEmpty(); }, 10s));
  label(QStringLiteral("L002"));
  ASSERT_TRUE(waitUntil([&] { return subtitle().contains(QStringLiteral("L002")); }, 10s));
  x.click(saveNext);
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 2; }, 10s));
  EXPECT_EQ(stored(), (QStringList{QStringLiteral("L001"), QStringLiteral("L002")}));
  ASSERT_TRUE(waitUntil([&] { return notice() == QStringLiteral("Saved. “L002” is now Coil 2."); }, 10s))
      << notice().toStdString();
  std::this_thread::sleep_for(600ms);
  x.click(saveNext);
  ASSERT_TRUE(readyForNext());

  // By hand on the product type: a stray key, then an elbow's "k" and Return.
  clickChoice("hrRadioButton");
  std::this_thread::sleep_for(150ms);
  byHand(QStringLiteral("j"));
  std::this_thread::sleep_for(400ms);
  x.type(QStringLiteral("k\n"), 3ms);
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(stored().size(), 2);
  EXPECT_EQ(textOf("barcodeLineEdit"), QString());
  EXPECT_TRUE(subtitle().isEmpty());
  label(QStringLiteral("S002"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 3; }, 10s));
  EXPECT_EQ(stored().last(), QStringLiteral("S002"));
  EXPECT_EQ(column(QStringLiteral("S002"), "barcode"), QStringLiteral("S002"));
}

// With the silver nitrate reminder showing, a grade typed and a label scanned
// in the Other field move nothing: a click where "HR" stood before the scan
// picks HR for the coil the label made.
TEST_P(ScanTypingTest, WithTheReminderShowingAClickWhereHrStoodPicksHr) {
  openEntry();
  const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
  for (int i = 1; i <= 10; ++i) {
    const QString code = QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0'));
    label(code);
    ASSERT_TRUE(waitUntil([&] { return stored().size() == i; }, 10s));
    x.click(saveNext);
    ASSERT_TRUE(readyForNext());
  }
  ASSERT_TRUE(waitShown(QStringLiteral("silverNitrateReminderPanel")));
  clickChoice("otherRadioButton");
  ASSERT_TRUE(waitShown(QStringLiteral("otherProductTypeLineEdit")));
  x.click(centreOf(QStringLiteral("otherProductTypeLineEdit")));
  ASSERT_TRUE(keyboardOn("otherProductTypeLineEdit"));
  const std::optional<QRect> hr = program().where(QStringLiteral("hrRadioButton"));
  ASSERT_TRUE(hr);
  byHand(QStringLiteral("PPGI"));
  label(QStringLiteral("R011"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 11; }, 10s));
  x.click(QPoint(hr->left() + 40, hr->center().y()));
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(program().where(QStringLiteral("hrRadioButton")), hr) << "the form moved under the pointer";
  x.click(saveNext);
  ASSERT_TRUE(readyForNext());
  EXPECT_EQ(column(QStringLiteral("R011"), "product_type"), QStringLiteral("HR"));
}

// Labels scanned on the pages opened from the entry (the damage list with a
// damage ticked, the photo page and its file dialog, the photo viewer) are
// kept for it and none of their keys acts there; once the entry has handed
// over (the coil opened by "View existing coil", the page shown after "Save &
// Exit") a label scanned there is named as not stored and presses nothing.
TEST_P(ScanTypingTest, LabelsOnThePagesAroundTheEntryAreKeptOrNamedAndActOnNothing) {
  const QString picture = env.scratchDir() + QStringLiteral("/coil-photo.png");
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(picture));
  openEntry();
  label(QStringLiteral("P001"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }, 10s));
  QStringList kept;

  // The damage list, a damage ticked with the keyboard on it.
  x.click(inView("editDamagesButton"));
  ASSERT_TRUE(waitShown(QStringLiteral("issueSelectorScreen")));
  const QString routesOnList = program().routes().join(QLatin1Char(' '));
  const std::optional<QRect> tick = program().where(QStringLiteral("RUST_LIGHTCheckBox"));
  ASSERT_TRUE(tick);
  x.click(QPoint(tick->left() + 10, tick->center().y()));
  ASSERT_TRUE(keyboardOn("RUST_LIGHTCheckBox"));
  label(QStringLiteral("K 12 34"));
  kept << QStringLiteral("K 12 34");
  ASSERT_TRUE(waitUntil([&] { return notice().contains(QStringLiteral("K 12 34")); }, 10s));
  EXPECT_EQ(notice(), QStringLiteral("“K 12 34” waits for the coil entry: it becomes a coil when you are back there."));
  EXPECT_EQ(program().routes().join(QLatin1Char(' ')), routesOnList) << "the label's Return acted on the list";
  const std::optional<QRect> cause = program().where(QStringLiteral("RUST_LIGHT_CAUSE_SEAWATERRadioButton"));
  ASSERT_TRUE(cause) << "the space in the label unticked the damage";
  x.click(QPoint(cause->left() + 10, cause->center().y()));
  std::this_thread::sleep_for(100ms);
  x.click(centreOf(QStringLiteral("doneButton")));
  ASSERT_TRUE(waitShown(QStringLiteral("issueSelectorScreen"), false));

  // The photo page, its file dialog, and the photo viewer.
  x.click(inView("addPhotoButton"));
  ASSERT_TRUE(waitShown(QStringLiteral("multiShotCameraScreen")));
  label(QStringLiteral("CAM-0001"));
  kept << QStringLiteral("CAM-0001");
  ASSERT_TRUE(waitUntil([&] { return notice().contains(QStringLiteral("CAM-0001")); }, 10s));
  EXPECT_TRUE(shows(QStringLiteral("multiShotCameraScreen")));
  // No camera here: the page offers the photos kept as files.
  x.click(centreOf(QStringLiteral("choosePhotosButton")));
  ASSERT_TRUE(keyboardOn("fileNameEdit", QStringLiteral("fileDialog"))) << program().focus().toStdString();
  std::this_thread::sleep_for(300ms);
  label(QStringLiteral("FD-0001"));
  kept << QStringLiteral("FD-0001");
  ASSERT_TRUE(waitUntil([&] { return notice().contains(QStringLiteral("FD-0001")); }, 10s));
  EXPECT_TRUE(program().focus().startsWith(QStringLiteral("fileNameEdit "))) << "the label's Return closed the dialog";
  EXPECT_EQ(textOf("fileNameEdit"), QString()) << "the label stayed in the file name";
  // The photo chosen by its path, typed and Enter.
  x.type(picture + QStringLiteral("\n"), kHandKeyGap);
  ASSERT_TRUE(waitUntil([&] { return !program().focus().startsWith(QStringLiteral("fileNameEdit ")); }, 10s));
  ASSERT_TRUE(waitShown(QStringLiteral("multiShotCameraScreen"), false));
  ASSERT_TRUE(waitUntil([&] { return program().where(QStringLiteral("photoTile")).has_value(); }, 10s));
  x.click(inView("photoTile"));
  ASSERT_TRUE(waitShown(QStringLiteral("photoViewer")));
  const QString routesOnViewer = program().routes().join(QLatin1Char(' '));
  label(QStringLiteral("VIEW-0001"));
  kept << QStringLiteral("VIEW-0001");
  ASSERT_TRUE(waitUntil([&] { return notice().contains(QStringLiteral("VIEW-0001")); }, 10s));
  EXPECT_EQ(program().routes().join(QLatin1Char(' ')), routesOnViewer);
  x.key("Escape");
  ASSERT_TRUE(waitShown(QStringLiteral("photoViewer"), false));

  // Back on the entry: the labels wait, in order, and become the next coils.
  ASSERT_TRUE(waitUntil([&] { return subtitle().startsWith(QStringLiteral("Waiting: “K 12 34”")); }, 10s))
      << subtitle().toStdString();
  const auto db = SqliteDatabase::open(database);
  const QString routesOnEntry = program().routes().join(QLatin1Char(' '));
  for (const QString& code : kept) {
    x.click(centreOf(QStringLiteral("saveAndScanNextButton")));
    ASSERT_TRUE(waitUntil([&] { return stored().contains(code); }, 10s)) << code.toStdString();
    std::this_thread::sleep_for(600ms);
  }
  EXPECT_EQ(stored(), QStringList{QStringLiteral("P001")} + kept);
  const std::optional<DbRow> p001 =
      db->queryFirst(QStringLiteral("SELECT issues FROM coils WHERE barcode = 'P001'"), {});
  ASSERT_TRUE(p001);
  EXPECT_TRUE(p001->asText(QStringLiteral("issues")).value_or(QString()).contains(QStringLiteral("RUST_LIGHT")))
      << "the space in the label unticked the damage";
  x.click(centreOf(QStringLiteral("saveAndScanNextButton")));
  ASSERT_TRUE(readyForNext());

  // View existing coil: the edit form, the keyboard on its back arrow.
  label(QStringLiteral("P001"));
  ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")));
  x.click(centreOf(QStringLiteral("viewExistingButton")));
  ASSERT_TRUE(waitUntil([&] { return textOf("barcodeLineEdit") == QStringLiteral("P001"); }, 10s));
  const QString routesOnEdit = program().routes().join(QLatin1Char(' '));
  label(QStringLiteral("EDIT-0001"));
  ASSERT_TRUE(waitUntil([&] { return notice() == QStringLiteral("Not stored: “EDIT-0001” — scan it again."); }, 10s))
      << notice().toStdString();
  EXPECT_EQ(program().routes().join(QLatin1Char(' ')), routesOnEdit) << "the label's Return went back";
  EXPECT_FALSE(stored().contains(QStringLiteral("EDIT-0001")));
  EXPECT_EQ(routesOnEdit, routesOnEntry);
}

// After "Save & Exit" the job card shows with the keyboard on "+ Coil": the
// next label scanned there opens no empty entry and is named as not stored.
TEST_P(ScanTypingTest, ALabelScannedOnTheJobCardAfterSaveAndExitOpensNothing) {
  const std::optional<QString> opened = program().ask(QStringLiteral("coiljob MV Card Trial"), 60s);
  ASSERT_TRUE(opened) << program().output().toStdString();
  const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("job=(\\d+) database=(.+)$")).match(*opened);
  ASSERT_TRUE(match.hasMatch());
  jobId = match.captured(1).toLongLong();
  database = match.captured(2);
  x.click(centreOf(QStringLiteral("addCoilButton")));
  ASSERT_TRUE(keyboardOn("barcodeLineEdit"));
  label(QStringLiteral("J001"));
  ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }, 10s));
  clickChoice("crRadioButton");
  x.click(centreOf(QStringLiteral("saveAndExitButton")));
  ASSERT_TRUE(waitShown(QStringLiteral("coilEntryScreen"), false));
  ASSERT_TRUE(keyboardOn("addCoilButton")) << program().focus().toStdString();
  const QStringList routesOnCard = program().routes();
  label(QStringLiteral("J002"));
  ASSERT_TRUE(waitUntil([&] { return notice() == QStringLiteral("Not stored: “J002” — scan it again."); }, 10s))
      << notice().toStdString();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(program().routes(), routesOnCard) << "the label's Return pressed \"+ Coil\"";
  EXPECT_EQ(stored(), QStringList{QStringLiteral("J001")});
}

// Sixty labels at a surveyor's pace with typing between them: a note typed
// by hand on some coils before the next label, a grade typed on others, the
// type picked before most, duplicates answered, double clicks on "Save & Scan
// Next". Every label is stored once, exactly as scanned, every text exactly
// as typed.
TEST_P(ScanTypingTest, SixtyLabelsWithNotesAndGradesTypedBetweenAreStoredAsScannedAndTyped) {
  openEntry();
  const QPoint saveNext = centreOf(QStringLiteral("saveAndScanNextButton"));
  QStringList expected;
  QMap<QString, QString> notes;
  QMap<QString, QString> grades;
  const int pauses[] = {60, 150, 90, 120, 40};
  for (int i = 1; i <= 60; ++i) {
    SCOPED_TRACE(i);
    const QString code = QStringLiteral("JSW%1C%2").arg(852000 + i).arg(i % 7);
    if (i % 6 == 0) {
      // A grade typed on the fresh form, then the label.
      clickChoice("otherRadioButton");
      ASSERT_TRUE(waitShown(QStringLiteral("otherProductTypeLineEdit")));
      x.click(centreOf(QStringLiteral("otherProductTypeLineEdit")));
      ASSERT_TRUE(keyboardOn("otherProductTypeLineEdit"));
      clearField("otherProductTypeLineEdit");
      grades[code] = QStringLiteral("GALV Z%1").arg(200 + i);
      byHand(grades[code]);
      std::this_thread::sleep_for(kAimAtTheLabel);
    } else if (i % 2 == 0) {
      clickChoice(i % 4 == 0 ? "hrRadioButton" : "crRadioButton");
    }
    label(code);
    expected << code;
    ASSERT_TRUE(waitUntil([&] { return stored().size() == expected.size(); }, 10s))
        << code.toStdString() << " lost; keyboard on " << program().focus().toStdString();
    if (i % 5 == 0) {
      // A note typed by hand before the save.
      x.click(inView("notesPlainTextEdit"));
      ASSERT_TRUE(keyboardOn("notesPlainTextEdit"));
      notes[code] = QStringLiteral("strap broken, edge %1").arg(i);
      byHand(notes[code]);
    }
    if (i % 10 == 3) {
      // The label of the coil before, scanned again and cancelled.
      x.click(saveNext);
      ASSERT_TRUE(readyForNext());
      label(expected.at(expected.size() - 2));
      ASSERT_TRUE(keyboardIn(QStringLiteral("coilDuplicateDialog")));
      x.key(i % 20 == 3 ? "Escape" : "Return");
      ASSERT_TRUE(waitShown(QStringLiteral("coilDuplicateDialog"), false));
      std::this_thread::sleep_for(std::chrono::milliseconds(pauses[i % 5]));
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pauses[i % 5]));
    if (i % 8 == 0) {
      x.doubleClick(saveNext, 110ms);
    } else {
      x.click(saveNext);
    }
    ASSERT_TRUE(readyForNext()) << textOf("noticeTextLabel").toStdString();
  }
  EXPECT_EQ(stored(), expected);
  for (auto it = notes.cbegin(); it != notes.cend(); ++it) EXPECT_EQ(column(it.key(), "notes"), it.value());
  for (auto it = grades.cbegin(); it != grades.cend(); ++it)
    EXPECT_EQ(column(it.key(), "product_type_other"), it.value());
  for (const QString& code : expected) {
    if (!notes.contains(code)) EXPECT_EQ(column(code, "notes"), QString()) << code.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, ScanTypingTest, ::testing::Bool(), windowManagerName);

}  // namespace

namespace {

// Data mode, with a window manager and without: the label photo chosen from
// a file each coil, the heat number typed, then Tab and Space into a product
// type group with nothing chosen pick its first choice (CR), whatever choice
// the coil before left the keyboard on.
TEST_P(ScanTypingTest, DataModeTabAndSpaceIntoAnEmptyProductTypePickTheFirstChoice) {
  const QString picture = env.scratchDir() + QStringLiteral("/label.png");
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkYellow);
  ASSERT_TRUE(image.save(picture));
  const std::optional<QString> opened = program().ask(QStringLiteral("coilentry data"), 60s);
  ASSERT_TRUE(opened) << program().output().toStdString();
  const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("job=(\\d+) database=(.+)$")).match(*opened);
  ASSERT_TRUE(match.hasMatch());
  jobId = match.captured(1).toLongLong();
  database = match.captured(2);
  const auto db = SqliteDatabase::open(database);
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    // Three coils at each window size.
    if (i == 4) ASSERT_TRUE(program().ask(QStringLiteral("resize 1000 700")));
    ASSERT_TRUE(waitUntil([&] { return program().where(QStringLiteral("captureLabelTile")).has_value(); }, 10s));
    x.click(centreOf(QStringLiteral("captureLabelTile")));
    ASSERT_TRUE(waitUntil([&] { return program().where(QStringLiteral("choosePhotosButton")).has_value(); }, 10s));
    x.click(centreOf(QStringLiteral("choosePhotosButton")));
    ASSERT_TRUE(keyboardOn("fileNameEdit", QStringLiteral("fileDialog")));
    x.type(picture + QStringLiteral("\n"), kHandKeyGap);
    // The reading fails (no extraction server): its banner shows.
    ASSERT_TRUE(waitShown(QStringLiteral("ocrBannerFrame"))) << program().focus().toStdString();
    x.click(inView("heatNumberLineEdit"));
    if (!keyboardOn("heatNumberLineEdit")) {
      x.screenshot(QStringLiteral("/tmp/shots/heat.png"));
      FAIL() << program().focus().toStdString() << "; the X server has the keyboard on "
             << x.keyboardWindow().toStdString();
    }
    byHand(QStringLiteral("H%1").arg(i));
    x.key("Tab");
    x.key("space");
    ASSERT_TRUE(waitUntil([&] { return program().focus().startsWith(QStringLiteral("crRadioButton ")); }, 5s))
        << program().focus().toStdString();
    // The coil before left the keyboard on HR: picked by a click, then CR
    // chosen by the keyboard above.
    if (i % 2 == 0) clickChoice("hrRadioButton");
    x.click(centreOf(QStringLiteral("saveAndScanNextButton")));
    ASSERT_TRUE(waitUntil(
        [&] {
          return db
              ->queryFirst(QStringLiteral("SELECT id FROM coils WHERE job_id = ? AND heat_number = ?"),
                           {jobId, QStringLiteral("H%1").arg(i)})
              .has_value();
        },
        10s))
        << textOf("noticeTextLabel").toStdString();
    const std::optional<DbRow> row =
        db->queryFirst(QStringLiteral("SELECT product_type FROM coils WHERE job_id = ? AND heat_number = ?"),
                       {jobId, QStringLiteral("H%1").arg(i)});
    EXPECT_EQ(row->asText(QStringLiteral("product_type")), i % 2 == 0 ? QStringLiteral("HR") : QStringLiteral("CR"));
  }
}

}  // namespace
