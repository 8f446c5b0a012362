/*
 * Checks UTF-8 text, escapes it for a terminal, and compares names. `Decode` reads one sequence
 * from its lead byte alone. `Utf8SequenceLength` adds the checks for overlong forms, surrogates
 * and the code-point limit, and `IsUtf8`, `TerminalText` and `TerminalLines` walk text with it.
 * `LowerWin1251` lowers text in that code page. `NearestName` picks the closest known name by edit
 * distance.
 */
#include "cli/Texts.h"

#include <algorithm>

namespace tarvel::cli {
namespace {

bool Continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The length and code point of the sequence at the start, taken by its lead byte alone; 0 for a byte that
// cannot lead one, or a sequence cut short.
struct Sequence {
    size_t length = 0;
    uint32_t code = 0;
};
Sequence Decode(std::string_view text) {
    if (text.empty()) return {};
    const auto lead = uint8_t(text[0]);
    // Leads 0xC0 and 0xC1 still get length 2 here; `Overlong` rejects them later. Leads from 0xF8
    // up, and continuation bytes, get 0.
    size_t length = lead < 0x80             ? 1
                    : (lead & 0xE0) == 0xC0 ? 2
                    : (lead & 0xF0) == 0xE0 ? 3
                    : (lead & 0xF8) == 0xF0 ? 4
                                            : 0;
    if (length == 0 || text.size() < length) return {};
    // The lead contributes 5, 4 or 3 payload bits, and each continuation adds 6. D0 81 gives (0x10
    // << 6) | 0x01 = 0x401.
    uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
    for (size_t i = 1; i < length; ++i) {
        const auto b = uint8_t(text[i]);
        if (!Continuation(b)) return {};
        code = code << 6 | (b & 0x3Fu);
    }
    return {length, code};
}

bool Overlong(const Sequence& s) {
    // For example, C0 80 decodes to 0 at length 2, a value that needs only one byte.
    return (s.length == 2 && s.code < 0x80) || (s.length == 3 && s.code < 0x800) || (s.length == 4 && s.code < 0x10000);
}
bool Surrogate(const Sequence& s) { return s.code >= 0xD800 && s.code <= 0xDFFF; }

void AppendEscaped(std::string& text, uint8_t b) {
    // Lowercase hex, two digits: byte 0x1B becomes `\x1b`.
    static constexpr char kHex[] = "0123456789abcdef";
    text += "\\x";
    text += kHex[b >> 4];
    text += kHex[b & 15];
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text) {
    const Sequence s = Decode(text);
    // Returns 0 for empty text, a broken or overlong sequence, a surrogate, or anything above
    // 0x10FFFF.
    if (s.length == 0 || Overlong(s) || Surrogate(s) || s.code > 0x10FFFF) return 0;
    return s.length;
}

bool IsUtf8(std::string_view text) {
    // Empty text is valid. The walk stops at the first sequence of length 0.
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceLength(text.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool HoldsOverlongUtf8(std::string_view text) {
    // A decode is tried at every byte offset. Only multi-byte forms that are overlong or encode a
    // surrogate count; broken sequences and values above 0x10FFFF do not.
    for (size_t i = 0; i < text.size(); ++i) {
        const Sequence s = Decode(text.substr(i));
        if (s.length > 1 && (Overlong(s) || Surrogate(s))) return true;
    }
    return false;
}

std::string TerminalText(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = Utf8SequenceLength(utf8.substr(i));
        const auto b = uint8_t(utf8[i]);
        // An invalid byte is escaped alone and the walk resumes at the next byte, so a bad lead
        // never hides the bytes after it. C0 controls and DEL are escaped the same way.
        if (n == 0 || (n == 1 && (b < 0x20 || b == 0x7F))) {
            AppendEscaped(text, b);
            ++i;
        } else if (n == 2 && b == 0xC2 && uint8_t(utf8[i + 1]) < 0xA0) {
            // U+0080..U+009F: the C1 controls, which some terminals obey as escape sequences.
            AppendEscaped(text, b);
            // Both bytes of C2 80..C2 9F are escaped, so none of the pair reaches the terminal.
            AppendEscaped(text, uint8_t(utf8[i + 1]));
            i += 2;
        } else {
            text.append(utf8.substr(i, n));
            i += n;
        }
    }
    return text;
}

std::string TerminalLines(std::string_view utf8) {
    std::string text;
    // Using `<=` lets a text ending in a newline still end its last, empty line. The newlines are
    // added here because `TerminalText` would escape 0x0A.
    for (size_t start = 0; start <= utf8.size();) {
        size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos) {
            text += TerminalText(utf8.substr(start));
            break;
        }
        text += TerminalText(utf8.substr(start, end - start));
        text += '\n';
        start = end + 1;
    }
    return text;
}

std::string LowerWin1251(std::string_view win) {
    std::string lower(win);
    for (char& ch : lower) {
        const auto c = uint8_t(ch);
        // In Windows-1251, capitals 0xC0–0xDF sit exactly 32 below their small letters, as ASCII
        // capitals do. Ё lies outside that run, so it is mapped on its own.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF))  // A..Z, А..Я
            ch = char(c + 32);
        else if (c == 0xA8)  // Ё
            ch = char(0xB8);
    }
    return lower;
}

std::string NearestName(std::string_view typed, const std::vector<std::string>& names) {
    // Lowering here is ASCII-only; other bytes are compared as they are.
    auto lower = [](std::string_view s) {
        std::string l(s);
        for (char& c : l)
            if (c >= 'A' && c <= 'Z') c = char(c + 32);
        return l;
    };
    const std::string a = lower(typed);
    std::string best;
    size_t bestDistance = SIZE_MAX;
    for (const std::string& name : names) {
        const std::string b = lower(name);
        // Edits between a and b, one row at a time.
        std::vector<size_t> row(b.size() + 1);
        for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
        for (size_t i = 1; i <= a.size(); ++i) {
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= b.size(); ++j) {
                const size_t above = row[j];
                // The three terms are deletion, insertion, and substitution (free when the letters
                // match).
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
                diagonal = above;
            }
        }
        // The comparison is strict, so among names at equal distance the earliest in the list
        // wins.
        if (row[b.size()] < bestDistance) {
            bestDistance = row[b.size()];
            best = name;
        }
    }
    // A name is offered only within max(1, length / 3) edits: "Money" allows 1, so "Mony" matches.
    // An empty list returns nothing.
    if (best.empty() || bestDistance > std::max<size_t>(1, best.size() / 3)) return {};
    return best;
}

}  // namespace tarvel::cli
