/*
 * Turns an edit's text into a 32-bit number by gathering its digits in an unsigned value, stopping
 * at the first bad character or at a digit that would overflow, and gives plain decimal text back.
 */
#include "app/ParseInteger.h"

#include <string>

namespace tarvel {

int32_t ParseInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    bool hex = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    } else if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    }
    uint32_t value = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        char c = text[i];
        int d = -1;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (hex && c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else if (hex && c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        }
        // A character that breaks the rule, or a digit that would overflow: the digits so far, positive.
        bool overflow = hex ? value > 0x0FFFFFFFu : value > 214748364u;
        // Stopping early drops the sign: "-12x" returns 12.
        if (d < 0 || overflow) return int32_t(value);
        value = hex ? value * 16 + uint32_t(d) : value * 10 + uint32_t(d);
    }
    // Only empty text, blanks alone, or a sign or "$" at the very end reach here with no digit,
    // giving 0.
    if (digits == 0) return 0;
    // Negating in unsigned arithmetic lets "-2147483648" give the lowest int32 value without a
    // signed overflow.
    return negative ? int32_t(0u - value) : int32_t(value);
}

std::string DecimalText(int64_t value) { return std::to_string(value); }

}  // namespace tarvel
