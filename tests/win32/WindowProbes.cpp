/*
 * Reads back what real windows show: their places, fonts, colours, cursors, tooltips, icon and
 * screen pixels. The painting probes draw into a memory bitmap selected into a screen-compatible
 * DC, then sample its pixels. Each probe puts the DC's old object back before deleting the bitmap.
 * InkedColumnsPainted and InkedColumnsOfText are used as a pair: the first counts the columns the
 * control's own painting inks, the second counts them for the same text drawn uncut, and equal
 * counts mean no column of the text is clipped.
 */
#include "WindowProbes.h"

#include <commctrl.h>

#include <cstdio>
#include <map>
#include <vector>

namespace tarvel::ui::testing {
namespace {

// Runs a paint into a small bitmap of our own and gives the colour at one of its points.
template <class Paint>
COLORREF PaintedColor(Paint paint) {
    // An 8 by 8 bitmap is enough, because callers only fill or erase it and the colour is read at
    // (1,1), inside that area.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    HGDIOBJ old = SelectObject(dc, bitmap);
    paint(dc);
    COLORREF color = GetPixel(dc, 1, 1);
    // The bitmap is selected out again before DeleteObject, since GDI does not delete a bitmap
    // still selected into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return color;
}

// An edit that is disabled or read-only sends WM_CTLCOLORSTATIC, not WM_CTLCOLOREDIT, so the probe
// asks the form with the message the child itself would send.
UINT CtlColorMessage(HWND child) {
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    bool typable =
        lstrcmpiW(cls, L"Edit") == 0 && IsWindowEnabled(child) && !(GetWindowLongW(child, GWL_STYLE) & ES_READONLY);
    return typable ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
}

// Returning 0 ends the enumeration at the first face found; one match is enough.
int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

}  // namespace

// One line's extent with no wrapping and no prefix handling, so a caller removes '&' marks itself.
int TextWidthIn(HWND control, const std::wstring& text) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return int(size.cx);
}

int TextWidthInFont(HWND control, HFONT font, const std::wstring& text) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return int(size.cx);
}

namespace {

// A bitmap to paint into and read back.
class Canvas {
public:
    // Owns the memory DC and its bitmap; the screen DC is needed only to make them compatible and
    // is released at once.
    Canvas(int width, int height) : width_(width), height_(height) {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, width, height);
        old_ = SelectObject(dc_, bitmap_);
        ReleaseDC(nullptr, screen);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // Copying is deleted so that only one destructor frees the DC and bitmap.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC Dc() const { return dc_; }
    // The colour most pixels have.
    COLORREF Background() const {
        std::map<COLORREF, int> counts;
        for (int x = 0; x < width_; ++x)
            for (int y = 0; y < height_; ++y) ++counts[GetPixel(dc_, x, y)];
        // With the strict > below, a tie goes to the colour first in map order, which is the
        // lowest COLORREF value.
        auto most = counts.begin();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it->second > most->second) most = it;
        return most->first;
    }
    // Counts columns, not pixels: break stops at a column's first off-colour pixel. Ink in columns
    // 20–23 and 25–27 gives 7.
    int InkedColumns(COLORREF background) const {
        int inked = 0;
        for (int x = 0; x < width_; ++x)
            for (int y = 0; y < height_; ++y)
                if (GetPixel(dc_, x, y) != background) {
                    ++inked;
                    break;
                }
        return inked;
    }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

COLORREF PaintedBackground(HWND control) {
    RECT rc;
    GetClientRect(control, &rc);
    Canvas canvas(rc.right, rc.bottom);
    // PRF_ERASEBKGND makes the control erase before it paints, so the canvas holds its full
    // background.
    SendMessageW(control, WM_PRINTCLIENT, WPARAM(canvas.Dc()), PRF_CLIENT | PRF_ERASEBKGND);
    return canvas.Background();
}

}  // namespace

int InkedColumnsPainted(HWND control) {
    RECT rc;
    GetClientRect(control, &rc);
    Canvas canvas(rc.right, rc.bottom);
    SendMessageW(control, WM_PRINTCLIENT, WPARAM(canvas.Dc()), PRF_CLIENT | PRF_ERASEBKGND);
    return canvas.InkedColumns(canvas.Background());
}

int InkedColumnsOfText(HWND control, const std::wstring& text) {
    HFONT font = HFONT(SendMessageW(control, WM_GETFONT, 0, 0));
    // A margin of 20 on every side leaves room for glyph overhangs beyond the measured extent. A
    // text 100 wide in a control 20 high gets a 140 by 60 canvas.
    const int margin = 20;
    RECT rc;
    GetClientRect(control, &rc);
    Canvas canvas(TextWidthInFont(control, font, text) + 2 * margin, rc.bottom + 2 * margin);
    // The canvas is filled with the control's own painted background, so only the letters count as
    // ink.
    COLORREF background = PaintedBackground(control);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, TextWidthInFont(control, font, text) + 2 * margin, rc.bottom + 2 * margin};
    FillRect(canvas.Dc(), &all, brush);
    DeleteObject(brush);
    HGDIOBJ old = SelectObject(canvas.Dc(), font);
    SetBkMode(canvas.Dc(), TRANSPARENT);
    // Any text colour that differs from the background gives the same column count, so
    // COLOR_WINDOWTEXT serves even for a control that draws in red.
    SetTextColor(canvas.Dc(), GetSysColor(COLOR_WINDOWTEXT));
    TextOutW(canvas.Dc(), margin, margin, text.c_str(), int(text.size()));
    SelectObject(canvas.Dc(), old);
    return canvas.InkedColumns(background);
}

bool FaceInstalled(const std::wstring& face) {
    LOGFONTW wanted{};
    // DEFAULT_CHARSET enumerates the face in every character set; the name is cut to LF_FACESIZE -
    // 1 characters.
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face.c_str(), LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, NoteFound, LPARAM(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

std::wstring FaceDrawnBy(HFONT font) {
    HDC screen = GetDC(nullptr);
    // Selecting the font into a DC makes the font mapper choose a real face, and GetTextFaceW
    // reports that face.
    HGDIOBJ old = SelectObject(screen, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(screen, LF_FACESIZE, face);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return face;
}

RECT RectOnParent(HWND child) {
    RECT rc;
    GetWindowRect(child, &rc);
    // The two points are the top-left and bottom-right corners, mapped from screen coordinates to
    // the parent's client area.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

LOGFONTW LogFontOf(HFONT font) {
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    return lf;
}

COLORREF FormBackground(HWND form) {
    return PaintedColor([&](HDC dc) { SendMessageW(form, WM_ERASEBKGND, WPARAM(dc), 0); });
}

COLORREF ControlBackground(HWND form, HWND child) {
    return PaintedColor([&](HDC dc) {
        auto brush = HBRUSH(SendMessageW(form, CtlColorMessage(child), WPARAM(dc), LPARAM(child)));
        RECT rc{0, 0, 8, 8};
        FillRect(dc, &rc, brush);
    });
}

COLORREF TextColorOf(HWND form, HWND child) {
    COLORREF color = CLR_INVALID;
    PaintedColor([&](HDC dc) {
        // A sentinel colour is set first, so a form that sets no text colour returns RGB(1,2,3)
        // rather than a colour it could mean; the pixel PaintedColor returns is not used.
        SetTextColor(dc, RGB(1, 2, 3));
        SendMessageW(form, CtlColorMessage(child), WPARAM(dc), LPARAM(child));
        color = GetTextColor(dc);
    });
    return color;
}

HCURSOR CursorOver(HWND hwnd) {
    // Clearing the cursor first means a window that sets none leaves null, not the previous
    // cursor.
    SetCursor(nullptr);
    SendMessageW(hwnd, WM_SETCURSOR, WPARAM(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
}

std::wstring HintOf(HWND form, HWND control) {
    struct Search {
        HWND form, control;
        std::wstring text;
    } search{form, control, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM param) CALLBACK -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            wchar_t cls[32] = {};
            GetClassNameW(hwnd, cls, 32);
            // Only the thread's tooltip windows are asked. A tool is looked up by its form and by
            // the control's handle as its id, and the first non-empty text stops the walk; text is
            // cut to 255 characters.
            if (lstrcmpiW(cls, TOOLTIPS_CLASSW) != 0) return TRUE;
            wchar_t text[256] = {};
            TTTOOLINFOW info{};
            info.cbSize = sizeof info;
            info.hwnd = s.form;
            info.uId = UINT_PTR(s.control);
            info.lpszText = text;
            SendMessageW(hwnd, TTM_GETTEXTW, WPARAM(256), LPARAM(&info));
            if (!text[0]) return TRUE;
            s.text = text;
            return FALSE;
        },
        LPARAM(&search));
    return search.text;
}

HICON ProgramIcon() { return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1)); }

// The build's Unix path as Wine shows it: the Unix root is drive Z:.
std::string WinePath(std::string unix) {
    // "/home/a/b" becomes "Z:\home\a\b".
    for (char& c : unix)
        if (c == '/') c = '\\';
    return "Z:" + unix;
}

// The whole window, frame and title bar included, as it is on the screen, written as a 24-bit BMP.
SIZE WriteScreenshot(HWND hwnd, const std::string& path) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The copy is taken from the screen, so any window lying over this one shows in the picture.
    BitBlt(dc, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
    SelectObject(dc, old);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    // A positive height makes a bottom-up DIB, the row order BMP files store.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // Rows are padded to 4 bytes: a width of 101 gives 303 bytes, stored as 304.
    int stride = (width * 3 + 3) & ~3;
    std::vector<char> bits(size_t(stride) * size_t(height));
    // GetDIBits runs after the bitmap is selected out of the DC, as GDI requires.
    GetDIBits(dc, bitmap, 0, UINT(height), bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    // The pixels start after the 14-byte file header and the 40-byte info header, at offset 54.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = DWORD(file.bfOffBits + bits.size());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return {0, 0};
    bool written = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
                   std::fwrite(bits.data(), bits.size(), 1, out) == 1;
    std::fclose(out);
    return written ? SIZE{width, height} : SIZE{0, 0};
}

}  // namespace tarvel::ui::testing
