#pragma once
// The one conversion of an edit's text into a number. Lenient: it never fails.

#include <cstdint>
#include <string_view>

namespace tarvel {

// Leading blanks (the space character only), then an optional "-" or "+" and decimal digits, or "$" and
// hexadecimal digits, to the end of the text. Where a character breaks that rule, the result is the value
// of the digits before it taken as positive, or 0 without any. Eight hexadecimal digits can give a
// negative number.
int32_t ParseInteger(std::string_view text);

// The plain decimal text of a number: a minus sign before a negative one, no leading zeros or blanks.
std::string DecimalText(int64_t value);

}  // namespace tarvel
