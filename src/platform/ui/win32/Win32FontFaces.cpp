// The face a font is asked by. The windows name the faces of their design; where one of them is not
// installed (a fresh Wine prefix has none of them), the system would give whatever face it likes, often
// one of other widths, and the texts would no longer fit their controls. The program then asks for an
// installed face with the same widths instead.

#include <initializer_list>

#include "platform/ui/win32/Win32Native.h"

namespace tarvel::ui::win32 {
namespace {

struct Twins {
    const wchar_t* face;
    // Faces drawn to the same widths, in the order they are tried.
    std::initializer_list<const wchar_t*> twins;
};

// Liberation Sans and Arimo keep Arial's widths glyph for glyph, Liberation Serif and Tinos those of Times
// New Roman, Liberation Mono and Cousine those of Courier New. "MS Sans Serif" is a bitmap face, without
// Cyrillic outside a Russian Windows, which Windows itself replaces by Microsoft Sans Serif, its outline
// form with the same widths; where that is missing too, the Arial twins come nearest: the same grotesque
// design, within a pixel or two over a label's text at the windows' 13-pixel height.
const Twins kTwins[] = {
    {L"Arial", {L"Liberation Sans", L"Arimo"}},
    {L"Times New Roman", {L"Liberation Serif", L"Tinos"}},
    {L"MS Sans Serif", {L"Microsoft Sans Serif", L"Liberation Sans", L"Arimo"}},
    {L"Courier New", {L"Liberation Mono", L"Cousine"}},
};

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Whether the face is installed, in any character set: a face that lacks the one asked for is still the
// face of the design, and the system picks its own way between the two as it always has.
bool Installed(const std::wstring& face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face.c_str(), LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, NoteFound, LPARAM(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

}  // namespace

std::wstring InstalledFace(const std::wstring& face) {
    for (const Twins& t : kTwins) {
        if (lstrcmpiW(face.c_str(), t.face) != 0) continue;
        if (Installed(face)) return face;
        for (const wchar_t* twin : t.twins)
            if (Installed(twin)) return twin;
        break;
    }
    return face;
}

}  // namespace tarvel::ui::win32
