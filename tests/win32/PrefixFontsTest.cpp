// The faces that Wine itself draws with, as the prefix has them: the title bar's minimise, maximise and
// close boxes are glyphs of the Marlett face ("0", "1", "r"), which Wine takes from its own fonts (Debian's
// fonts-wine). Without the face they show as those letters.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

int CALLBACK CountFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    ++*reinterpret_cast<int*>(found);
    return 1;
}

struct SystemFace {
    const wchar_t* face;
    BYTE charset;
};

// The faces of Wine's own drawing of windows: the caption boxes, the scroll bars' and the combo boxes' arrows.
constexpr SystemFace kSystemFaces[] = {
    {L"Marlett", SYMBOL_CHARSET},
};

TEST(PrefixFonts, WinesOwnFacesForTheTitleBarBoxesAreInstalled) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    for (const SystemFace& c : kSystemFaces) {
        SCOPED_TRACE(std::string(c.face, c.face + wcslen(c.face)));
        LOGFONTW wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        wcscpy(wanted.lfFaceName, c.face);
        int found = 0;
        EnumFontFamiliesExW(dc, &wanted, CountFace, reinterpret_cast<LPARAM>(&found), 0);
        EXPECT_GT(found, 0) << "the prefix has no such face";

        // Asked for by name, as Wine's caption boxes ask for it, the face itself comes, not a stand-in.
        HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, c.charset, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, c.face);
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        wchar_t got[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, got);
        WORD glyph = 0;
        GetGlyphIndicesW(dc, L"r", 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
        SelectObject(dc, old);
        DeleteObject(font);
        EXPECT_STREQ(got, c.face);
        EXPECT_NE(glyph, 0xFFFF) << "the close box's glyph is missing";
    }
    ReleaseDC(nullptr, dc);
}

}  // namespace
