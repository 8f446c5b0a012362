/*
 * The program's main window, where the player picks one of the save slots. It builds the slot
 * buttons and an exit button, and rereads the save index to refresh the buttons on each window
 * event. A slot click opens that slot's save and shows the hero editor. The shared EditorState
 * carries the state: the refresh writes slotNames and the slotEnabled flags, a click sets
 * currentSlot, and OpenSave binds the save file. Buttons() copies the flags onto the buttons, so
 * it runs after anything that changes them.
 */
#include "shell/windows/TarvelEditor.h"

#include "app/EditorState.h"
#include "app/windows/Fonts.h"
#include "hero/windows/SaveEditor.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "shell/format/SlotIndex.h"

namespace tarvel {

// The constructor sets this and the destructor sets it back to null.
TTarvelEdit* TarvelEdit = nullptr;

namespace {

const ui::Font kExitFont{.face = "Arial", .height = 17, .charset = ui::Charset::Russian};

// Slot captions are held as Windows-1251 bytes, converted here from UTF-8 text.
std::string EmptySlotCaption() { return Win1251FromUtf8("- пусто -"); }
std::string UnreadableCaption() { return Win1251FromUtf8("- ошибка чтения -"); }

}  // namespace

TTarvelEdit::TTarvelEdit()
    : Form({.caption = "Tarvel Editor",
            .clientWidth = 335,
            .clientHeight = 387,
            .border = ui::Border::Single,
            .minimizeBox = true,
            .face = ui::Face::Light3D,
            .visible = true}) {
    TarvelEdit = this;
    // Index 0 is null so that slot k maps straight to slotButtons_[k]; SlotButton takes slots 1 to
    // kSlotCount only.
    slotButtons_ = {nullptr,   &Button01, &Button02, &Button03, &Button04, &Button05,
                    &Button06, &Button07, &Button08, &Button09, &Button10};
    for (int k = 1; k <= kSlotCount; ++k) {
        // Buttons stack 32 pixels apart from 16: slot 1 at 16 and slot 10 at 16 + 32 * 9 = 304,
        // ending at 328, above the exit button at 344. All start disabled and captioned empty
        // until a refresh finds their names.
        SlotButton(k).Create({.parent = this,
                              .left = 18,
                              .top = 16 + 32 * (k - 1),
                              .width = 300,
                              .height = 24,
                              .caption = EmptySlotCaption(),
                              .font = kTimes17,
                              .tabOrder = k - 1,
                              .enabled = false});
        // k is captured by value, so each button's handler keeps its own slot number.
        SlotButton(k).onClick = [this, k] { SlotButtonClick(k); };
    }
    ExitButton.Create({.parent = this,
                       .left = 18,
                       .top = 344,
                       .width = 300,
                       .height = 25,
                       .caption = "E&xit",
                       .font = kExitFont,
                       .tabOrder = 10});
    ExitButton.onClick = [this] { ExitButtonClick(); };
    ExitButton.SetFocus();

    auto refresh = [this] { OnOpen(); };
    // The one refresh serves nine events, so paint, resize and activation all reread the index;
    // toldIndexFailure_ keeps a failing read from being reported on each of them.
    onCreate = onDestroy = onShow = onHide = onActivate = onDeactivate = onPaint = onResize = onClick = refresh;
}

TTarvelEdit::~TTarvelEdit() { TarvelEdit = nullptr; }

void TTarvelEdit::OnOpen() {
    EditorState& s = Shared();
    for (int k = 1; k <= kSlotCount; ++k) s.slotEnabled[k] = true;
    try {
        // Only a true result forgets the last reported failure, so the next failure of any code is
        // reported again.
        if (ReadSlotIndex(*s.files, GamePath(kSlotIndexName), s.slotNames)) toldIndexFailure_.reset();
        s.slotNamesPartial = false;
    } catch (const IoError& e) {
        s.slotNamesPartial = true;
        // Every flag was set true above and Buttons() is not reached, so on a failed read the
        // buttons keep their last state; a new error code is rethrown to the caller, the code
        // already told returns quietly.
        if (toldIndexFailure_ == e.Code()) return;  // told already; this refresh ends here all the same
        toldIndexFailure_ = e.Code();
        throw;
    }
    // The index read whole: the hero editor's caption follows the open save's name again.
    if (SaveEdit != nullptr) SaveEdit->ShowSaveName();
    for (int k = 1; k <= kSlotCount; ++k) {
        const std::string& name = s.slotNames[k].Str();
        // An empty name, or one whose first byte is NUL, marks a free slot: its flag is cleared
        // and its button keeps its previous caption.
        if (name.empty() || name[0] == '\0') {
            s.slotEnabled[k] = false;
        } else {
            SlotButton(k).SetCaption(name);  // shown up to its first NUL byte
        }
    }
    Buttons();
}

void TTarvelEdit::Buttons() {
    for (int k = 1; k <= kSlotCount; ++k) SlotButton(k).SetEnabled(Shared().slotEnabled[k]);
}

bool TTarvelEdit::OpenSave(const std::string& path) {
    EditorState& s = Shared();
    s.saveFile->Assign(path);
    s.saveFile->Reset(1);
    // A result of 0 means the open succeeded; saveOpenings counts the successful opens.
    if (s.saveFile->LastOpenResult() == 0) {
        ++s.saveOpenings;
        return true;
    }
    int k = s.currentSlot;
    // A current slot outside 1 to kSlotCount, such as 0, leaves every slot's state as it is.
    if (k >= 1 && k <= kSlotCount) {
        s.slotNames[k].Assign(std::string(1, '\0'));
        s.slotEnabled[k] = false;
        SlotButton(k).SetCaption(UnreadableCaption());
    }
    return false;
}

void TTarvelEdit::SlotButtonClick(int slot) {
    EditorState& s = Shared();
    // Set before OpenSave, which reads currentSlot to know which slot to mark unreadable.
    s.currentSlot = uint8_t(slot);
    s.heroEditorActive = false;
    if (OpenSave(GamePath(SaveFileName(slot).c_str()))) {
        SaveEdit->Show();
    } else {
        // OpenSave cleared the slot's flag, so this disables the button that just failed.
        Buttons();
    }
}

void TTarvelEdit::ExitButtonClick() { ui::App().Halt(0); }

}  // namespace tarvel
