#pragma once
// The program's texts are Windows-1251 byte strings; the save-slot index speaks DOS-866; the platform
// and our source files speak UTF-16 and UTF-8. These are the only conversions between them.

#include <string>
#include <string_view>

namespace tarvel {

// DOS-866 to Windows-1251, byte for byte: the 64 basic Cyrillic letters, and every other DOS-866
// character that Windows-1251 also has (Ё, ё, Є, є, Ї, ї, Ў, ў, °, ·, №, ¤, no-break space).
// Everything else, the line-drawing characters among them, passes unchanged. Same length as the input.
std::string DosToWin(std::string_view dos);
// The inverse for the characters DosToWin translates; for tools and tests that build index files.
std::string WinToDos(std::string_view win);

std::u16string Utf16FromWin1251(std::string_view win);
// Characters that Windows-1251 lacks become '?'.
std::string Win1251FromUtf16(std::u16string_view text);

std::string Utf8FromWin1251(std::string_view win);
std::string Win1251FromUtf8(std::string_view utf8);

// The text with its ASCII letters in capitals, the others as they are: the game's file names are
// compared without case, as Windows compares them.
std::string UpperAscii(std::string text);

}  // namespace tarvel
