#pragma once
// The enumerations of areas and findings. Each value has a stored code and a
// label; fromDb compares a stored text with the codes exactly and falls back
// by each enumeration's own rule, so a code written by a later version never
// fails a read.

#include "core/utils/coded_enum.h"

#include <QString>

#include <optional>
#include <string_view>

namespace tw {

// What kind of area of the ship an area is, in `area_type` of `hc_areas`.
class HcAreaType : public CodedEnum<HcAreaType> {
 public:
  enum Value : unsigned char {
    hold,
    mainDeck,
    forecastleDeck,
    poopDeck,
    bridgeDeck,
    boatDeck,
    superstructure,
    portShell,
    starboardShell,
    bulwarks,
    funnel
  };
  static constexpr std::array<EnumCode<Value>, 11> kCodes{{
      {hold, "hold", "Hold"},
      {mainDeck, "main_deck", "Main Deck"},
      {forecastleDeck, "forecastle_deck", "Forecastle Deck"},
      {poopDeck, "poop_deck", "Poop Deck"},
      {bridgeDeck, "bridge_deck", "Bridge Deck"},
      {boatDeck, "boat_deck", "Boat Deck"},
      {superstructure, "superstructure", "Superstructure"},
      {portShell, "port_shell", "Port Shell"},
      {starboardShell, "starboard_shell", "Starboard Shell"},
      {bulwarks, "bulwarks", "Bulwarks"},
      {funnel, "funnel", "Funnel"},
  }};
  constexpr HcAreaType(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Any text other than a code gives hold.
  static HcAreaType fromDb(std::string_view text) { return lookup(text).value_or(hold); }

 private:
  Value value_;
};

// An area's overall grade, in `overall_grade` of `hc_areas`.
class HcOverallGrade : public CodedEnum<HcOverallGrade> {
 public:
  enum Value : unsigned char { good, fair, poor, critical };
  static constexpr std::array<EnumCode<Value>, 4> kCodes{{
      {good, "good", "Good"},
      {fair, "fair", "Fair"},
      {poor, "poor", "Poor"},
      {critical, "critical", "Critical"},
  }};
  constexpr HcOverallGrade(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // None, or any text other than a code, gives none.
  static std::optional<HcOverallGrade> fromDb(const std::optional<QString>& text) { return lookup(text); }

 private:
  Value value_;
};

// Where on the component a finding lies, in `position` of `hc_findings`.
class HcPosition : public CodedEnum<HcPosition> {
 public:
  enum Value : unsigned char {
    port,
    starboard,
    centre,
    forward,
    aft,
    midship,
    fwdPort,
    fwdStarboard,
    aftPort,
    aftStarboard
  };
  static constexpr std::array<EnumCode<Value>, 10> kCodes{{
      {port, "port", "Port"},
      {starboard, "starboard", "Starboard"},
      {centre, "centre", "Centre"},
      {forward, "forward", "Forward"},
      {aft, "aft", "Aft"},
      {midship, "midship", "Midship"},
      {fwdPort, "fwd_port", "Fwd Port"},
      {fwdStarboard, "fwd_starboard", "Fwd Starboard"},
      {aftPort, "aft_port", "Aft Port"},
      {aftStarboard, "aft_starboard", "Aft Starboard"},
  }};
  constexpr HcPosition(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // None, or any text other than a code, gives none.
  static std::optional<HcPosition> fromDb(const std::optional<QString>& text) { return lookup(text); }

 private:
  Value value_;
};

// The structural component a finding affects, in `sub_component` of
// `hc_findings`.
class HcSubComponent : public CodedEnum<HcSubComponent> {
 public:
  enum Value : unsigned char {
    shellPlating,
    deckPlating,
    tankTop,
    transverseBulkhead,
    longitudinalBulkhead,
    webFrame,
    transverseFrame,
    longitudinalStiffener,
    deckBeam,
    bilgeKeel,
    hatchCover,
    hatchCoaming,
    hatchSeal,
    hatchDrain,
    accessLadder,
    guardRail,
    safetyNet,
    lighting,
    bollard,
    bitt,
    fairlead,
    chock,
    mooringWinchFoundation,
    windlassFoundation,
    hawsePipe,
    padEye,
    ventilator,
    bulwark,
    freeingPort,
    door,
    windowPorthole,
    bilgeSystem
  };
  static constexpr std::array<EnumCode<Value>, 32> kCodes{{
      {shellPlating, "shell_plating", "Shell Plating"},
      {deckPlating, "deck_plating", "Deck Plating"},
      {tankTop, "tank_top", "Tank Top"},
      {transverseBulkhead, "transverse_bulkhead", "Transverse Bulkhead"},
      {longitudinalBulkhead, "longitudinal_bulkhead", "Longitudinal Bulkhead"},
      {webFrame, "web_frame", "Web Frame"},
      {transverseFrame, "transverse_frame", "Transverse Frame"},
      {longitudinalStiffener, "longitudinal_stiffener", "Longitudinal Stiffener"},
      {deckBeam, "deck_beam", "Deck Beam"},
      {bilgeKeel, "bilge_keel", "Bilge Keel"},
      {hatchCover, "hatch_cover", "Hatch Cover"},
      {hatchCoaming, "hatch_coaming", "Hatch Coaming"},
      {hatchSeal, "hatch_seal", "Hatch Seal"},
      {hatchDrain, "hatch_drain", "Hatch Drain"},
      {accessLadder, "access_ladder", "Access Ladder"},
      {guardRail, "guard_rail", "Guard Rail"},
      {safetyNet, "safety_net", "Safety Net"},
      {lighting, "lighting", "Lighting"},
      {bollard, "bollard", "Bollard"},
      {bitt, "bitt", "Bitt"},
      {fairlead, "fairlead", "Fairlead"},
      {chock, "chock", "Chock"},
      {mooringWinchFoundation, "mooring_winch_foundation", "Mooring Winch Foundation"},
      {windlassFoundation, "windlass_foundation", "Windlass Foundation"},
      {hawsePipe, "hawse_pipe", "Hawse Pipe"},
      {padEye, "pad_eye", "Pad Eye"},
      {ventilator, "ventilator", "Ventilator"},
      {bulwark, "bulwark", "Bulwark"},
      {freeingPort, "freeing_port", "Freeing Port"},
      {door, "door", "Door"},
      {windowPorthole, "window_porthole", "Window / Porthole"},
      {bilgeSystem, "bilge_system", "Bilge System"},
  }};
  constexpr HcSubComponent(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Any text other than a code gives shellPlating.
  static HcSubComponent fromDb(std::string_view text) { return lookup(text).value_or(shellPlating); }

 private:
  Value value_;
};

// How serious a finding is, in `severity` of `hc_findings`.
class HcSeverity : public CodedEnum<HcSeverity> {
 public:
  enum Value : unsigned char { minor, moderate, significant, critical };
  static constexpr std::array<EnumCode<Value>, 4> kCodes{{
      {minor, "minor", "Minor"},
      {moderate, "moderate", "Moderate"},
      {significant, "significant", "Significant"},
      {critical, "critical", "Critical"},
  }};
  constexpr HcSeverity(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Any text other than a code gives minor.
  static HcSeverity fromDb(std::string_view text) { return lookup(text).value_or(minor); }

 private:
  Value value_;
};

// How far a finding spreads, in `extent` of `hc_findings`.
class HcExtent : public CodedEnum<HcExtent> {
 public:
  enum Value : unsigned char { local, general, extensive };
  static constexpr std::array<EnumCode<Value>, 3> kCodes{{
      {local, "local", "Local"},
      {general, "general", "General"},
      {extensive, "extensive", "Extensive"},
  }};
  constexpr HcExtent(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Any text other than a code gives local.
  static HcExtent fromDb(std::string_view text) { return lookup(text).value_or(local); }

 private:
  Value value_;
};

// What a finding calls for, in `action_required` of `hc_findings`.
class HcActionRequired : public CodedEnum<HcActionRequired> {
 public:
  enum Value : unsigned char { monitor, repairNextDryDock, repairNextPort, repairBeforeSailing, immediate };
  static constexpr std::array<EnumCode<Value>, 5> kCodes{{
      {monitor, "monitor", "Monitor"},
      {repairNextDryDock, "repair_next_dry_dock", "Repair at Next Drydock"},
      {repairNextPort, "repair_next_port", "Repair at Next Port"},
      {repairBeforeSailing, "repair_before_sailing", "Repair Before Sailing"},
      {immediate, "immediate", "Immediate"},
  }};
  constexpr HcActionRequired(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Any text other than a code gives monitor.
  static HcActionRequired fromDb(std::string_view text) { return lookup(text).value_or(monitor); }

 private:
  Value value_;
};

}  // namespace tw
