#include "modules/draft_survey/models/ds_enums.h"

#include <stdexcept>
#include <string>

namespace tw {
namespace {

template <typename Enum, size_t N>
std::optional<Enum> byCode(const std::array<Enum, N>& values, std::string_view text) {
  for (Enum value : values) {
    if (value.code() == text) return value;
  }
  return std::nullopt;
}

}  // namespace

std::string_view DsOperation::code() const noexcept { return value_ == discharge ? "discharge" : "loading"; }

DsOperation DsOperation::fromDb(std::string_view text) { return byCode(all(), text).value_or(loading); }

const std::array<DsOperation, 2>& DsOperation::all() {
  static const std::array<DsOperation, 2> values{loading, discharge};
  return values;
}

std::string_view DsJobStatus::code() const noexcept {
  switch (value_) {
    case active: return "active";
    case completed: return "completed";
    case archived: return "archived";
  }
  return "active";
}

DsJobStatus DsJobStatus::fromStorage(std::string_view text) {
  if (auto status = byCode(all(), text)) return *status;
  throw std::invalid_argument("Unknown DsJobStatus: " + std::string(text));
}

const std::array<DsJobStatus, 3>& DsJobStatus::all() {
  static const std::array<DsJobStatus, 3> values{active, completed, archived};
  return values;
}

std::string_view DsSurveyKind::code() const noexcept {
  switch (value_) {
    case initial: return "initial";
    case intermediate: return "intermediate";
    case finalSurvey: return "final";
  }
  return "intermediate";
}

DsSurveyKind DsSurveyKind::fromDb(std::string_view text) { return byCode(all(), text).value_or(intermediate); }

const std::array<DsSurveyKind, 3>& DsSurveyKind::all() {
  static const std::array<DsSurveyKind, 3> values{initial, intermediate, finalSurvey};
  return values;
}

std::string_view DsBerthing::code() const noexcept {
  switch (value_) {
    case portSide: return "port_side";
    case stbdSide: return "stbd_side";
    case anchored: return "anchored";
  }
  return "port_side";
}

std::optional<DsBerthing> DsBerthing::fromDb(std::optional<std::string_view> text) {
  return text ? byCode(all(), *text) : std::nullopt;
}

const std::array<DsBerthing, 3>& DsBerthing::all() {
  static const std::array<DsBerthing, 3> values{portSide, stbdSide, anchored};
  return values;
}

std::string_view DsTankCorrectionMode::code() const noexcept {
  switch (value_) {
    case sounding: return "sounding";
    case volume: return "volume";
    case both: return "both";
  }
  return "sounding";
}

std::string_view DsTankCorrectionMode::label() const noexcept {
  switch (value_) {
    case sounding: return "Sounding correction";
    case volume: return "Volume correction";
    case both: return "Both";
  }
  return "Sounding correction";
}

std::optional<DsTankCorrectionMode> DsTankCorrectionMode::fromDb(std::optional<std::string_view> text) {
  return text ? byCode(all(), *text) : std::nullopt;
}

const std::array<DsTankCorrectionMode, 3>& DsTankCorrectionMode::all() {
  static const std::array<DsTankCorrectionMode, 3> values{sounding, volume, both};
  return values;
}

std::string_view DsTankCorrectionUnit::code() const noexcept { return value_ == cm ? "cm" : "mm"; }

std::string_view DsTankCorrectionUnit::label() const noexcept { return code(); }

int DsTankCorrectionUnit::unitsPerMetre() const noexcept { return value_ == cm ? 100 : 1000; }

std::optional<DsTankCorrectionUnit> DsTankCorrectionUnit::fromDb(std::optional<std::string_view> text) {
  return text ? byCode(all(), *text) : std::nullopt;
}

const std::array<DsTankCorrectionUnit, 2>& DsTankCorrectionUnit::all() {
  static const std::array<DsTankCorrectionUnit, 2> values{mm, cm};
  return values;
}

}  // namespace tw
