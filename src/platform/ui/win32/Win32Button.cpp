// A push button: a BUTTON window; '&' in the caption marks the accelerator, which IsDialogMessage handles.

#include "platform/ui/Button.h"
#include "platform/ui/win32/Win32Native.h"

namespace tarvel::ui {

void Button::Create(const ButtonArgs& args) {
    parent_ = args.parent;
    // Tab reaches the button only when its tab order is zero or more; with args.enabled false it
    // is created already disabled.
    DWORD style = BS_PUSHBUTTON | DWORD(args.tabOrder >= 0 ? WS_TABSTOP : 0) | DWORD(args.enabled ? 0 : WS_DISABLED);
    win32::CreateChild(*this, *native_, *args.parent,
                       {.className = L"BUTTON",
                        .style = style,
                        .left = args.left,
                        .top = args.top,
                        .width = args.width,
                        .height = args.height,
                        .text = args.caption,
                        .font = args.font});
    // The form's DM_GETDEFID answer reads this flag, so Enter clicks this button while it has the
    // focus and is enabled.
    native_->pushButton = true;
    // The form hands each WM_COMMAND from this window here with its notification code; only
    // BN_CLICKED raises onClick.
    native_->onCommand = [this](WORD code) {
        if (code == BN_CLICKED) App().Dispatch(onClick);
    };
}

std::string Button::Caption() const { return win32::WindowText(native_->hwnd); }

void Button::SetCaption(std::string_view caption) { win32::SetWindowTextIfDiffers(native_->hwnd, caption); }

}  // namespace tarvel::ui
