/*
 * Reads command-line numbers strictly and turns stored values back into text. Whole numbers are
 * built digit by digit under a length bound. Decimal floats are checked for plain decimal form
 * before std::from_chars gives their bits. Scaled numbers are built in 64 bits and kept only when
 * exact and within 32 bits. No state is shared between the functions.
 */
#include "cli/Values.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <system_error>

namespace tarvel::cli {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Counts the run of decimal digits starting at index at: 0 when at is past the end or text[at] is
// no digit.
size_t DigitsFrom(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return end - at;
}

}  // namespace

std::optional<int64_t> WholeNumber(std::string_view text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    // After the sign, at least one character must remain and all must be digits, so "-", "+" and
    // "12a" give nothing.
    if (at == text.size() || DigitsFrom(text, at) != text.size() - at) return std::nullopt;
    // Beyond 18 significant digits no field takes the number; stop before int64 could overflow.
    while (at + 1 < text.size() && text[at] == '0') ++at;
    // The leading zeros are skipped but the last is kept, so "000" is 0. At most 18 digits stay
    // below 10^18, so the loop below cannot overflow int64.
    if (text.size() - at > 18) return std::nullopt;
    int64_t value = 0;
    for (; at < text.size(); ++at) value = value * 10 + (text[at] - '0');
    return negative ? -value : value;
}

std::optional<int64_t> WholeNumberIn(std::string_view text, int64_t low, int64_t high) {
    std::optional<int64_t> v = WholeNumber(text);
    if (!v || *v < low || *v > high) return std::nullopt;
    return v;
}

std::optional<uint32_t> DecimalFloatBits(std::string_view text) {
    // The form is checked here, so that from_chars sees only plain decimals: no "inf", "nan" or hex.
    size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    const size_t signEnd = at;
    size_t whole = DigitsFrom(text, at);
    at += whole;
    size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = DigitsFrom(text, at + 1);
        at += 1 + fraction;
    }
    // A sign or point alone has no digits and is refused, while ".25" and "5." pass.
    if (whole + fraction == 0) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t e = at + 1;
        if (e < text.size() && (text[e] == '-' || text[e] == '+')) ++e;
        size_t digits = DigitsFrom(text, e);
        // An exponent mark needs digits after its sign, so "1e" and "1e+" are refused.
        if (digits == 0) return std::nullopt;
        at = e + digits;
    }
    if (at != text.size()) return std::nullopt;

    // from_chars takes no "+"; the minus stays so that "-0" keeps its sign.
    std::string_view number = text.substr(text[0] == '+' ? signEnd : 0);
    float value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A number beyond float range makes from_chars report an error, and any infinity is refused as
    // well.
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
    return std::bit_cast<uint32_t>(value);
}

std::optional<uint32_t> ScaledNumber(std::string_view text, uint32_t scale) {
    const size_t whole = DigitsFrom(text, 0);
    // Nine digits stay below 10^9, so stored × scale fits in 64 bits for any 32-bit scale.
    if (whole == 0 || whole > 9) return std::nullopt;
    uint64_t stored = 0;
    for (size_t i = 0; i < whole; ++i) stored = stored * 10 + uint64_t(text[i] - '0');
    stored *= scale;
    if (whole == text.size()) return stored <= UINT32_MAX ? std::optional<uint32_t>(uint32_t(stored)) : std::nullopt;
    const size_t fraction = text[whole] == '.' ? DigitsFrom(text, whole + 1) : 0;
    // The point needs digits and nothing after them, so "11." and "11.3x" are refused.
    if (fraction == 0 || fraction > 9 || whole + 1 + fraction != text.size()) return std::nullopt;
    uint64_t digits = 0, ten = 1;
    for (size_t i = whole + 1; i < text.size(); ++i) {
        digits = digits * 10 + uint64_t(text[i] - '0');
        ten *= 10;
    }
    // The fraction digits/ten is held exactly when digits × scale is a whole number of tens.
    if (digits * scale % ten != 0) return std::nullopt;
    stored += digits * scale / ten;
    return stored <= UINT32_MAX ? std::optional<uint32_t>(uint32_t(stored)) : std::nullopt;
}

std::string ScaledText(uint32_t stored, uint32_t scale) {
    // For 1208 in sixteenths: 75, rest 8, then 80 / 16 gives 5 with rest 0, so "75.5".
    std::string text = std::to_string(stored / scale);
    uint64_t rest = stored % scale;
    if (rest == 0) return text;
    text += '.';
    // Every scale the save uses (100, 16) divides a power of ten: the decimal ends.
    for (int digits = 0; rest != 0 && digits < 12; ++digits) {
        rest *= 10;
        text += char('0' + rest / scale);
        rest %= scale;
    }
    return text;
}

bool IsFiniteFloat(uint32_t bits) { return std::isfinite(std::bit_cast<float>(bits)); }

std::string FloatBitsText(uint32_t bits) {
    const float v = std::bit_cast<float>(bits);
    // NaN and the infinities get their own spellings rather than to_chars' lower-case ones.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

}  // namespace tarvel::cli
