#pragma once
// Enumerations stored as text codes (in the database, in bundles, in synced
// data). An enumeration is a small class over its own `enum Value` that lists
// its codes (and labels, where it has them) once, in a `kCodes` table; this
// base gives it code(), label(), all() in table order and lookup() of a code.
// Decoding a stored text is always named `fromDb`; each enumeration writes that
// one function with its own fallback rule (a default value, none, or an error
// through require()).
//
//   class Fuel : public CodedEnum<Fuel> {
//    public:
//     enum Value : unsigned char { hfo, mgo };
//     static constexpr std::array<EnumCode<Value>, 2> kCodes{{{hfo, "hfo", "Heavy fuel oil"}, {mgo, "mgo", "Gas
//     oil"}}}; constexpr Fuel(Value value) noexcept : value_(value) {} constexpr operator Value() const noexcept {
//     return value_; } static Fuel fromDb(std::string_view text) { return lookup(text).value_or(hfo); }
//    private:
//     Value value_;
//   };

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tw {

template <typename V>
struct EnumCode {
  V value;
  std::string_view code;
  std::string_view label = {};
};

template <typename Derived>
class CodedEnum {
 public:
  // The stored code.
  constexpr std::string_view code() const noexcept { return entry().code; }
  // The text shown to the user; empty for an enumeration without labels.
  constexpr std::string_view label() const noexcept { return entry().label; }
  QString codeText() const { return toQString(code()); }
  QString labelText() const { return toQString(label()); }

  // Every value, in the order of the code table.
  static const auto& all() {
    static const auto values = valuesInOrder(std::make_index_sequence<Derived::kCodes.size()>{});
    return values;
  }

  // The value whose code equals text exactly; none otherwise.
  static constexpr std::optional<Derived> lookup(std::string_view text) noexcept {
    for (const auto& e : Derived::kCodes) {
      if (e.code == text) return Derived(e.value);
    }
    return std::nullopt;
  }
  static constexpr std::optional<Derived> lookup(std::optional<std::string_view> text) noexcept {
    return text ? lookup(*text) : std::nullopt;
  }
  static std::optional<Derived> lookup(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QByteArray utf8 = text->toUtf8();
    return lookup(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  }
  // The value whose code equals text exactly; for any other text the
  // std::invalid_argument "Unknown <typeName>: <text>", for the enumerations
  // that refuse a row with a code they do not know.
  static Derived require(std::string_view text, std::string_view typeName) {
    if (const std::optional<Derived> value = lookup(text)) return *value;
    throw std::invalid_argument("Unknown " + std::string(typeName) + ": " + std::string(text));
  }
  static Derived require(const QString& text, std::string_view typeName) {
    const QByteArray utf8 = text.toUtf8();
    return require(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), typeName);
  }
  // The value whose label equals text exactly; none otherwise.
  static constexpr std::optional<Derived> lookupLabel(std::string_view text) noexcept {
    for (const auto& e : Derived::kCodes) {
      if (!e.label.empty() && e.label == text) return Derived(e.value);
    }
    return std::nullopt;
  }

 private:
  constexpr const auto& entry() const noexcept {
    const auto value = static_cast<typename Derived::Value>(static_cast<const Derived&>(*this));
    for (const auto& e : Derived::kCodes) {
      if (e.value == value) return e;
    }
    return Derived::kCodes[0];
  }

  template <std::size_t... I>
  static std::array<Derived, sizeof...(I)> valuesInOrder(std::index_sequence<I...>) {
    return {Derived(Derived::kCodes[I].value)...};
  }

  static QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
};

}  // namespace tw
