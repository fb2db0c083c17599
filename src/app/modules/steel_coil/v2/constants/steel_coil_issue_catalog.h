#pragma once
// The fixed catalogue of coil damages ("issues") with their groups, the two
// lists of sub-options that refine some of them, and the colour under which
// each group is marked. Compiled-in constants: nothing writes them. The ids
// are what a coil's stored issue list holds.

#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace tw::coil {

// One refinement of an issue (a rust cause or a moisture extent).
struct SteelCoilSubOption {
  std::string_view id;
  std::string_view label;

  QString idText() const { return QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())); }
  QString labelText() const { return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())); }
};

// One catalogue issue. subOptionKind names the sub-option list it takes:
// "rust_cause", "moisture_extent", or none.
struct SteelCoilIssueCategory {
  std::string_view id;
  std::string_view label;
  std::string_view group;
  std::optional<std::string_view> subOptionKind;

  QString idText() const { return QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())); }
  QString labelText() const { return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())); }
  QString groupText() const { return QString::fromUtf8(group.data(), static_cast<qsizetype>(group.size())); }
};

namespace issue_groups {
inline constexpr std::string_view kRust = "Rust / Corrosion";
inline constexpr std::string_view kMoisture = "Moisture / Wetness";
inline constexpr std::string_view kEdge = "Edge Damage";
inline constexpr std::string_view kCircumference = "Circumference / OD Damage";
inline constexpr std::string_view kEye = "Eye / Bore Damage";
inline constexpr std::string_view kShape = "Coil Shape Deformation";
inline constexpr std::string_view kPackaging = "Packaging Damage";
inline constexpr std::string_view kContamination = "Contamination";
inline constexpr std::string_view kHeat = "Heat / Fire Damage";
}  // namespace issue_groups

inline constexpr std::string_view kRustCause = "rust_cause";
inline constexpr std::string_view kMoistureExtent = "moisture_extent";

inline constexpr std::array<SteelCoilSubOption, 4> rustCauseSubOptions{{
    {"CAUSE_PRE_SHIPMENT", "Old / pre-shipment"},
    {"CAUSE_SEAWATER", "Fresh from seawater ingress"},
    {"CAUSE_CONDENSATION", "Condensation / sweat"},
    {"CAUSE_WAREHOUSE", "Warehouse storage damage"},
}};

inline constexpr std::array<SteelCoilSubOption, 3> moistureExtentSubOptions{{
    {"EXTENT_OUTER", "Outer wraps only"},
    {"EXTENT_SEVERAL_LAPS", "Through several laps"},
    {"EXTENT_FULL", "Full coil penetration"},
}};

// The causes followed by the extents: every sub-option, for label lookup.
inline constexpr std::array<SteelCoilSubOption, 7> allSteelCoilSubOptions{{
    rustCauseSubOptions[0],
    rustCauseSubOptions[1],
    rustCauseSubOptions[2],
    rustCauseSubOptions[3],
    moistureExtentSubOptions[0],
    moistureExtentSubOptions[1],
    moistureExtentSubOptions[2],
}};

// The 55 issues, in the order the selector and the report list them.
inline constexpr std::array<SteelCoilIssueCategory, 55> steelCoilIssueCategories{{
    {"RUST_LIGHT", "Light surface rust", issue_groups::kRust, kRustCause},
    {"RUST_MODERATE", "Moderate rusting", issue_groups::kRust, kRustCause},
    {"RUST_HEAVY", "Heavy rust / scaling", issue_groups::kRust, kRustCause},
    {"RUST_WHITE", "White rust (galvanized coils)", issue_groups::kRust, kRustCause},
    {"RUST_WET_STAINS", "Fresh wet rust stains", issue_groups::kRust, kRustCause},
    {"RUST_PITTING", "Pitting corrosion", issue_groups::kRust, kRustCause},
    {"RUST_WATER_MARKS", "Water run marks", issue_groups::kRust, kRustCause},
    {"MOIST_WET_WRAPPERS", "Wet wrappers", issue_groups::kMoisture, kMoistureExtent},
    {"MOIST_DAMP_PKG", "Damp packaging", issue_groups::kMoisture, kMoistureExtent},
    {"MOIST_WATER_LAPS", "Water between laps", issue_groups::kMoisture, kMoistureExtent},
    {"MOIST_STANDING_EYE", "Standing water on coil eye", issue_groups::kMoisture, kMoistureExtent},
    {"MOIST_FRESH_WATER", "Fresh water indication", issue_groups::kMoisture, kMoistureExtent},
    {"MOIST_SALT_WATER", "Salt water indication", issue_groups::kMoisture, kMoistureExtent},
    {"MOIST_CONDENSATION", "Condensation droplets", issue_groups::kMoisture, kMoistureExtent},
    {"MOIST_SWEAT", "Sweat damage in hold/container", issue_groups::kMoisture, kMoistureExtent},
    {"EDGE_CRUSHED", "Crushed edges", issue_groups::kEdge, std::nullopt},
    {"EDGE_BENT", "Bent edges", issue_groups::kEdge, std::nullopt},
    {"EDGE_FRACTURED", "Fractured edges", issue_groups::kEdge, std::nullopt},
    {"EDGE_GOUGE", "Sharp gouges", issue_groups::kEdge, std::nullopt},
    {"EDGE_HOOK", "Hook damage", issue_groups::kEdge, std::nullopt},
    {"EDGE_FORKLIFT", "Forklift tine damage", issue_groups::kEdge, std::nullopt},
    {"OD_DENTS", "Dents on outer wraps", issue_groups::kCircumference, std::nullopt},
    {"OD_FLAT_SPOTS", "Flat spots", issue_groups::kCircumference, std::nullopt},
    {"OD_IMPACT", "Impact marks", issue_groups::kCircumference, std::nullopt},
    {"OD_SCRATCHES", "Scratches", issue_groups::kCircumference, std::nullopt},
    {"OD_ABRASIONS", "Abrasions", issue_groups::kCircumference, std::nullopt},
    {"EYE_DISTORTED", "Distorted eye", issue_groups::kEye, std::nullopt},
    {"EYE_TORN", "Torn eye walls", issue_groups::kEye, std::nullopt},
    {"EYE_CRUSHED", "Crushed eye from improper lifting", issue_groups::kEye, std::nullopt},
    {"EYE_CHOOK", "C-hook mishandling damage", issue_groups::kEye, std::nullopt},
    {"SHAPE_TELESCOPE", "Telescoping (layers shifted sideways)", issue_groups::kShape, std::nullopt},
    {"SHAPE_DISH", "Dish shape", issue_groups::kShape, std::nullopt},
    {"SHAPE_OUT_OF_ROUND", "Out-of-round coil", issue_groups::kShape, std::nullopt},
    {"SHAPE_LOOSE_WRAPS", "Loose wraps", issue_groups::kShape, std::nullopt},
    {"SHAPE_COLLAPSE", "Collapse / buckle", issue_groups::kShape, std::nullopt},
    {"SHAPE_CORE_DISTORTION", "Core distortion", issue_groups::kShape, std::nullopt},
    {"PKG_TORN", "Torn wrappers", issue_groups::kPackaging, std::nullopt},
    {"PKG_MISSING_WRAPPER", "Missing wrapper", issue_groups::kPackaging, std::nullopt},
    {"PKG_BROKEN_STRAPS", "Broken steel straps", issue_groups::kPackaging, std::nullopt},
    {"PKG_LOOSE_BANDS", "Loose bands", issue_groups::kPackaging, std::nullopt},
    {"PKG_MISSING_EYE_COVERS", "Missing eye covers", issue_groups::kPackaging, std::nullopt},
    {"PKG_DAMAGED_PAPER", "Damaged waterproof paper", issue_groups::kPackaging, std::nullopt},
    {"PKG_MISSING_LABELS", "Missing ID tags / labels", issue_groups::kPackaging, std::nullopt},
    {"CONTAM_OIL", "Oil contamination", issue_groups::kContamination, std::nullopt},
    {"CONTAM_GREASE", "Grease", issue_groups::kContamination, std::nullopt},
    {"CONTAM_DIRT", "Dirt / dust ingress", issue_groups::kContamination, std::nullopt},
    {"CONTAM_SCRAP", "Scrap contamination", issue_groups::kContamination, std::nullopt},
    {"CONTAM_SALT", "Salt deposits", issue_groups::kContamination, std::nullopt},
    {"CONTAM_CHEMICAL", "Chemical stains", issue_groups::kContamination, std::nullopt},
    {"CONTAM_PAINT", "Paint overspray", issue_groups::kContamination, std::nullopt},
    {"HEAT_BURN", "Burn marks", issue_groups::kHeat, std::nullopt},
    {"HEAT_DISCOLORATION", "Heat discoloration", issue_groups::kHeat, std::nullopt},
    {"HEAT_SOOT", "Soot contamination", issue_groups::kHeat, std::nullopt},
    {"HEAT_TEMPER", "Tempering discoloration", issue_groups::kHeat, std::nullopt},
    {"HEAT_MELTED", "Melted wrapping", issue_groups::kHeat, std::nullopt},
}};

// The cause list for "rust_cause", the extent list for "moisture_extent",
// and an empty list for any other kind.
std::span<const SteelCoilSubOption> subOptionsFor(std::string_view kind);

// The first catalogue issue with exactly that id; none when there is none.
const SteelCoilIssueCategory* findSteelCoilIssue(std::string_view id);

// The grey of an unknown issue or a group without a colour.
inline constexpr QRgb kUnknownIssueGroupColor = 0xFF9E9E9E;

// The colour of a group (fully opaque); grey for a group without one.
QColor colorForIssueGroup(std::string_view group);
// The colour of an issue's group; grey for an id not in the catalogue.
QColor colorForIssue(const QString& issueId);

}  // namespace tw::coil
