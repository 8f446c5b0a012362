// What every control's window has: its place on its form, its number, its font and its enabled state.

#include "platform/ui/Control.h"
#include "platform/ui/Form.h"
#include "platform/ui/win32/Win32Native.h"

namespace tarvel::ui {

Control::Control() : native_(std::make_unique<ControlNative>()) {}

Control::~Control() {
    HWND hwnd = native_->hwnd;
    if (!hwnd) return;
    // Controls go first when a form is destroyed; what their windows send on the way must not reach the
    // form's handlers, which belong to the part of the form already destroyed.
    if (parent_) parent_->Native()->dying = true;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
}

bool Control::Enabled() const { return IsWindowEnabled(native_->hwnd); }

void Control::SetEnabled(bool enabled) {
    HWND hwnd = native_->hwnd;
    // A disabled window loses the focus to nobody, which leaves the keyboard dead: pass it on first.
    if (!enabled && GetFocus() == hwnd) {
        HWND next = GetNextDlgTabItem(GetParent(hwnd), hwnd, FALSE);
        if (next && next != hwnd) ::SetFocus(next);
    }
    EnableWindow(hwnd, enabled);
}

void Control::SetFocus() {
    HWND hwnd = native_->hwnd;
    FormNative& form = *parent_->Native();
    form.focusOnActivate = hwnd;
    if (GetActiveWindow() == form.hwnd) ::SetFocus(hwnd);
}

namespace win32 {

HWND CreateChild(Control& control, ControlNative& native, Form& parent, const ChildArgs& args) {
    FormNative& form = *parent.Native();
    int id = form.nextControlId++;
    HWND hwnd =
        CreateWindowExW(args.exStyle, args.className, Wide(args.text).c_str(), WS_CHILD | WS_VISIBLE | args.style,
                        Scale(args.left), Scale(args.top), Scale(args.width), Scale(args.height), form.hwnd,
                        HMENU(INT_PTR(id)), Native().instance, nullptr);
    native.hwnd = hwnd;
    native.textColor = args.font.color;
    native.font = args.font;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(&control));
    SendMessageW(hwnd, WM_SETFONT, WPARAM(FontFor(args.font, form.font)), FALSE);
    return hwnd;
}

void AddHint(Form& parent, HWND control, std::string_view win1251) {
    FormNative& form = *parent.Native();
    if (!form.tooltip)
        form.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form.hwnd, nullptr,
                                       Native().instance, nullptr);
    std::wstring text = Wide(win1251);
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = form.hwnd;
    info.uId = UINT_PTR(control);
    info.lpszText = text.data();
    SendMessageW(form.tooltip, TTM_ADDTOOLW, 0, LPARAM(&info));
}

}  // namespace win32
}  // namespace tarvel::ui
