#pragma once
// The slot chooser, the program's main window: one button for each of the game's ten save slots,
// captioned with the save's name and enabled where the slot holds a save, and "E&xit".

#include <array>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Form.h"

namespace tarvel {

class TTarvelEdit : public ui::Form {
public:
    TTarvelEdit();
    ~TTarvelEdit() override;

    // The refresh: reads the index afresh and brings the slot buttons up to date. Runs on all nine events.
    void OnOpen();
    // Enables the slot buttons from the slots' flags.
    void Buttons();
    // Binds the save file to path and opens it; on failure marks the current slot unreadable.
    bool OpenSave(const std::string& path);
    void SlotButtonClick(int slot);
    void ExitButtonClick();

    ui::Button& SlotButton(int slot) { return *slotButtons_[slot]; }

    ui::Button Button01, Button02, Button03, Button04, Button05, Button06, Button07, Button08, Button09, Button10;
    ui::Button ExitButton;

private:
    std::array<ui::Button*, 11> slotButtons_{};
    // The index failure last told to the player: the same one is not told again until a refresh reads the
    // whole index, so that refreshes on paint and activation never chain reports.
    std::optional<int> toldIndexFailure_;
};

extern TTarvelEdit* TarvelEdit;

}  // namespace tarvel
