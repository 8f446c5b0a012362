// A label: a STATIC window of one line, '&' shown as it is, drawn on its form's face.

#include <algorithm>

#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "platform/ui/win32/Win32Native.h"

namespace tarvel::ui {
namespace {

HFONT FontOf(HWND hwnd) { return HFONT(SendMessageW(hwnd, WM_GETFONT, 0, 0)); }

// The columns that the text's ink covers on one line in the font: its advances, and what its first and last
// letters draw beyond them (a serif letter at a small size often reaches past its advance), with one column
// more: hinted at a small size, the last letter's ink reaches a column beyond what its widths say ("Класс"
// at 14 pixels in the stand-in for Times New Roman).
int InkWidth(HWND hwnd, HFONT font, const std::wstring& text) {
    if (text.empty()) return 0;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    int width = int(size.cx);
    ABC first{}, last{};
    if (GetCharABCWidthsW(dc, text.front(), text.front(), &first) && first.abcA < 0) width -= first.abcA;
    if (GetCharABCWidthsW(dc, text.back(), text.back(), &last) && last.abcC < 0) width -= last.abcC;
    width += 1;
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return width;
}

// How many pixels the label's font may give way for a text wider than the label's room: down to seven
// eighths of the design's height scaled to this screen, a size at which it still reads as the same font.
// The design's sizes hold their longest texts only in the design's own face, and barely: a stand-in face,
// or a size rounded up on a screen of fewer dots per inch (17 pixels at 120 dpi are 13.6 at 96, drawn as
// 14), draws some of them a few pixels wider.
int GivingWay(const ControlNative& n) {
    if (n.font.face.empty() || !n.font.height) return 0;
    const int eighths = 8 * 120;
    int smallest = (7 * n.font.height * win32::Native().dpi + eighths - 1) / eighths;
    return std::max(0, win32::Scale(n.font.height) - smallest);
}

// The room the label's text has: its width, or how wide a label as wide as its caption may grow; 0 where
// such a label has no bound.
int Room(const ControlNative& n) {
    if (n.autoSize) return n.maxWidth;
    RECT rc;
    GetClientRect(n.hwnd, &rc);
    return int(rc.right);
}

// The largest size of the label's font in which the text fits its room; null where none does.
HFONT FittingFont(const ControlNative& n, HFONT formFont, const std::wstring& text) {
    int room = Room(n);
    if (!room) return win32::FontFor(n.font, formFont);
    for (int smaller = 0; smaller <= GivingWay(n); ++smaller) {
        HFONT font = win32::FontFor(n.font, formFont, smaller);
        if (InkWidth(n.hwnd, font, text) <= room) return font;
    }
    return nullptr;
}

// The label's font for its caption, and the width of a label as wide as its caption: its ink's, up to its
// room. A caption that fits in no size keeps the design's, and shows what fits.
void FitCaption(ControlNative& n, HFONT formFont, bool fitHeight) {
    std::wstring text = win32::Wide(win32::WindowText(n.hwnd));
    HFONT font = FittingFont(n, formFont, text);
    if (!font) font = win32::FontFor(n.font, formFont);
    // Redrawn: the system's label has already drawn its new text, in the font it had.
    if (font != FontOf(n.hwnd)) SendMessageW(n.hwnd, WM_SETFONT, WPARAM(font), TRUE);
    if (!n.autoSize) return;
    int width = InkWidth(n.hwnd, font, text);
    if (n.maxWidth && width > n.maxWidth) width = n.maxWidth;
    RECT rc;
    GetClientRect(n.hwnd, &rc);
    int height = int(rc.bottom);
    if (fitHeight) {
        HDC dc = GetDC(n.hwnd);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW tm;
        GetTextMetricsW(dc, &tm);
        height = int(tm.tmHeight);
        SelectObject(dc, old);
        ReleaseDC(n.hwnd, dc);
    }
    SetWindowPos(n.hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void Label::Create(const LabelArgs& args) {
    parent_ = args.parent;
    // The system's centred text wraps onto further lines; the form draws a centred label's one line.
    DWORD style = SS_NOPREFIX | (args.centered ? SS_OWNERDRAW : SS_LEFTNOWORDWRAP);
    win32::CreateChild(*this, *native_, *args.parent,
                       {.className = L"STATIC",
                        .style = style,
                        .left = args.left,
                        .top = args.top,
                        .width = args.width,
                        .height = args.height,
                        .text = args.caption,
                        .font = args.font});
    native_->transparent = true;
    native_->drawsItself = args.centered;
    native_->autoSize = args.width == 0;
    native_->maxWidth = args.maxWidth ? win32::Scale(args.maxWidth) : 0;
    FitCaption(*native_, parent_->Native()->font, args.height == 0);
}

std::string Label::Caption() const { return win32::WindowText(native_->hwnd); }

void Label::SetCaption(std::string_view caption) {
    if (!win32::SetWindowTextIfDiffers(native_->hwnd, caption)) return;
    FitCaption(*native_, parent_->Native()->font, false);
    if (native_->drawsItself) InvalidateRect(native_->hwnd, nullptr, TRUE);
}

bool Label::Fits(std::string_view text) const {
    if (native_->autoSize && !native_->maxWidth) return true;
    return FittingFont(*native_, parent_->Native()->font, win32::Wide(text)) != nullptr;
}

}  // namespace tarvel::ui
