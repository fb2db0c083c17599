// The date and time pickers, the status progress dialog and the vessel
// particulars form section.

#include "core/vessel_particulars/particulars_form_texts.h"
#include "screen_fixture.h"
#include "shared/widgets/date_time_pickers.h"
#include "shared/widgets/particulars_form_section.h"
#include "shared/widgets/status_progress_dialog.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

namespace tw::test {
namespace {

class PickerTest : public TidewickTest, protected ScreenFixture {
 protected:
  void SetUp() override {
    useRoutes(pagesTable({QStringLiteral("/")}));
    page = nav().currentRoute()->widget();
  }
  QWidget* page = nullptr;
};

TEST_F(PickerTest, ADatePickerOffersItsRangeAndGivesThePickedDayOrNone) {
  const QDate first(2020, 1, 1);
  const QDate last(2027, 12, 16);
  struct Case {
    QDate initial;
    QDate shown;
  };
  // Inside the range it opens on the day; outside, on the nearest one.
  for (const Case& c : {Case{QDate(2024, 3, 5), QDate(2024, 3, 5)}, Case{QDate(2019, 6, 1), first},
                        Case{QDate(2030, 1, 1), last}, Case{QDate(), first}}) {
    auto picked = collectValue(pickDate(page, c.initial, first, last));
    EXPECT_EQ(datePickerDay(), c.shown) << c.initial.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(datePickerRange(), std::make_pair(first, last));
    ASSERT_TRUE(answerDatePicker(QDate(2025, 2, 28)));
    ASSERT_TRUE(picked->done);
    EXPECT_EQ(picked->value, QDate(2025, 2, 28));
  }

  auto dismissed = collectValue(pickDate(page, QDate(2024, 3, 5), first, last));
  ASSERT_TRUE(dismissPicker());
  ASSERT_TRUE(dismissed->done);
  EXPECT_EQ(dismissed->value, std::nullopt);

  auto cancelled = collectValue(pickDate(page, QDate(2024, 3, 5), first, last));
  QTest::mouseClick(topDialog<DatePickerDialog>(nav())->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return cancelled->done; }));
  EXPECT_EQ(cancelled->value, std::nullopt);
}

TEST_F(PickerTest, ATimePickerGivesTheTimeOrNoneAndQueuedAnswersWork) {
  auto picked = collectValue(pickTime(page, QTime(8, 30)));
  auto* picker = topDialog<TimePickerDialog>(nav());
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->timeEdit()->time(), QTime(8, 30));
  ASSERT_TRUE(answerTimePicker(QTime(23, 59)));
  EXPECT_EQ(picked->value, QTime(23, 59));

  auto dismissed = collectValue(pickTime(page, QTime()));
  EXPECT_EQ(topDialog<TimePickerDialog>(nav())->timeEdit()->time(), QTime(0, 0)) << "no time opens at midnight";
  ASSERT_TRUE(dismissPicker());
  EXPECT_EQ(dismissed->value, std::nullopt);

  nav().queueDialogAnswer(QDate(2024, 2, 29));
  auto queued = collectValue(pickDate(page, QDate(2024, 1, 1), QDate(2020, 1, 1), QDate(2030, 1, 1)));
  ASSERT_TRUE(waitUntil([&] { return queued->done; }));
  EXPECT_EQ(queued->value, QDate(2024, 2, 29));
  nav().queueDialogAnswer(QVariant());
  auto queuedNone = collectValue(pickTime(page, QTime(1, 0)));
  ASSERT_TRUE(waitUntil([&] { return queuedNone->done; }));
  EXPECT_EQ(queuedNone->value, std::nullopt);
}

TEST_F(PickerTest, TheStatusProgressFollowsItsTextRefusesEscAndClosesOnlyItself) {
  std::shared_ptr<StatusProgress> progress = showStatusProgress(page, QStringLiteral("Preparing…"));
  QPointer<StatusProgressDialog> dialog = progress->dialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(topDialog<StatusProgressDialog>(nav()), dialog.data());
  EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("Preparing…"));

  const std::function<void(const QString&)> report = progress->statusCallback();
  report(QStringLiteral("Building document…"));
  EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("Building document…"));

  QTest::keyClick(dialog, Qt::Key_Escape);
  processEvents();
  EXPECT_EQ(topDialog<StatusProgressDialog>(nav()), dialog.data()) << "Esc does not close it";

  // Another dialog on top: closing the progress leaves that one open.
  auto other = collect(showDialog(page, [](const RouteContext&) { return new KitDialog; }));
  auto* otherDialog = topDialog<KitDialog>(nav());
  progress->close();
  progress->close();
  processEvents();
  EXPECT_EQ(topDialog<KitDialog>(nav()), otherDialog);
  EXPECT_TRUE(!dialog || !dialog->isVisible());
  otherDialog->dismiss();
  ASSERT_TRUE(waitUntil([&] { return other->done; }));

  progress.reset();
  report(QStringLiteral("Saving file…"));  // the export let go of it: nothing happens
}

struct ParticularsCase {
  const char* name;
  ParticularsFormTexts texts;
  VesselParticulars expected;
};

TEST(ParticularsFormTextsTest, TextsReadAsTypedNumbersWithAPointAndBlanksAsNone) {
  const std::vector<ParticularsCase> cases = {
      {"untouched", {}, {}},
      {"blank texts", {.imoNumber = QStringLiteral("  "), .owner = QStringLiteral(" ")}, {}},
      {"texts as typed",
       {.callSign = QStringLiteral(" 9HA "), .deliveryDate = QStringLiteral("16-Sep-2021")},
       {.callSign = QStringLiteral(" 9HA "), .deliveryDate = QStringLiteral("16-Sep-2021")}},
      {"year trimmed", {.yearBuilt = QStringLiteral(" 2011 ")}, {.yearBuilt = 2011}},
      {"point decimals",
       {.grossTonnage = QStringLiteral("12.5"), .dwt = QStringLiteral(" 58000 "), .lightship = QStringLiteral(".5")},
       {.grossTonnage = 12.5, .dwt = 58000.0, .lightship = 0.5}},
      {"commas and junk are none",
       {.grossTonnage = QStringLiteral("12,5"),
        .netTonnage = QStringLiteral("12,000"),
        .summerDraft = QStringLiteral("1.2.3"),
        .lightship = QStringLiteral(".")},
       {}},
  };
  for (const ParticularsCase& c : cases) {
    EXPECT_EQ(particularsFromForm(c.texts), c.expected) << c.name;
    EXPECT_EQ(vesselDetailsFromForm(c.texts).has_value(), !c.expected.isEmpty()) << c.name;
  }
  const VesselParticulars stored{.imoNumber = QStringLiteral("9876543"), .yearBuilt = 2011, .dwt = 58000.25};
  EXPECT_EQ(particularsFromForm(formTextsFrom(stored)), stored) << "a stored record reads back the same";
  const std::optional<VesselDetails> details = vesselDetailsFromForm(formTextsFrom(stored));
  ASSERT_TRUE(details);
  EXPECT_EQ(details->jobId(), 0);
  EXPECT_FALSE(details->serverId().isEmpty());
}

TEST_F(PickerTest, TheParticularsSectionOpensOnItsButtonAndNamesNumbersItCannotRead) {
  ParticularsFormSection section(page);
  section.resize(600, 900);
  section.show();
  EXPECT_FALSE(section.isExpanded());
  auto* imo = section.findChild<QLineEdit*>(QStringLiteral("imoNumberLineEdit"));
  auto* tonnage = section.findChild<QLineEdit*>(QStringLiteral("grossTonnageLineEdit"));
  ASSERT_TRUE(imo && tonnage);
  EXPECT_FALSE(imo->isVisible());
  QTest::mouseClick(section.toggleButton(), Qt::LeftButton);
  EXPECT_TRUE(section.isExpanded());
  EXPECT_TRUE(imo->isVisible());
  EXPECT_EQ(section.vesselDetails(), std::nullopt) << "an untouched section gives no record";

  // Nothing typed is dropped: a number field the form cannot read says so,
  // and the section names it (opening itself) for a form to refuse its save.
  QTest::keyClicks(imo, QStringLiteral("98a76"));
  QTest::keyClicks(tonnage, QStringLiteral("12,5x"));
  EXPECT_EQ(imo->text(), QStringLiteral("98a76"));
  EXPECT_EQ(tonnage->text(), QStringLiteral("12,5x"));
  EXPECT_TRUE(section.findChild<QLabel*>(QStringLiteral("grossTonnageNumberErrorLabel"))->isVisible());
  section.setExpanded(false);
  EXPECT_EQ(section.refusedField(), imo);
  EXPECT_TRUE(section.isExpanded());
  imo->setText(QStringLiteral("9876"));
  EXPECT_EQ(section.refusedField(), tonnage);
  tonnage->setText(QStringLiteral("12,5"));
  EXPECT_EQ(section.refusedField(), tonnage) << "a comma is not read on the create forms";
  tonnage->clear();
  EXPECT_EQ(section.refusedField(), nullptr);
  const std::optional<VesselDetails> details = section.vesselDetails();
  ASSERT_TRUE(details);
  EXPECT_EQ(details->imoNumber(), QStringLiteral("9876"));
  EXPECT_EQ(details->grossTonnage(), std::nullopt);

  section.setVesselDetails(VesselDetails(3, VesselParticulars{.flag = QStringLiteral("Malta"), .dwt = 1.5}));
  EXPECT_EQ(section.texts(), (ParticularsFormTexts{.flag = QStringLiteral("Malta"), .dwt = QStringLiteral("1.5")}));
  QTest::mouseClick(section.toggleButton(), Qt::LeftButton);
  EXPECT_FALSE(section.isExpanded());
}

}  // namespace
}  // namespace tw::test
