// A label: a STATIC window of one line, '&' shown as it is, drawn on its form's face.

#include "platform/ui/Label.h"
#include "platform/ui/win32/Win32Native.h"

namespace tarvel::ui {
namespace {

// A label designed without a width is as wide as its caption in its font.
void FitToCaption(HWND hwnd, bool fitHeight) {
    std::wstring text = win32::Wide(win32::WindowText(hwnd));
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    if (text.empty()) {
        TEXTMETRICW tm;
        GetTextMetricsW(dc, &tm);
        size.cy = tm.tmHeight;
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    RECT rc;
    GetClientRect(hwnd, &rc);
    SetWindowPos(hwnd, nullptr, 0, 0, size.cx, fitHeight ? size.cy : rc.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
    if (native_->autoSize) FitToCaption(native_->hwnd, args.height == 0);
}

std::string Label::Caption() const { return win32::WindowText(native_->hwnd); }

void Label::SetCaption(std::string_view caption) {
    if (!win32::SetWindowTextIfDiffers(native_->hwnd, caption)) return;
    if (native_->autoSize) FitToCaption(native_->hwnd, false);
    if (native_->drawsItself) InvalidateRect(native_->hwnd, nullptr, TRUE);
}

bool Label::Fits(std::string_view text) const {
    if (native_->autoSize) return true;
    HWND hwnd = native_->hwnd;
    std::wstring wide = win32::Wide(text);
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    RECT rc;
    GetClientRect(hwnd, &rc);
    return size.cx <= rc.right;
}

}  // namespace tarvel::ui
