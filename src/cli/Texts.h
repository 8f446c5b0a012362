#pragma once
// Texts from outside (save names, kind names, paths, arguments) made safe for where they go, and the
// nearest of a few names for a mistyped one.

#include <string>
#include <string_view>
#include <vector>

namespace tarvel::cli {

// The length of the well-formed UTF-8 sequence at the start of text: 1 to 4, or 0 when it is not one
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate or a code point above U+10FFFF).
size_t Utf8SequenceLength(std::string_view text);
// Whether text is UTF-8 throughout.
bool IsUtf8(std::string_view text);
// Whether text holds an overlong form (such as C0 AF for '/') or an encoded surrogate: a sequence that
// would hide the character it stands for.
bool HoldsOverlongUtf8(std::string_view text);

// The text as a terminal should get it: control characters (C0, DEL and C1) and bytes that are not UTF-8
// shown as \xNN, so no escape sequence reaches the terminal and a name stays on its line. Everything else
// is kept.
std::string TerminalText(std::string_view utf8);
// The same for a message of several lines: the line breaks are kept.
std::string TerminalLines(std::string_view utf8);

// The Windows-1251 text with its Latin and Cyrillic letters in lower case, for comparing names without
// case.
std::string LowerWin1251(std::string_view win);

// Of the names, the one nearest to typed by edits (letters compared without case), when it is near enough
// to be a slip: at most a third of its length apart. Empty when none is.
std::string NearestName(std::string_view typed, const std::vector<std::string>& names);

}  // namespace tarvel::cli
