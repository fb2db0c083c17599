#include "modules/hold_condition/constants/hc_damage_catalog.h"

#include <algorithm>
#include <initializer_list>

namespace tw {
namespace {

using C = HcSubComponent;
using Components = std::vector<HcSubComponent>;

Components concat(const Components& head, std::initializer_list<HcSubComponent> tail) {
  Components out = head;
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// Every component except the three that are not metal structure.
const Components& allMetal() {
  static const Components list = [] {
    Components out;
    for (HcSubComponent c : HcSubComponent::all()) {
      if (c != C::safetyNet && c != C::lighting && c != C::hatchSeal) out.push_back(c);
    }
    return out;
  }();
  return list;
}

const Components& plating() {
  static const Components list{C::shellPlating,         C::deckPlating, C::tankTop,     C::transverseBulkhead,
                               C::longitudinalBulkhead, C::bulwark,     C::hatchCoaming};
  return list;
}

const Components& platingAndFraming() {
  static const Components list =
      concat(plating(), {C::webFrame, C::transverseFrame, C::longitudinalStiffener, C::deckBeam});
  return list;
}

const Components& holdSurfaces() {
  static const Components list{C::tankTop, C::shellPlating, C::transverseBulkhead, C::hatchCover, C::bilgeSystem};
  return list;
}

std::vector<HcDamageType> buildCatalog() {
  using K = HcDamageCategory;
  auto entry = [](const char* id, HcDamageCategory category, const char* label, Components components) {
    return HcDamageType{QString::fromLatin1(id), category, QString::fromLatin1(label), std::move(components)};
  };
  return {
      entry("corrosion_general", K::corrosion, "General corrosion", allMetal()),
      entry("corrosion_pitting", K::corrosion, "Pitting corrosion", allMetal()),
      entry("corrosion_grooving", K::corrosion, "Grooving corrosion", platingAndFraming()),
      entry("corrosion_wastage", K::corrosion, "Wastage beyond allowable", platingAndFraming()),
      entry("deform_denting", K::deformation, "Denting",
            concat(plating(), {C::bilgeKeel, C::hatchCover, C::ventilator, C::door, C::hawsePipe})),
      entry("deform_buckled_plating", K::deformation, "Buckled plating", plating()),
      entry("deform_stiffener", K::deformation, "Deformed stiffener", {C::longitudinalStiffener, C::deckBeam}),
      entry("deform_web_frame", K::deformation, "Deformed web frame", {C::webFrame, C::transverseFrame}),
      entry("fracture_plating_crack", K::fracture, "Crack in plating", plating()),
      entry("fracture_weld_seam", K::fracture, "Cracked weld seam",
            concat(platingAndFraming(), {C::bollard, C::bitt, C::fairlead, C::chock, C::mooringWinchFoundation,
                                         C::windlassFoundation, C::padEye, C::bilgeKeel, C::hawsePipe})),
      entry("fracture_bracket", K::fracture, "Fractured bracket",
            {C::webFrame, C::transverseFrame, C::longitudinalStiffener, C::deckBeam, C::hatchCoaming}),
      entry("fracture_holed_plating", K::fracture, "Holed plating", plating()),
      entry("fracture_broken_frame", K::fracture, "Broken frame",
            {C::webFrame, C::transverseFrame, C::longitudinalStiffener, C::deckBeam}),
      entry("coating_paint_local", K::coating, "Paint breakdown (local)", allMetal()),
      entry("coating_paint_extensive", K::coating, "Paint breakdown (extensive)", allMetal()),
      entry("coating_delamination", K::coating, "Coating delamination", allMetal()),
      entry("coating_rust_staining", K::coating, "Rust staining", allMetal()),
      entry("coating_antiskid_worn", K::coating, "Anti-skid worn", {C::deckPlating, C::hatchCover}),
      entry("hatch_seal_deterioration", K::hatchAndSealing, "Seal / gasket deterioration",
            {C::hatchSeal, C::hatchCover, C::door, C::windowPorthole}),
      entry("hatch_drain_blocked", K::hatchAndSealing, "Drain blocked", {C::hatchDrain, C::hatchCoaming}),
      entry("hatch_cover_deformation", K::hatchAndSealing, "Hatch cover deformation", {C::hatchCover}),
      entry("hatch_cleat_missing", K::hatchAndSealing, "Cleat / dog missing",
            {C::hatchCover, C::door, C::windowPorthole}),
      entry("hatch_cross_joint", K::hatchAndSealing, "Cross-joint damage", {C::hatchCover}),
      entry("fitting_corroded_bollard", K::fittings, "Corroded bollard / bitt", {C::bollard, C::bitt}),
      entry("fitting_cracked_weld_base", K::fittings, "Cracked weld at base",
            {C::bollard, C::bitt, C::fairlead, C::chock, C::mooringWinchFoundation, C::windlassFoundation, C::padEye}),
      entry("fitting_deformed_fairlead", K::fittings, "Deformed fairlead / chock", {C::fairlead, C::chock}),
      entry("fitting_freeing_port_blocked", K::fittings, "Freeing port blocked", {C::freeingPort}),
      entry("fitting_freeing_port_flap", K::fittings, "Freeing port flap missing", {C::freeingPort}),
      entry("fitting_damaged_roller", K::fittings, "Damaged roller", {C::fairlead, C::chock}),
      entry("safety_ladder_rung", K::safety, "Missing ladder rung", {C::accessLadder}),
      entry("safety_guard_rail", K::safety, "Damaged guard rail", {C::guardRail}),
      entry("safety_net_missing", K::safety, "Missing safety net", {C::safetyNet}),
      entry("safety_lighting", K::safety, "Damaged lighting", {C::lighting}),
      entry("safety_escape_route", K::safety, "Obstructed escape route", {C::accessLadder, C::lighting}),
      entry("bilge_suction_blocked", K::bilge, "Bilge suction blocked", {C::bilgeSystem}),
      entry("bilge_cover_missing", K::bilge, "Bilge cover missing", {C::bilgeSystem}),
      entry("bilge_sounding_pipe", K::bilge, "Bilge sounding pipe damage", {C::bilgeSystem}),
      entry("contam_cargo_residue", K::contamination, "Previous cargo residue", holdSurfaces()),
      entry("contam_water_ingress", K::contamination, "Water ingress / pooling", holdSurfaces()),
      entry("contam_condensation", K::contamination, "Condensation damage", holdSurfaces()),
      entry("contam_debris", K::contamination, "Debris in hold", holdSurfaces()),
  };
}

}  // namespace

const std::vector<HcDamageType>& hcDamageCatalog() {
  static const std::vector<HcDamageType> catalog = buildCatalog();
  return catalog;
}

HcDamageType hcDamageTypeById(const QString& id) {
  const std::vector<HcDamageType>& catalog = hcDamageCatalog();
  const auto found = std::find_if(catalog.begin(), catalog.end(), [&](const HcDamageType& t) { return t.id == id; });
  if (found != catalog.end()) return *found;
  return HcDamageType{id, HcDamageCategory::corrosion, QString::fromLatin1(kUnknownDamageTypeLabel), {}};
}

}  // namespace tw
