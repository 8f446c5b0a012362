#pragma once
// The command line's numbers, taken strictly: unlike an edit's text, a value that is not exactly a number
// of the asked form is refused rather than read as far as it goes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvel::cli {

// An optional "-" or "+" and decimal digits, nothing else: the number, or nothing.
std::optional<int64_t> WholeNumber(std::string_view text);
// A whole number in [low, high], or nothing.
std::optional<int64_t> WholeNumberIn(std::string_view text, int64_t low, int64_t high);
// A decimal number, as "12", "-0.5", "2.5e3" or ".25": the nearest single-precision float, as its bits.
// Nothing for any other text, or for a number beyond the floats' range (or so small it would be lost).
std::optional<uint32_t> DecimalFloatBits(std::string_view text);

// A scaled number as its scale holds it: digits, or digits, a point and digits ("11.34" in hundredths is
// 1134); nothing for any other text, or one the scale cannot hold exactly ("11.345" in hundredths).
std::optional<uint32_t> ScaledNumber(std::string_view text, uint32_t scale);
// A value held × scale as its exact decimal: 1134 in hundredths is "11.34", 1208 in sixteenths "75.5".
std::string ScaledText(uint32_t stored, uint32_t scale);

// A float's bits as text: the shortest decimal that reads back as the same float ("12.5", "1e+10"), or
// "NaN", "+Inf", "-Inf".
std::string FloatBitsText(uint32_t bits);
// Whether FloatBitsText gives a JSON number.
bool IsFiniteFloat(uint32_t bits);

}  // namespace tarvel::cli
