// The records of areas, findings and finding photos: stored codes and their
// fallbacks, the labels built from them, strict row reads, and the damage
// catalogue.

#include "core/database/row_reader.h"
#include "modules/hold_condition/constants/hc_damage_catalog.h"
#include "modules/hold_condition/models/hc_area.h"
#include "modules/hold_condition/models/hc_finding.h"
#include "modules/hold_condition/models/hc_finding_photo.h"

#include <gtest/gtest.h>

#include <set>

using namespace tw;

namespace {

// Every code reads back as its own value; texts outside the table (other case,
// blanks, empty) read as the enumeration's fallback.
template <typename E, typename F>
void expectCodesAndFallback(F fromDb, std::optional<E> fallback, const char* name) {
  SCOPED_TRACE(name);
  for (E value : E::all()) EXPECT_EQ(fromDb(std::string(value.code())), std::optional<E>(value)) << value.code();
  for (const char* other : {"", "HOLD", "Critical", " minor", "unknown_later_code"}) {
    if (E::lookup(std::string_view(other))) continue;
    EXPECT_EQ(fromDb(other), fallback) << other;
  }
}

TEST(HcEnums, CodesReadBackAndUnknownCodesFallBack) {
  auto required = [](auto decode) {
    return [decode](const std::string& t) { return std::optional(decode(std::string_view(t))); };
  };
  auto optional = [](auto decode) {
    return [decode](const std::string& t) { return decode(std::optional<QString>(QString::fromStdString(t))); };
  };
  expectCodesAndFallback<HcAreaType>(required(&HcAreaType::fromDb), HcAreaType::hold, "area type");
  expectCodesAndFallback<HcSubComponent>(required(&HcSubComponent::fromDb), HcSubComponent::shellPlating,
                                         "sub component");
  expectCodesAndFallback<HcSeverity>(required(&HcSeverity::fromDb), HcSeverity::minor, "severity");
  expectCodesAndFallback<HcExtent>(required(&HcExtent::fromDb), HcExtent::local, "extent");
  expectCodesAndFallback<HcActionRequired>(required(&HcActionRequired::fromDb), HcActionRequired::monitor, "action");
  expectCodesAndFallback<HcOverallGrade>(optional(&HcOverallGrade::fromDb), std::nullopt, "grade");
  expectCodesAndFallback<HcPosition>(optional(&HcPosition::fromDb), std::nullopt, "position");
  EXPECT_EQ(HcOverallGrade::fromDb(std::nullopt), std::nullopt);
  EXPECT_EQ(HcPosition::fromDb(std::nullopt), std::nullopt);

  EXPECT_EQ(HcAreaType::all().size(), 11u);
  EXPECT_EQ(HcSubComponent::all().size(), 32u);
  EXPECT_EQ(HcPosition::all().size(), 10u);
  EXPECT_EQ(HcActionRequired(HcActionRequired::repairNextDryDock).codeText(), "repair_next_dry_dock");
  EXPECT_EQ(HcActionRequired(HcActionRequired::repairNextDryDock).labelText(), "Repair at Next Drydock");
  EXPECT_EQ(HcSubComponent(HcSubComponent::windowPorthole).labelText(), "Window / Porthole");
  EXPECT_EQ(HcPosition(HcPosition::aftStarboard).codeText(), "aft_starboard");
  EXPECT_EQ(HcAreaType(HcAreaType::starboardShell).labelText(), "Starboard Shell");
}

TEST(HcLabels, AreaDisplayLabels) {
  HcArea hold;
  hold.areaNumber = 3;
  EXPECT_EQ(hold.displayLabel(), "Hold 3");
  HcArea deck;
  deck.areaType = HcAreaType::mainDeck;
  EXPECT_EQ(deck.displayLabel(), "Main Deck");
  HcArea unnumberedHold;
  EXPECT_EQ(unnumberedHold.displayLabel(), "Hold");
}

TEST(HcLabels, FrameRangeAndLocation) {
  struct Case {
    std::optional<HcPosition> position;
    HcSubComponent component;
    std::optional<long long> from, to;
    std::optional<QString> frames;
    QString location;
  };
  const Case cases[] = {
      {HcPosition::port, HcSubComponent::shellPlating, 12, 15, "Fr 12-15", "Port - Shell Plating - Fr 12-15"},
      {std::nullopt, HcSubComponent::tankTop, std::nullopt, std::nullopt, std::nullopt, "Tank Top"},
      {HcPosition::fwdStarboard, HcSubComponent::hatchCover, 40, 40, "Fr 40", "Fwd Starboard - Hatch Cover - Fr 40"},
      {std::nullopt, HcSubComponent::deckPlating, std::nullopt, 52, "Fr 52", "Deck Plating - Fr 52"},
      {std::nullopt, HcSubComponent::webFrame, 12, std::nullopt, "Fr 12", "Web Frame - Fr 12"},
      {HcPosition::aft, HcSubComponent::bitt, std::nullopt, std::nullopt, std::nullopt, "Aft - Bitt"},
      {std::nullopt, HcSubComponent::bulwark, 20, 8, "Fr 20-8", "Bulwark - Fr 20-8"},  // kept as recorded
      {std::nullopt, HcSubComponent::bulwark, 0, -3, "Fr 0--3", "Bulwark - Fr 0--3"},
  };
  for (const Case& c : cases) {
    HcFinding f;
    f.position = c.position;
    f.subComponent = c.component;
    f.frameFrom = c.from;
    f.frameTo = c.to;
    EXPECT_EQ(f.frameRangeLabel(), c.frames) << c.location.toStdString();
    EXPECT_EQ(f.locationLabel(), c.location);
  }
}

DbRow areaRow() {
  DbRow r;
  r.append("id", 4LL);
  r.append("server_id", QStringLiteral("u"));
  r.append("job_id", 2LL);
  r.append("area_type", QStringLiteral("hold"));
  r.append("area_number", 3LL);
  r.append("overall_grade", QStringLiteral("poor"));
  r.append("notes", QStringLiteral("wet"));
  r.append("created_at", QStringLiteral("2025-03-14T08:30:05.123Z"));
  r.append("updated_at", QStringLiteral("2025-03-14T08:30:05.123456Z"));
  return r;
}

DbRow findingRow() {
  DbRow r;
  r.append("id", 7LL);
  r.append("server_id", QStringLiteral("u"));
  r.append("area_id", 4LL);
  r.append("position", QStringLiteral("port"));
  r.append("sub_component", QStringLiteral("tank_top"));
  r.append("frame_from", 12LL);
  r.append("frame_to", DbNull{});
  r.append("damage_type_id", QStringLiteral("contam_debris"));
  r.append("severity", QStringLiteral("critical"));
  r.append("extent", QStringLiteral("general"));
  r.append("action_required", QStringLiteral("immediate"));
  r.append("notes", DbNull{});
  r.append("created_at", QStringLiteral("2025-03-14T08:30:05Z"));
  r.append("updated_at", QStringLiteral("2025-03-14T08:30:05Z"));
  return r;
}

DbRow photoRow() {
  DbRow r;
  r.append("id", 9LL);
  r.append("server_id", QStringLiteral("u"));
  r.append("finding_id", 7LL);
  r.append("filepath", QStringLiteral("photos/2/hcf_7/p.jpg"));
  r.append("caption", DbNull{});
  r.append("created_at", QStringLiteral("2025-03-14T08:30:05Z"));
  return r;
}

DbRow with(const DbRow& base, const QString& column, DbValue value) {
  DbRow out;
  for (const auto& [name, v] : base.columns()) out.append(name, name == column ? value : v);
  return out;
}

TEST(HcRows, GoodRowsRead) {
  const HcArea area = HcArea::fromRow(areaRow());
  EXPECT_EQ(area.id, 4);
  EXPECT_EQ(area.jobId, 2);
  EXPECT_EQ(area.areaNumber, 3);
  EXPECT_EQ(area.overallGrade, HcOverallGrade::poor);
  EXPECT_EQ(area.notes, "wet");

  const HcFinding finding = HcFinding::fromRow(findingRow());
  EXPECT_EQ(finding.id, 7);
  EXPECT_EQ(finding.position, HcPosition::port);
  EXPECT_EQ(finding.subComponent, HcSubComponent::tankTop);
  EXPECT_EQ(finding.frameFrom, 12);
  EXPECT_EQ(finding.frameTo, std::nullopt);
  EXPECT_EQ(finding.damageTypeId, "contam_debris");
  EXPECT_EQ(finding.severity, HcSeverity::critical);
  EXPECT_EQ(finding.extent, HcExtent::general);
  EXPECT_EQ(finding.actionRequired, HcActionRequired::immediate);
  EXPECT_EQ(finding.notes, std::nullopt);

  EXPECT_EQ(HcFindingPhoto::fromRow(photoRow()), (HcFindingPhoto{9, "photos/2/hcf_7/p.jpg"}));
  EXPECT_NO_THROW(HcFindingPhoto::fromRow(with(photoRow(), "caption", QStringLiteral("c"))));

  // Codes outside the tables never fail.
  const HcArea odd = HcArea::fromRow(
      with(with(areaRow(), "area_type", QStringLiteral("cargo_hold")), "overall_grade", QStringLiteral("Excellent")));
  EXPECT_EQ(odd.areaType, HcAreaType::hold);
  EXPECT_EQ(odd.overallGrade, std::nullopt);
  const HcFinding oddFinding = HcFinding::fromRow(
      with(with(findingRow(), "severity", QStringLiteral("severe")), "position", QStringLiteral("port_side")));
  EXPECT_EQ(oddFinding.severity, HcSeverity::minor);
  EXPECT_EQ(oddFinding.position, std::nullopt);
}

TEST(HcRows, MissingMistypedOrUnparsableRequiredColumnsFail) {
  struct Case {
    const char* record;
    const char* column;
    DbValue value;
  };
  const Case cases[] = {
      {"area", "id", DbNull{}},
      {"area", "job_id", QStringLiteral("2")},
      {"area", "area_type", DbNull{}},
      {"area", "server_id", DbNull{}},
      {"area", "created_at", QStringLiteral("yesterday")},
      {"area", "updated_at", DbNull{}},
      {"area", "area_number", QStringLiteral("3")},
      {"area", "notes", 5LL},
      {"finding", "area_id", DbNull{}},
      {"finding", "sub_component", DbNull{}},
      {"finding", "damage_type_id", 3LL},
      {"finding", "severity", DbNull{}},
      {"finding", "extent", DbNull{}},
      {"finding", "action_required", DbNull{}},
      {"finding", "frame_to", 2.5},
      {"finding", "updated_at", QStringLiteral("14/03/2025")},
      {"finding", "server_id", QByteArray("u")},
      {"photo", "finding_id", DbNull{}},
      {"photo", "filepath", DbNull{}},
      {"photo", "caption", 1LL},
      {"photo", "created_at", QStringLiteral("")},
      {"photo", "server_id", DbNull{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.record) + "." + c.column);
    const QString column = QString::fromLatin1(c.column);
    const std::string record(c.record);
    if (record == "area") {
      EXPECT_THROW(HcArea::fromRow(with(areaRow(), column, c.value)), RowError);
    }
    if (record == "finding") {
      EXPECT_THROW(HcFinding::fromRow(with(findingRow(), column, c.value)), RowError);
    }
    if (record == "photo") {
      EXPECT_THROW(HcFindingPhoto::fromRow(with(photoRow(), column, c.value)), RowError);
    }
  }
}

TEST(HcDamageCatalog, FortyOneUniqueEntriesInPickerOrderWithTheirComponents) {
  const std::vector<HcDamageType>& catalog = hcDamageCatalog();
  ASSERT_EQ(catalog.size(), 41u);
  EXPECT_EQ(&catalog, &hcDamageCatalog());  // built once
  std::set<QString> ids;
  for (const HcDamageType& t : catalog) ids.insert(t.id);
  EXPECT_EQ(ids.size(), 41u);
  EXPECT_EQ(catalog.front().id, "corrosion_general");
  EXPECT_EQ(catalog[18].id, "hatch_seal_deterioration");
  EXPECT_EQ(catalog.back().id, "contam_debris");

  // Categories stand together, in declaration order.
  std::vector<int> firstOfCategory;
  for (std::size_t i = 0; i < catalog.size(); ++i) {
    if (i == 0 || catalog[i].category != catalog[i - 1].category) firstOfCategory.push_back(int(i));
    if (i > 0) {
      EXPECT_GE(int(catalog[i].category), int(catalog[i - 1].category)) << catalog[i].id.toStdString();
    }
  }
  EXPECT_EQ(firstOfCategory, (std::vector<int>{0, 4, 8, 13, 18, 23, 29, 34, 37}));

  // The all-metal list: 29 components, every one but safety net, lighting
  // and hatch seal.
  const std::vector<HcSubComponent>& allMetal = catalog.front().allowedComponents;
  ASSERT_EQ(allMetal.size(), 29u);
  std::vector<HcSubComponent> expected;
  for (HcSubComponent c : HcSubComponent::all()) {
    if (c != HcSubComponent::safetyNet && c != HcSubComponent::lighting && c != HcSubComponent::hatchSeal) {
      expected.push_back(c);
    }
  }
  EXPECT_EQ(allMetal, expected);
  for (const char* id : {"corrosion_pitting", "coating_paint_local", "coating_paint_extensive", "coating_delamination",
                         "coating_rust_staining"}) {
    EXPECT_EQ(hcDamageTypeById(id).allowedComponents, allMetal) << id;
  }

  // Only the missing safety net allows the safety net.
  for (const HcDamageType& t : catalog) {
    const bool allowsNet = std::find(t.allowedComponents.begin(), t.allowedComponents.end(),
                                     HcSubComponent::safetyNet) != t.allowedComponents.end();
    EXPECT_EQ(allowsNet, t.id == "safety_net_missing") << t.id.toStdString();
  }

  using C = HcSubComponent;
  const std::vector<HcSubComponent> plating{C::shellPlating,       C::deckPlating,          C::tankTop,
                                            C::transverseBulkhead, C::longitudinalBulkhead, C::bulwark,
                                            C::hatchCoaming};
  std::vector<HcSubComponent> platingAndFraming = plating;
  platingAndFraming.insert(platingAndFraming.end(),
                           {C::webFrame, C::transverseFrame, C::longitudinalStiffener, C::deckBeam});
  std::vector<HcSubComponent> denting = plating;
  denting.insert(denting.end(), {C::bilgeKeel, C::hatchCover, C::ventilator, C::door, C::hawsePipe});
  std::vector<HcSubComponent> weldSeam = platingAndFraming;
  weldSeam.insert(weldSeam.end(), {C::bollard, C::bitt, C::fairlead, C::chock, C::mooringWinchFoundation,
                                   C::windlassFoundation, C::padEye, C::bilgeKeel, C::hawsePipe});
  EXPECT_EQ(hcDamageTypeById("corrosion_grooving").allowedComponents, platingAndFraming);
  EXPECT_EQ(hcDamageTypeById("deform_buckled_plating").allowedComponents, plating);
  EXPECT_EQ(hcDamageTypeById("deform_denting").allowedComponents, denting);
  EXPECT_EQ(hcDamageTypeById("fracture_weld_seam").allowedComponents, weldSeam);
  EXPECT_EQ(hcDamageTypeById("safety_escape_route").allowedComponents,
            (std::vector<HcSubComponent>{C::accessLadder, C::lighting}));
  EXPECT_EQ(hcDamageTypeById("hatch_seal_deterioration").category, HcDamageCategory::hatchAndSealing);
  EXPECT_EQ(HcDamageCategory(HcDamageCategory::hatchAndSealing).labelText(), "Hatch & Sealing");
}

TEST(HcDamageCatalog, LookupAndUnknownIds) {
  const HcDamageType debris = hcDamageTypeById("contam_debris");
  EXPECT_EQ(debris.label, "Debris in hold");
  EXPECT_EQ(debris.category, HcDamageCategory::contamination);
  using C = HcSubComponent;
  EXPECT_EQ(debris.allowedComponents, (std::vector<HcSubComponent>{C::tankTop, C::shellPlating, C::transverseBulkhead,
                                                                   C::hatchCover, C::bilgeSystem}));
  for (const char* unknown : {"", "corrosion_rust", "CONTAM_DEBRIS", "contam_debris "}) {
    const HcDamageType t = hcDamageTypeById(unknown);
    EXPECT_EQ(t.id, unknown);
    EXPECT_EQ(t.label, "Unknown damage type");
    EXPECT_EQ(t.category, HcDamageCategory::corrosion);
    EXPECT_TRUE(t.allowedComponents.empty());
  }
  EXPECT_EQ(hcDamageCatalog().size(), 41u);  // lookups add nothing
}

}  // namespace
