// A single-line EDIT window. It sends EN_CHANGE for every text set by code, even the same one, and under
// Wine also for a key typed past the maximum length, which changes nothing: so the text is compared before
// it is set, and EN_CHANGE raises onChange only when the text is not the one of the last change.

#include "platform/ui/Edit.h"
#include "platform/ui/win32/Win32Native.h"

namespace tarvel::ui {

void Edit::Create(const EditArgs& args) {
    parent_ = args.parent;
    DWORD style = ES_LEFT | ES_AUTOHSCROLL | DWORD(args.readOnly ? ES_READONLY : 0) |
                  DWORD(args.tabOrder >= 0 ? WS_TABSTOP : 0) | DWORD(args.enabled ? 0 : WS_DISABLED);
    win32::CreateChild(*this, *native_, *args.parent,
                       {.className = L"EDIT",
                        .style = style,
                        .exStyle = args.border ? DWORD(WS_EX_CLIENTEDGE) : 0,
                        .left = args.left,
                        .top = args.top,
                        .width = args.width,
                        .height = args.height,
                        .font = args.font});
    native_->face = args.face;
    native_->arrowCursor = args.cursor == Cursor::Arrow;
    if (args.maxLength > 0) SendMessageW(native_->hwnd, EM_SETLIMITTEXT, WPARAM(args.maxLength), 0);
    native_->onCommand = [this](WORD code) {
        if (code != EN_CHANGE) return;
        std::string text = Text();
        if (text == native_->lastText) return;
        native_->lastText = std::move(text);
        App().Dispatch(onChange);
    };
}

std::string Edit::Text() const { return win32::WindowText(native_->hwnd); }

void Edit::SetText(std::string_view text) { win32::SetWindowTextIfDiffers(native_->hwnd, text); }

bool Edit::ReadOnly() const { return (GetWindowLongPtrW(native_->hwnd, GWL_STYLE) & ES_READONLY) != 0; }

// EM_SETREADONLY blocks typing only: text set by code still changes and notifies.
void Edit::SetReadOnly(bool readOnly) { SendMessageW(native_->hwnd, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0); }

}  // namespace tarvel::ui
