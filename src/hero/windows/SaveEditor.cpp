#include "hero/windows/SaveEditor.h"

#include "app/EditorState.h"
#include "shell/windows/TarvelEditor.h"

namespace tarvel {

TSaveEdit* SaveEdit = nullptr;

namespace {
constexpr size_t kCaptionLength = 60;
}

TSaveEdit::TSaveEdit()
    : Form({.caption = "Save Edit",
            .clientWidth = 473,
            .clientHeight = 274,
            .border = ui::Border::Single,
            .minimizeBox = true,
            .face = ui::Face::Light3D,
            .font = {.face = "Arial", .charset = ui::Charset::Russian},
            .visible = true}) {
    SaveEdit = this;
    onActivate = [this] { OnStart(); };
    onPaint = [this] { OnShow(); };
    onHide = [this] { OnExit(); };
}

TSaveEdit::~TSaveEdit() { SaveEdit = nullptr; }

bool TSaveEdit::SaveIsOpen() {
    const EditorState& s = Shared();
    return s.currentSlot != 0 && !s.slotNames[s.currentSlot].Empty();
}

void TSaveEdit::OnStart() {
    EditorState& s = Shared();
    if (s.heroEditorActive) return;
    s.heroEditorActive = true;
    TarvelEdit->SetEnabled(false);
    if (!SaveIsOpen()) return;  // the next paint closes the window
}

void TSaveEdit::OnShow() {
    if (!SaveIsOpen()) {
        Close();
        return;
    }
    const EditorState& s = Shared();
    SetCaption(("Editing - " + s.slotNames[s.currentSlot].Str()).substr(0, kCaptionLength));
}

void TSaveEdit::OnExit() {
    TarvelEdit->SetEnabled(true);
    Shared().heroEditorActive = false;
}

}  // namespace tarvel
