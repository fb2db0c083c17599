// The compiled-in issue catalogue, the labels of chosen issues, the report's
// issue text and the product type matcher.

#include "modules/steel_coil/v2/constants/steel_coil_issue_catalog.h"
#include "modules/steel_coil/v2/utils/issue_labels.h"
#include "modules/steel_coil/v2/utils/product_type_matcher.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tw::coil {
namespace {

// Builds a selection without checking it against the catalogue, so the tests can also pass ids
// that don't exist, such as "ZZZ". Without a second argument the sub-option stays absent rather
// than becoming an empty string.
SelectedIssue catalogIssue(const char* id, std::optional<const char*> sub = std::nullopt) {
  return SelectedIssue{QString::fromUtf8(id), sub ? std::optional<QString>(QString::fromUtf8(*sub)) : std::nullopt};
}

TEST(SteelCoilIssueCatalog, FiftyFiveUniqueIssuesInGroupsOfTheListedSizes) {
  // A repeated id collapses in the set, so a duplicate standing in for a real id would leave fewer
  // than 55.
  std::set<std::string_view> ids;
  for (const auto& i : steelCoilIssueCategories) ids.insert(i.id);
  EXPECT_EQ(ids.size(), 55u);

  // Each group is one run of issues, in this order and of this size; the
  // first issue of each run and the sub-option kind of its members.
  struct Group {
    std::string_view name;
    int size;
    std::string_view first;
    // Absent for groups whose issues offer no sub-options. Otherwise it is the key that
    // subOptionsFor takes.
    std::optional<std::string_view> kind;
  };
  // The sizes add up to 55. They also fix where each run starts: rust at index 0, moisture at 7,
  // edge damage at 15, and so on. Adding an issue to a group means raising its size here and both
  // totals of 55.
  const Group groups[] = {
      {"Rust / Corrosion", 7, "RUST_LIGHT", "rust_cause"},
      {"Moisture / Wetness", 8, "MOIST_WET_WRAPPERS", "moisture_extent"},
      {"Edge Damage", 6, "EDGE_CRUSHED", std::nullopt},
      {"Circumference / OD Damage", 5, "OD_DENTS", std::nullopt},
      {"Eye / Bore Damage", 4, "EYE_DISTORTED", std::nullopt},
      {"Coil Shape Deformation", 6, "SHAPE_TELESCOPE", std::nullopt},
      {"Packaging Damage", 7, "PKG_TORN", std::nullopt},
      {"Contamination", 7, "CONTAM_OIL", std::nullopt},
      {"Heat / Fire Damage", 5, "HEAT_BURN", std::nullopt},
  };
  // Index into the whole catalogue. It isn't reset between groups, so after the seven rust issues
  // it stands at 7, where MOIST_WET_WRAPPERS must be.
  std::size_t at = 0;
  for (const Group& g : groups) {
    // ASSERT ends the test here, before the next line would read a group's first issue beyond the
    // end of the catalogue.
    ASSERT_LT(at, steelCoilIssueCategories.size());
    EXPECT_EQ(steelCoilIssueCategories[at].id, g.first);
    for (int k = 0; k < g.size; ++k, ++at) {
      EXPECT_EQ(steelCoilIssueCategories[at].group, g.name) << steelCoilIssueCategories[at].id;
      EXPECT_EQ(steelCoilIssueCategories[at].subOptionKind, g.kind) << steelCoilIssueCategories[at].id;
    }
  }
  EXPECT_EQ(at, 55u);
  EXPECT_EQ(steelCoilIssueCategories.back().id, "HEAT_MELTED");

  // Labels that carry punctuation the screens and the report show as is.
  const std::pair<std::string_view, std::string_view> labels[] = {
      {"RUST_WHITE", "White rust (galvanized coils)"},    {"MOIST_SWEAT", "Sweat damage in hold/container"},
      {"EYE_CHOOK", "C-hook mishandling damage"},         {"SHAPE_TELESCOPE", "Telescoping (layers shifted sideways)"},
      {"PKG_MISSING_LABELS", "Missing ID tags / labels"}, {"CONTAM_DIRT", "Dirt / dust ingress"},
  };
  for (const auto& [id, label] : labels) {
    // The lookup gives a null pointer for an unknown id, so this must stop the test before the
    // label is read through it.
    ASSERT_TRUE(findSteelCoilIssue(id)) << id;
    EXPECT_EQ(findSteelCoilIssue(id)->label, label);
  }
  EXPECT_EQ(findSteelCoilIssue("rust_light"), nullptr) << "ids match case-sensitively";
}

TEST(SteelCoilIssueCatalog, SubOptionListsAndTheirLookup) {
  // Reduces options to their ids so that a whole list, order included, can be compared in one step
  // and a failure prints both lists.
  auto ids = [](std::span<const SteelCoilSubOption> options) {
    std::vector<std::string_view> out;
    for (const auto& o : options) out.push_back(o.id);
    return out;
  };
  EXPECT_EQ(ids(subOptionsFor("rust_cause")), (std::vector<std::string_view>{"CAUSE_PRE_SHIPMENT", "CAUSE_SEAWATER",
                                                                             "CAUSE_CONDENSATION", "CAUSE_WAREHOUSE"}));
  EXPECT_EQ(ids(subOptionsFor("moisture_extent")),
            (std::vector<std::string_view>{"EXTENT_OUTER", "EXTENT_SEVERAL_LAPS", "EXTENT_FULL"}));
  // An unknown kind gives an empty list, and so does a known kind in different case.
  EXPECT_TRUE(subOptionsFor("").empty());
  EXPECT_TRUE(subOptionsFor("Rust_Cause").empty());
  // Four causes and three extents make 7. The next two checks show that the causes come first and
  // the extents last.
  EXPECT_EQ(ids(allSteelCoilSubOptions).size(), 7u);
  EXPECT_EQ(allSteelCoilSubOptions.front().id, "CAUSE_PRE_SHIPMENT");
  EXPECT_EQ(allSteelCoilSubOptions.back().label, "Full coil penetration");
}

TEST(SteelCoilIssueCatalog, GroupColoursAndTheGreyFallback) {
  // One issue from each group, with the colour written as alpha, red, green, blue. Edge, OD and
  // eye damage share one red. An unknown id, an empty one and one in the wrong case all get the
  // grey 0xFF9E9E9E.
  const std::pair<const char*, QRgb> cases[] = {
      {"RUST_PITTING", 0xFFF57C00},
      {"MOIST_SWEAT", 0xFF1976D2},
      {"EDGE_HOOK", 0xFFD32F2F},
      {"OD_SCRATCHES", 0xFFD32F2F},
      {"EYE_TORN", 0xFFD32F2F},
      {"SHAPE_DISH", 0xFF7B1FA2},
      {"PKG_LOOSE_BANDS", 0xFFF9A825},
      {"CONTAM_SALT", 0xFF00897B},
      {"HEAT_SOOT", 0xFFE64A19},
      {"ZZZ", 0xFF9E9E9E},
      {"", 0xFF9E9E9E},
      {"heat_soot", 0xFF9E9E9E},
  };
  // rgba() includes the alpha byte, so a colour that isn't fully opaque fails here too.
  for (const auto& [id, rgba] : cases) EXPECT_EQ(colorForIssue(QString::fromUtf8(id)).rgba(), rgba) << id;
  EXPECT_EQ(colorForIssueGroup("Unknown group").rgba(), 0xFF9E9E9Eu);
  EXPECT_EQ(colorForIssueGroup("Contamination").alpha(), 255);
}

TEST(IssueLabels, LabelsSubOptionsAndUnknownIds) {
  // Stands between the issue's label and its sub-option's label. An id that can't be resolved is
  // shown as itself after a question mark.
  const QString dash = QStringLiteral(" \u2014 ");
  // Each half falls back by itself if the issue is known: MOIST_DAMP_PKG with NOPE keeps "Damp
  // packaging" and shows "?NOPE". If the issue is unknown the sub-option isn't looked up either,
  // so ZZZ with CAUSE_SEAWATER shows "?CAUSE_SEAWATER" although that id exists.
  const std::pair<SelectedIssue, QString> cases[] = {
      {catalogIssue("EDGE_BENT"), QStringLiteral("Bent edges")},
      {catalogIssue("RUST_LIGHT", "CAUSE_SEAWATER"),
       QStringLiteral("Light surface rust") + dash + "Fresh from seawater ingress"},
      // A sub-option of the other kind is still found.
      {catalogIssue("RUST_LIGHT", "EXTENT_FULL"),
       QStringLiteral("Light surface rust") + dash + "Full coil penetration"},
      {catalogIssue("MOIST_DAMP_PKG", "NOPE"), QStringLiteral("Damp packaging") + dash + "?NOPE"},
      {catalogIssue("ZZZ", "Q"), QStringLiteral("?ZZZ") + dash + "?Q"},
      {catalogIssue("ZZZ"), QStringLiteral("?ZZZ")},
      {catalogIssue("ZZZ", "CAUSE_SEAWATER"), QStringLiteral("?ZZZ") + dash + "?CAUSE_SEAWATER"},
      {catalogIssue("edge_bent"), QStringLiteral("?edge_bent")},
  };
  for (const auto& [selected, label] : cases)
    EXPECT_EQ(displayLabelForIssue(selected), label) << selected.id.toStdString();

  const QList<SelectedIssue> two{catalogIssue("RUST_LIGHT", "CAUSE_SEAWATER"), catalogIssue("EDGE_BENT")};
  // One line per issue in the order of the list, with no line break after the last.
  EXPECT_EQ(displayLabelsForIssues(two),
            QStringLiteral("Light surface rust \u2014 Fresh from seawater ingress\nBent edges"));
  // Qt treats a null and an empty string as equal, so either passes here.
  EXPECT_EQ(displayLabelsForIssues({}), QString());
}

TEST(IssueLabels, ReportTextAddsOnlyAPositiveSilverNitrateTest) {
  const QList<SelectedIssue> two{catalogIssue("RUST_LIGHT"), catalogIssue("EDGE_BENT")};
  struct Case {
    QList<SelectedIssue> issues;
    SilverNitrateResult test;
    QString text;
  };
  // The test line comes last, and with no issues it stands alone without a leading line break. A
  // negative result leaves the text the same as no test at all.
  const Case cases[] = {
      {{}, SilverNitrateResult::positive, QStringLiteral("Silver Nitrate Test: Positive")},
      {{}, SilverNitrateResult::negative, QString()},
      {{}, SilverNitrateResult::notTested, QString()},
      {two, SilverNitrateResult::positive,
       QStringLiteral("Light surface rust\nBent edges\nSilver Nitrate Test: Positive")},
      {two, SilverNitrateResult::negative, QStringLiteral("Light surface rust\nBent edges")},
      {two, SilverNitrateResult::notTested, QStringLiteral("Light surface rust\nBent edges")},
  };
  for (const Case& c : cases) EXPECT_EQ(reportIssuesText(c.issues, c.test), c.text) << c.test.code();
}

// The pair holds the type and the free text that goes with it, which is filled only when the type
// is other.
TEST(ProductTypeMatcher, LabelTextsToProductTypes) {
  using Result = std::pair<std::optional<ProductType>, std::optional<QString>>;
  // The short forms count only as whole words, in either case: "prime cr, oiled" matches, "SHRINK"
  // and "HRC" don't. Between "hot" or "cold" and "rolled" there may be nothing, one space or one
  // hyphen, so two spaces fail. HR is tried first and wins wherever it stands, as in "cold rolled,
  // not hot rolled". Unmatched text is kept exactly, outer spaces included. An empty text gives
  // other, while an absent one gives no type.
  const std::pair<std::optional<QString>, Result> cases[] = {
      {QStringLiteral("HR coil"), {ProductType::hr, std::nullopt}},
      {QStringLiteral("Hot-Rolled"), {ProductType::hr, std::nullopt}},
      {QStringLiteral("hotrolled"), {ProductType::hr, std::nullopt}},
      {QStringLiteral("HOT ROLLED STEEL"), {ProductType::hr, std::nullopt}},
      {QStringLiteral("CR"), {ProductType::cr, std::nullopt}},
      {QStringLiteral("Cold-rolled sheet"), {ProductType::cr, std::nullopt}},
      {QStringLiteral("prime cr, oiled"), {ProductType::cr, std::nullopt}},
      {QStringLiteral("cold  rolled"), {ProductType::other, QStringLiteral("cold  rolled")}},
      {QStringLiteral("hot--rolled"), {ProductType::other, QStringLiteral("hot--rolled")}},
      {QStringLiteral("SHRINK"), {ProductType::other, QStringLiteral("SHRINK")}},
      {QStringLiteral("HRC"), {ProductType::other, QStringLiteral("HRC")}},
      {QStringLiteral("HR/CR"), {ProductType::hr, std::nullopt}},
      {QStringLiteral("cold rolled, not hot rolled"), {ProductType::hr, std::nullopt}},
      {QStringLiteral("  Galvanised "), {ProductType::other, QStringLiteral("  Galvanised ")}},
      // Letters outside ASCII are no word characters for the boundaries.
      {QStringLiteral("\u00e9hr\u00e9"), {ProductType::hr, std::nullopt}},
      {QStringLiteral("hr_1"), {ProductType::other, QStringLiteral("hr_1")}},
      {QString(), {ProductType::other, QString()}},
      {std::nullopt, {std::nullopt, std::nullopt}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(matchProductType(text), expected) << text.value_or(QStringLiteral("<none>")).toStdString();
  }
}

}  // namespace
}  // namespace tw::coil
