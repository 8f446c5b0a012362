/*
 * Converts text between Windows-1251 bytes, DOS-866 bytes, UTF-16 and UTF-8, one character at a
 * time. Every path to or from Unicode goes through UnicodeOf and Win1251Of. These compute the
 * letter block 0C0h..0FFh and use kHigh1251 for the rest of the upper half. DOS-866 text goes byte
 * for byte through DosToWinByte, and WinToDos rebuilds the inverse of that mapping on each call.
 */
#include "platform/text/CodePage.h"

#include <array>
#include <cstdint>

namespace tarvel {
namespace {

// Windows-1251 80h..FFh in Unicode. 98h is unassigned; like the system, we keep it as U+0098.
constexpr std::array<char16_t, 64> kHigh1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// ASCII bytes equal their code points, and 0C0h..0FFh form one run starting at U+0410, so 0C1h
// gives U+0411; only 80h..0BFh are looked up in the table.
char16_t UnicodeOf(uint8_t b) {
    if (b < 0x80) return b;
    if (b >= 0xC0) return char16_t(0x0410 + (b - 0xC0));  // А..я
    return kHigh1251[b - 0x80];
}

// Inverse of UnicodeOf: ASCII and U+0410..U+044F are computed, and the rest is found by a linear
// search of the table; anything not found becomes '?'.
char Win1251Of(char32_t c) {
    if (c < 0x80) return char(c);
    if (c >= 0x0410 && c <= 0x044F) return char(0xC0 + (c - 0x0410));
    for (size_t i = 0; i < kHigh1251.size(); ++i)
        if (kHigh1251[i] == c) return char(0x80 + i);
    return '?';
}

// DOS-866 bytes F0h..FFh that Windows-1251 also has; 0 where it has no such character.
constexpr std::array<uint8_t, 16> kDosF0 = {
    0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xA1, 0xA2,  // Ё ё Є є Ї ї Ў ў
    0xB0, 0x00, 0xB7, 0x00, 0xB9, 0xA4, 0x00, 0xA0,  // ° ∙ · √ № ¤ ■ nbsp
};

// Bytes 80h..0AFh add 40h, so 80h becomes 0C0h, and 0E0h..0EFh add 10h; from 0F0h on, a 0 in
// kDosF0 keeps the byte as it is.
uint8_t DosToWinByte(uint8_t b) {
    if (b >= 0x80 && b <= 0xAF) return b + 0x40;
    if (b >= 0xE0 && b <= 0xEF) return b + 0x10;
    if (b >= 0xF0 && kDosF0[b - 0xF0] != 0) return kDosF0[b - 0xF0];
    return b;
}

}  // namespace

std::string DosToWin(std::string_view dos) {
    std::string out(dos);
    for (char& c : out) c = char(DosToWinByte(uint8_t(c)));
    return out;
}

std::string WinToDos(std::string_view win) {
    // The table starts as the identity, so bytes that DosToWinByte leaves alone map back to
    // themselves; each byte it changes then stores its source at its target, so back[0C0h] = 80h.
    std::array<uint8_t, 256> back{};
    for (int b = 0; b < 256; ++b) back[b] = uint8_t(b);
    for (int b = 0x80; b < 0x100; ++b) {
        uint8_t w = DosToWinByte(uint8_t(b));
        if (w != b) back[w] = uint8_t(b);
    }
    std::string out(win);
    for (char& c : out) c = char(back[uint8_t(c)]);
    return out;
}

std::u16string Utf16FromWin1251(std::string_view win) {
    std::u16string out;
    out.reserve(win.size());
    for (char c : win) out.push_back(UnicodeOf(uint8_t(c)));
    return out;
}

std::string Win1251FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by another unit consumes both and yields a single '?', and a
        // lone surrogate also becomes '?'.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) ++i;  // a pair: nothing of it is in 1251
        out.push_back(c >= 0xD800 && c <= 0xDFFF ? '?' : Win1251Of(c));
    }
    return out;
}

std::string Utf8FromWin1251(std::string_view win) {
    std::string out;
    out.reserve(win.size() * 2);
    for (char c : win) {
        char16_t u = UnicodeOf(uint8_t(c));
        if (u < 0x80) {
            out.push_back(char(u));
        } else if (u < 0x800) {
            out.push_back(char(0xC0 | (u >> 6)));
            out.push_back(char(0x80 | (u & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (u >> 12)));
            out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(char(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

std::string Win1251FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint8_t b = uint8_t(utf8[i]);
        // The lead byte gives the number of continuation bytes, and an invalid lead gives -1; a
        // decoded code point that Windows-1251 lacks still becomes '?' through Win1251Of.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= utf8.size() || (uint8_t(utf8[i + k]) & 0xC0) != 0x80) {
                ok = false;
            } else {
                c = (c << 6) | (uint8_t(utf8[i + k]) & 0x3F);
            }
        }
        if (!ok) {  // a broken sequence: one '?' for its first byte
            out.push_back('?');
            ++i;
            continue;
        }
        out.push_back(Win1251Of(c));
        i += size_t(extra) + 1;
    }
    return out;
}

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

}  // namespace tarvel
