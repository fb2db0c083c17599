#pragma once
// The unit conversions of the stowage factor reference and its converter:
// cubic metres per metric tonne to cubic feet per metric or long ton, and the
// bulk density a stowage factor stands for.

namespace tw::stowage_factors {

inline constexpr double kCubicFeetPerCubicMetre = 35.3147;
inline constexpr double kTonnesPerLongTon = 1.01605;

// m3/t as ft3 per metric tonne, or per long ton, rounded to one decimal
// (halves away from zero).
double stowageCubicFeet(double m3PerTonne, bool perLongTon);
// The density in t/m3 of a stowage factor in m3/t, rounded to two decimals.
double stowageDensity(double m3PerTonne);

}  // namespace tw::stowage_factors
