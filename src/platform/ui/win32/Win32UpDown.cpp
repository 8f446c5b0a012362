// A pair of arrows without a buddy: an UPDOWN_CLASS window. Each click on an arrow sends WM_HSCROLL or
// WM_VSCROLL SB_THUMBPOSITION, also at the ends of the range, where the position stays.

#include <algorithm>

#include "platform/ui/UpDown.h"
#include "platform/ui/win32/Win32Native.h"

namespace tarvel::ui {

void UpDown::Create(const UpDownArgs& args) {
    parent_ = args.parent;
    min_ = args.min;
    max_ = args.max;
    DWORD style = DWORD(args.horizontal ? UDS_HORZ : 0) | DWORD(args.tabOrder >= 0 ? WS_TABSTOP : 0);
    win32::CreateChild(*this, *native_, *args.parent,
                       {.className = UPDOWN_CLASSW,
                        .style = style,
                        .left = args.left,
                        .top = args.top,
                        .width = args.width,
                        .height = args.height});
    SendMessageW(native_->hwnd, UDM_SETRANGE32, WPARAM(min_), LPARAM(max_));
    SetPosition(args.position);
    hint_ = args.hint;
    if (!hint_.empty()) win32::AddHint(*args.parent, native_->hwnd, hint_);
    native_->onScroll = [this](WORD code) {
        if (code == SB_THUMBPOSITION) App().Dispatch(onClick);
    };
}

int UpDown::Position() const { return int(SendMessageW(native_->hwnd, UDM_GETPOS32, 0, 0)); }

void UpDown::SetPosition(int position) {
    SendMessageW(native_->hwnd, UDM_SETPOS32, 0, LPARAM(std::clamp(position, min_, std::max(min_, max_))));
}

void UpDown::SetMax(int max) {
    max_ = max;
    SendMessageW(native_->hwnd, UDM_SETRANGE32, WPARAM(min_), LPARAM(max_));
}

}  // namespace tarvel::ui
