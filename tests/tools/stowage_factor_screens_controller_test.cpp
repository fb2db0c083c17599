// The stowage factor list, detail and converter controllers: filtering with
// the chip rows and the range, the texts of the cards and the detail page,
// and the converter's readings of what is typed.

#include "modules/tools/stowage_factors/screens/stowage_converter_controller.h"
#include "modules/tools/stowage_factors/screens/stowage_detail_controller.h"
#include "modules/tools/stowage_factors/screens/stowage_list_controller.h"
#include "stowage_cargo_slugs.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tw;
using namespace tw::stowage_factors;
using namespace tw::test;

namespace {

// Checks the controllers behind the stowage factor list, detail and converter pages without
// building a widget. Cargoes come from short specs, in which only the slug and the typical factor
// must be given, and reach the list controller through a loader coroutine. A list test therefore
// has to settle the controller before it reads the cards. The detail and converter controllers get
// their input directly and can be read at once.
struct CargoSpec {
  const char* slug;
  double typical;
  const char* group = "C";
  const char* form = "bulk";
  QStringList categories = {QStringLiteral("grains")};
};

// The factor's fields are filled in the order minimum, maximum, typical, so a typical of 1.5 gets
// the range 1.4 to 1.6. The name is the slug in capitals, which makes sorting by name the same as
// sorting by slug in these tests.
StowageCargo makeCargo(const CargoSpec& spec) {
  StowageCargo::Fields f;
  f.slug = QString::fromUtf8(spec.slug);
  f.name = QString::fromUtf8(spec.slug).toUpper();
  f.categories = spec.categories;
  f.form = QString::fromUtf8(spec.form);
  f.sf = {spec.typical - 0.1, spec.typical + 0.1, spec.typical};
  f.imsbcGroup = QString::fromUtf8(spec.group);
  return StowageCargo(std::move(f));
}

StowageDataset dataset(const QList<CargoSpec>& specs) {
  QList<StowageCargo> cargoes;
  for (const CargoSpec& spec : specs) cargoes.append(makeCargo(spec));
  return StowageDataset(std::move(cargoes));
}

// The captured data lives in the lambda object and not in the coroutine's frame, so the loader
// must outlive the task it starts. Nothing is awaited inside, so the task has its result without
// needing a timer or a thread.
StowageListController::Loader fixed(StowageDataset data) {
  return [data]() -> QCoro::Task<StowageDataset> { co_return data; };
}

QStringList labels(const QList<StowageListController::Chip>& chips) {
  QStringList out;
  for (const auto& chip : chips) out.append(chip.label);
  return out;
}

class StowageListControllerTest : public TidewickTest {
 protected:
  // Waits until the controller has its catalogue or has given up.
  void settle(StowageListController& c) {
    // Gives up after 100 rounds without failing the test, so a load that hangs shows up as a wrong
    // load state or an empty list in the checks that follow.
    for (int i = 0; i < 100 && c.loadState() == StowageListController::LoadState::loading; ++i) processEvents(5);
  }
};

}  // namespace

TEST_F(StowageListControllerTest, FullRangePassesNoBoundAndMovingEitherHandlePassesBoth) {
  StowageListController c(fixed(dataset({{"coke", 0.42}, {"ore", 1.0}, {"cotton", 2.83}})));
  settle(c);
  ASSERT_EQ(c.loadState(), StowageListController::LoadState::ready);
  ASSERT_TRUE(c.bounds());
  // The bounds are the smallest and largest typical widened to whole tenths: 0.42 goes down to 0.4
  // and 2.83 up to 2.9. That leaves 2.5 between them, or 25 steps of 0.1.
  EXPECT_DOUBLE_EQ(c.bounds()->start, 0.4);
  EXPECT_DOUBLE_EQ(c.bounds()->end, 2.9);
  EXPECT_EQ(c.divisions(), 25);
  EXPECT_EQ(c.rangeText(), "SF 0.4-2.9 m3/t");
  // With the handles at both ends the filter carries no limits at all, rather than limits that
  // happen to let every cargo through.
  EXPECT_FALSE(c.filter().minTypical);
  EXPECT_FALSE(c.filter().maxTypical);
  EXPECT_EQ(c.shown().size(), 3);

  // Step 6 is 0.4 + 6 x 0.1 = 1.0. The end handle has not moved, yet its 2.9 is passed along with
  // the new start.
  c.setRangeSteps(6, 25);  // start 1.0
  EXPECT_EQ(c.rangeText(), "SF 1.0-2.9 m3/t");
  ASSERT_TRUE(c.filter().minTypical && c.filter().maxTypical);
  EXPECT_DOUBLE_EQ(*c.filter().minTypical, 1.0);
  EXPECT_DOUBLE_EQ(*c.filter().maxTypical, 2.9);
  // Bounds are inclusive: the cargo at exactly 1.0 stays.
  EXPECT_EQ(slugs(c.shown()), (QStringList{"cotton", "ore"}));
  EXPECT_EQ(c.countText(), "Showing 2 of 3 cargoes");

  // Step 24 is 0.4 + 2.4 = 2.8, just under the 2.83 of cotton, which drops out.
  c.setRangeSteps(0, 24);  // only the end moved
  EXPECT_DOUBLE_EQ(*c.filter().minTypical, 0.4);
  EXPECT_DOUBLE_EQ(*c.filter().maxTypical, 2.8);
  EXPECT_EQ(slugs(c.shown()), (QStringList{"coke", "ore"}));

  c.setRangeSteps(0, 25);
  EXPECT_FALSE(c.filter().minTypical);
  // The start never passes the end.
  c.setRangeSteps(20, 10);
  // Asked for 20 and 10, the controller keeps the start and lifts the end to it.
  EXPECT_EQ(c.startStep(), 20);
  EXPECT_EQ(c.endStep(), 20);
}

TEST_F(StowageListControllerTest, StepsLandOnWholeTenths) {
  StowageListController c(fixed(dataset({{"a", 0.42}, {"b", 0.7}, {"c", 2.83}})));
  settle(c);
  // In binary floating point 0.4 + 3 x 0.1 comes to 0.7000000000000001, which would shut out the
  // cargo at exactly 0.7. The step has to be rounded to a tenth, hence the exact EXPECT_EQ below
  // in place of EXPECT_DOUBLE_EQ, which would let the difference through.
  c.setRangeSteps(3, 25);  // 0.4 + 0.3
  EXPECT_EQ(c.range().start, 0.7);
  EXPECT_EQ(slugs(c.shown()), (QStringList{"b", "c"}));
}

TEST_F(StowageListControllerTest, EqualOrNoBoundsLeaveTheSliderOut) {
  // Every typical within one step: no room for a slider, nothing passed.
  StowageListController single(fixed(dataset({{"only", 1.5}})));
  settle(single);
  EXPECT_FALSE(single.hasRangeSlider());
  EXPECT_FALSE(single.filter().minTypical);
  EXPECT_EQ(single.shown().size(), 1);
  // Steps set while there is no slider must not turn into a filter either.
  single.setRangeSteps(1, 1);
  EXPECT_FALSE(single.filter().minTypical);

  // An empty catalogue counts as loaded, not as failed. Its form chips are empty too, since that
  // row is made from the forms in use.
  StowageListController empty(fixed(StowageDataset()));
  settle(empty);
  EXPECT_EQ(empty.loadState(), StowageListController::LoadState::ready);
  EXPECT_FALSE(empty.hasRangeSlider());
  EXPECT_EQ(empty.countText(), "Showing 0 of 0 cargoes");
  EXPECT_TRUE(empty.shown().isEmpty());
  EXPECT_TRUE(empty.formChips().isEmpty());
}

TEST_F(StowageListControllerTest, QueryIsTrimmedWhileTheClearButtonFollowsAnyCharacter) {
  StowageListController c(fixed(dataset({{"wheat", 1.3}, {"barley", 1.4}})));
  settle(c);
  EXPECT_FALSE(c.showsClearButton());
  // The button goes by the raw text and the filter by the trimmed text, so a single blank shows
  // the button and still leaves both cargoes listed.
  c.setQuery(QStringLiteral(" "));
  EXPECT_TRUE(c.showsClearButton());
  EXPECT_EQ(c.shown().size(), 2);
  // Blanks at either end and the case of the letters make no difference to the match.
  c.setQuery(QStringLiteral("  WHEat "));
  EXPECT_EQ(slugs(c.shown()), (QStringList{"wheat"}));
  c.setQuery(QString());
  EXPECT_FALSE(c.showsClearButton());
  EXPECT_EQ(c.shown().size(), 2);
}

TEST_F(StowageListControllerTest, ChipRowsSelectToggleAndClear) {
  // The groups cover a letter alone, two combined ones and "n/a"; only "ac" lies outside the
  // default grains category.
  StowageListController c(fixed(dataset({{"a", 1.0, "A", "bagged"},
                                         {"ab", 1.1, "A and B", "bulk"},
                                         {"ac", 1.2, "A and C", "bulk", {QStringLiteral("coal-coke")}},
                                         {"b", 1.3, "B", "drums"},
                                         {"na", 1.4, "n/a", "bulk"}})));
  settle(c);
  // A group letter also selects the combined groups that contain it, but must not catch the "a" in
  // "n/a".
  c.chooseGroup(QStringLiteral("A"));
  EXPECT_EQ(slugs(c.shown()), (QStringList{"a", "ab", "ac"}));
  c.chooseGroup(QStringLiteral("n/a"));
  EXPECT_EQ(slugs(c.shown()), (QStringList{"na"}));
  // The selected chip again clears the row; so does "All".
  c.chooseGroup(QStringLiteral("n/a"));
  EXPECT_FALSE(c.group());
  EXPECT_EQ(c.shown().size(), 5);
  c.chooseGroup(QStringLiteral("B"));
  c.chooseGroup(std::nullopt);
  EXPECT_FALSE(c.group());

  // The rows narrow each other: bulk leaves "ab", "ac" and "na", and the category then leaves "ac"
  // alone. Changing the form to drums keeps the category, and the one cargo in drums is a grain,
  // so nothing is left.
  c.chooseForm(QStringLiteral("bulk"));
  c.chooseCategory(QStringLiteral("coal-coke"));
  EXPECT_EQ(slugs(c.shown()), (QStringList{"ac"}));
  c.chooseForm(QStringLiteral("drums"));
  EXPECT_TRUE(c.shown().isEmpty());

  // Forms in table order, only those in use; every category and group.
  EXPECT_EQ(labels(c.formChips()), (QStringList{"Bulk", "Bagged", "Drums"}));
  // Category and group chips come from static functions, so they do not depend on the loaded
  // cargoes, unlike the form chips.
  EXPECT_EQ(
      labels(StowageListController::categoryChips()),
      (QStringList{"Grains", "Other Agricultural", "Ores & Concentrates", "Coal & Coke", "Fertilisers",
                   "Minerals & Aggregates", "Steel & Metals", "Forest Products", "Project & Breakbulk", "Other"}));
  EXPECT_EQ(labels(StowageListController::groupChips()),
            (QStringList{"Group A", "Group B", "Group C", "Not classified"}));
}

TEST_F(StowageListControllerTest, SortAndCardTexts) {
  StowageListController c(fixed(dataset({{"b", 2.0}, {"a", 1.0}, {"c", 1.5}})));
  settle(c);
  // Without a choice the list is sorted by name, not left in the order of the dataset.
  EXPECT_EQ(slugs(c.shown()), (QStringList{"a", "b", "c"}));
  c.setSort(StowageSort::sfDesc);
  EXPECT_EQ(slugs(c.shown()), (QStringList{"b", "c", "a"}));
  c.setSort(StowageSort::sfAsc);
  EXPECT_EQ(slugs(c.shown()), (QStringList{"a", "c", "b"}));

  StowageCargo::Fields f = makeCargo({"x", 1.5}).fields();
  f.sf = {1.2, 1.8, 1.5};
  EXPECT_EQ(StowageListController::cardSubtitle(StowageCargo(f)), "SF 1.50 m3/t  (1.20-1.80)  -  Bulk");
  f.form = QStringLiteral("pallets");
  // A form without a label of its own is printed as it stands in the data.
  EXPECT_EQ(StowageListController::cardSubtitle(StowageCargo(f)), "SF 1.50 m3/t  (1.20-1.80)  -  pallets");
  EXPECT_EQ(StowageListController::cardGroupChip(StowageCargo(f)), QStringLiteral("C"));
  f.imsbcGroup = QStringLiteral("n/a");
  EXPECT_FALSE(StowageListController::cardGroupChip(StowageCargo(f)));
}

TEST_F(StowageListControllerTest, AFailedLoadIsAskedAgainOnTheNextChange) {
  int calls = 0;
  const StowageDataset data = dataset({{"a", 1.0}, {"b", 2.0}});
  // The counter is captured by reference and is declared before the controller, so it outlives
  // every load. The throw happens inside the coroutine, so the exception is kept in the task and
  // surfaces where the task is awaited, not where the loader is called.
  StowageListController c([&calls, data]() -> QCoro::Task<StowageDataset> {
    ++calls;
    if (calls == 1) throw std::runtime_error("unreadable");
    co_return data;
  });
  settle(c);
  EXPECT_EQ(c.loadState(), StowageListController::LoadState::failed);
  EXPECT_EQ(StowageListController::loadFailedText(), "Could not load the stowage factors dataset.");
  // The sort change both starts the second load and is kept for it, which is why the cargoes
  // arrive in descending order.
  c.setSort(StowageSort::sfDesc);
  settle(c);
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(c.loadState(), StowageListController::LoadState::ready);
  EXPECT_EQ(slugs(c.shown()), (QStringList{"b", "a"}));
  // Once here the catalogue is not asked for again.
  c.setQuery(QStringLiteral("a"));
  EXPECT_EQ(calls, 2);
}

// ---------------------------------------------------------------------------
// Detail

namespace {

// Minimum, maximum and typical are all the same here, so a test can put the factor exactly on a
// limit without a range around it.
StowageCargo detailCargo(double typical) {
  StowageCargo::Fields f = makeCargo({"grain", typical}).fields();
  f.sf = {typical, typical, typical};
  return StowageCargo(f);
}

QString row(const StowageDetailController& c, const QString& label) {
  for (const auto& r : c.dataRows()) {
    if (r.label == label) return r.value;
  }
  // A missing row gives a text that no row has, so the comparison fails with a readable message.
  return QStringLiteral("<none>");
}

}  // namespace

TEST(StowageDetailController, DeadweightUpToTheLimitAndMeasurementAbove) {
  // The limit itself still counts as deadweight: 1.13 is on that side and 1.14 is already
  // measurement.
  EXPECT_EQ(StowageDetailController(detailCargo(1.13), StowageDataset()).badgeText(), "Deadweight cargo");
  EXPECT_EQ(StowageDetailController(detailCargo(1.14), StowageDataset()).badgeText(), "Measurement cargo");
}

TEST(StowageDetailController, ConversionsPerMetricAndLongTon) {
  StowageCargo::Fields f = detailCargo(1.5).fields();
  f.sf = {1.2, 1.8, 1.5};
  StowageDetailController c{StowageCargo(f), StowageDataset()};
  EXPECT_EQ(row(c, "Stowage factor"), "1.20-1.80 m3/t (typical 1.50)");
  // One cubic metre is about 35.3147 cubic feet, so 1.2, 1.8 and 1.5 give 42.38, 63.57 and 52.97
  // before rounding.
  EXPECT_EQ(row(c, "In ft3/t"), "42.4-63.6 ft3/t (typical 53.0)");
  // Density is the inverse of the typical factor, 1 / 1.5 = 0.67.
  EXPECT_EQ(row(c, "Density"), "0.67 t/m3 (from typical)");
  EXPECT_EQ(c.closingNote(), "ft3/t figures are per metric tonne.");
  EXPECT_EQ(c.dataRows()[StowageDetailController::kConvertedRow].label, "In ft3/t");
  int changes = 0;
  QObject::connect(&c, &StowageDetailController::changed, [&changes]() { ++changes; });
  c.setPerLongTon(true);
  c.setPerLongTon(true);  // the selected chip again changes nothing
  EXPECT_EQ(changes, 1);
  // Conversion starts from the unrounded figure: 52.972 x 1.01605 = 53.82. Starting from the
  // displayed 53.0 would give 53.85 and show 53.9.
  EXPECT_EQ(row(c, "In ft3/LT"), "43.1-64.6 ft3/LT (typical 53.8)");
  EXPECT_EQ(c.closingNote(), "ft3/LT figures are per long ton (1.01605 t).");
}

TEST(StowageDetailController, OptionalRowsAndGroups) {
  StowageCargo::Fields f = detailCargo(1.0).fields();
  // Takes the fields by reference and builds a new controller on each call, so every change to f
  // below shows in the next call.
  const auto rows = [&f]() { return StowageDetailController(StowageCargo(f), StowageDataset()).dataRows(); };
  // Four rows are there for any of these cargoes, with the group at index 3; the optional ones
  // come after it.
  ASSERT_EQ(rows().size(), 4);
  EXPECT_EQ(rows()[3].value, "C");
  EXPECT_EQ(rows()[3].secondLine, QStringLiteral("Group C: neither liable to liquefy nor chemically hazardous."));
  f.imsbcGroup = QStringLiteral("n/a");
  EXPECT_EQ(rows()[3].value, "Not classified");
  EXPECT_EQ(rows()[3].secondLine, QStringLiteral("Outside the IMSBC Code (not a solid bulk cargo schedule)."));
  f.imsbcGroup = QStringLiteral("B and C");
  EXPECT_EQ(rows()[3].value, "B and C");
  // The explanation is there for a single group and for "n/a", while a combined group goes
  // without.
  EXPECT_FALSE(rows()[3].secondLine);

  f.bcsn = QStringLiteral("IRON ORE");
  f.angleOfRepose = QStringLiteral("about 35°");
  f.brokenStowagePct = 5;
  ASSERT_EQ(rows().size(), 7);
  EXPECT_EQ(rows()[4].label, "BCSN");
  EXPECT_EQ(rows()[5].value, "about 35°");
  EXPECT_EQ(rows()[6].label, "Broken stowage");
  EXPECT_EQ(rows()[6].value, "5%");
  // Decimals appear only where the number has them, so 5 is shown as "5%" and 7.5 as "7.5%".
  f.brokenStowagePct = 7.5;
  EXPECT_EQ(rows()[6].value, "7.5%");
}

TEST(StowageDetailController, SectionsInOrderSplitAtBlankLines) {
  StowageCargo::Fields f = detailCargo(1.0).fields();
  // The sections are given out of order on purpose: the page follows its own order. The one with
  // nothing but white space and the one with an unknown key are both dropped, leaving two of four.
  f.sections = {{QStringLiteral("carriage_and_discharge"), QStringLiteral("Ventilate.")},
                {QStringLiteral("description"), QStringLiteral(" First. \n\n\n\n\nSecond.\nSame paragraph.\n\n")},
                {QStringLiteral("stowage_and_loading"), QStringLiteral(" \n\n  \n")},
                {QStringLiteral("unknown"), QStringLiteral("Never shown.")}};
  const auto sections = StowageDetailController(StowageCargo(f), StowageDataset()).sections();
  ASSERT_EQ(sections.size(), 2);
  EXPECT_EQ(sections[0].title, "Description");
  // A run of blank lines makes one break and no empty paragraphs, a single line break stays inside
  // its paragraph, and the ends are trimmed.
  EXPECT_EQ(sections[0].paragraphs, (QStringList{"First.", "Second.\nSame paragraph."}));
  EXPECT_EQ(sections[1].title, "Carriage & discharge");
}

TEST(StowageDetailController, RelatedCargoesFoundByTheIndexUnknownOnesDropped) {
  StowageCargo::Fields self = makeCargo({"wheat", 1.3}).fields();
  self.relatedCargoes = {QStringLiteral("barley"), QStringLiteral("nowhere"), QStringLiteral("wheat")};
  StowageCargo::Fields barley = makeCargo({"barley", 1.4}).fields();
  StowageCargo::Fields barley2 = barley;
  barley2.name = QStringLiteral("Barley (later)");
  // Two cargoes share the slug "barley"; the index keeps the later one, as the name found below
  // shows.
  const StowageDataset data({StowageCargo(self), StowageCargo(barley), StowageCargo(barley2)});
  StowageDetailController c(StowageCargo(self), data);
  const QList<StowageCargo> related = c.relatedCargoes();
  ASSERT_EQ(related.size(), 2);
  EXPECT_EQ(related[0].name(), "Barley (later)");
  // A cargo that lists itself is not filtered out; only the slug without a cargo is.
  EXPECT_EQ(related[1].slug(), "wheat");
}

// ---------------------------------------------------------------------------
// Converter

namespace {

struct ConverterCase {
  QString text;
  StowageConverterController::Unit unit;
  QStringList values;  // empty: the prompt
};

QStringList values(const StowageConverterController& c) {
  QStringList out;
  for (const auto& r : c.resultRows()) out.append(r.value);
  return out;
}

}  // namespace

TEST(StowageConverterController, ReadsTheFieldInTheSelectedUnit) {
  using Unit = StowageConverterController::Unit;
  // The values are m3/t, ft3/t, ft3/LT and density. For 53 ft3/LT, 53 / 1.01605 = 52.16 ft3/t, and
  // 52.16 / 35.3147 = 1.48 m3/t. A comma is read as the decimal sign, so "1,000.5" has two of them
  // and is refused. Exponents are refused as well, and 400 nines are more than a double can hold.
  const QList<ConverterCase> cases{
      {QStringLiteral("1.5"), Unit::m3PerMt, {"1.50", "53.0", "53.8", "0.67"}},
      {QStringLiteral("53"), Unit::ft3PerMt, {"1.50", "53.0", "53.9", "0.67"}},
      {QStringLiteral("53"), Unit::ft3PerLt, {"1.48", "52.2", "53.0", "0.68"}},
      {QStringLiteral(" 1,5 "), Unit::m3PerMt, {"1.50", "53.0", "53.8", "0.67"}},
      {QStringLiteral("1."), Unit::m3PerMt, {"1.00", "35.3", "35.9", "1.00"}},
      {QStringLiteral("0"), Unit::m3PerMt, {}},
      {QString(), Unit::m3PerMt, {}},
      {QStringLiteral("."), Unit::m3PerMt, {}},
      {QStringLiteral("1,000.5"), Unit::m3PerMt, {}},
      {QStringLiteral("1e3"), Unit::m3PerMt, {}},
      {QString(400, QLatin1Char('9')), Unit::m3PerMt, {}},
  };
  // Each case gets a new controller, so no unit or text carries over from the one before.
  for (const ConverterCase& k : cases) {
    StowageConverterController c;
    c.setUnit(k.unit);
    c.setText(k.text);
    EXPECT_EQ(values(c), k.values) << k.text.toStdString();
  }
  StowageConverterController c;
  EXPECT_EQ(StowageConverterController::promptText(), "Enter a positive value to convert.");
  c.setText(QStringLiteral("1.5"));
  ASSERT_EQ(c.resultRows().size(), 4);
  EXPECT_EQ(c.resultRows()[3].label, "Density t/m3");
}

TEST(StowageConverterController, SwitchingTheUnitKeepsTheNumber) {
  StowageConverterController c;
  c.setText(QStringLiteral("40"));
  EXPECT_DOUBLE_EQ(*c.m3PerMt(), 40);
  c.setUnit(StowageConverterController::Unit::ft3PerMt);
  EXPECT_EQ(c.text(), "40");
  // The typed 40 is now read as ft3/t, and 40 / 35.3147 = 1.13; the text is not converted to the
  // new unit.
  EXPECT_EQ(c.resultRows()[0].value, "1.13");
  EXPECT_EQ(c.resultRows()[1].value, "40.0");
}
