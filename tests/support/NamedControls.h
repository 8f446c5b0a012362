/*
 * Maps the editor's five windows, and each window's controls, from their design names to the live
 * objects behind the global window pointers, so a test can look up a control by the name the
 * design gives it. FormNamed and ControlsOf are the two lookups; both need the windows already
 * made, since they follow those pointers.
 */
#pragma once
// The editor's five windows and their controls by the names of their design, for the tests that hold the
// windows to it on either toolkit backend.

#include <map>
#include <string>

#include "hero/windows/SaveEditor.h"
#include "items/windows/ItemsEdit.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/TarvelEditor.h"
#include "shell/windows/YNShow.h"

namespace tarvel::designs {

// Only the five names below match, and case counts; any other name gives nullptr.
inline ui::Form* FormNamed(const std::string& name) {
    if (name == "TarvelEdit") return TarvelEdit;
    if (name == "SaveEdit") return SaveEdit;
    if (name == "Items") return Items;
    if (name == "OKWin") return OKWin;
    if (name == "YNWin") return YNWin;
    return nullptr;
}

// The controls of a window of the running editor, by name.
inline std::map<std::string, ui::Control*> ControlsOf(const std::string& form) {
    // An unknown form name falls through every branch and returns this map empty.
    std::map<std::string, ui::Control*> c;
    if (form == "TarvelEdit") {
        // Slots 1 to 9 get a zero-padded name and slot 10 its own, so k = 3 gives "Button03" and k
        // = 10 gives "Button10".
        for (int k = 1; k <= 10; ++k)
            c[k < 10 ? "Button0" + std::to_string(k) : "Button10"] = &TarvelEdit->SlotButton(k);
        c["ExitButton"] = &TarvelEdit->ExitButton;
    } else if (form == "SaveEdit") {
        TSaveEdit& w = *SaveEdit;
        c = {{"Save", &w.Save},
             {"Cancel", &w.Cancel},
             {"Button1", &w.Button1},
             {"MoneyX", &w.MoneyX},
             {"Level", &w.Level},
             {"XP", &w.XP},
             {"FreeXP", &w.FreeXP},
             {"Charisma", &w.Charisma},
             {"Strength", &w.Strength},
             {"Dexterity", &w.Dexterity},
             {"Endurance", &w.Endurance},
             {"Accuracy", &w.Accuracy},
             {"Fencing", &w.Fencing},
             {"Poisoning", &w.Poisoning},
             {"Identification", &w.Identification},
             {"Bargain", &w.Bargain},
             {"Sorcery", &w.Sorcery},
             {"Smithy", &w.Smithy},
             {"Construction", &w.Construction},
             {"BaseSH", &w.BaseSH},
             {"Damage", &w.Damage},
             {"ClassName", &w.ClassName},
             {"CharPos", &w.CharPos},
             {"Charisma2", &w.Charisma2},
             {"Strength2", &w.Strength2},
             {"Dexterity2", &w.Dexterity2},
             {"Endurance2", &w.Endurance2},
             {"ClassID", &w.ClassID}};
        // The twenty labels go in by loop after the list assignment above, which replaces the
        // whole map; they run from Label1 to Label20.
        ui::Label* labels[] = {&w.Label1,  &w.Label2,  &w.Label3,  &w.Label4,  &w.Label5,  &w.Label6,  &w.Label7,
                               &w.Label8,  &w.Label9,  &w.Label10, &w.Label11, &w.Label12, &w.Label13, &w.Label14,
                               &w.Label15, &w.Label16, &w.Label17, &w.Label18, &w.Label19, &w.Label20};
        for (int i = 0; i < 20; ++i) c["Label" + std::to_string(i + 1)] = labels[i];
    } else if (form == "Items") {
        TItems& w = *Items;
        c = {{"Button26", &w.Button26},
             {"Button1", &w.Button1},
             {"EnableByte1", &w.EnableByte1},
             {"EnableByte4", &w.EnableByte4},
             {"InventoryItem", &w.InventoryItem}};
        // Thirteen row letters; each row has eight cells, an export button, an import button and a
        // label.
        const std::string rows = "AHPSWXLRGIBEV";
        for (size_t r = 0; r < rows.size(); ++r) {
            char letter = rows[r];
            // Columns stay at 1 to 8, so '0' + col is always one digit: row 'A' gives "A1" to
            // "A8".
            for (int col = 1; col <= 8; ++col) c[std::string(1, letter) + char('0' + col)] = &w.Cell(letter, col);
            c[std::string("Export") + letter] = &w.ExportButton(letter);
            c[std::string("Import") + letter] = &w.ImportButton(letter);
            // A row's label is numbered by its place in rows, so 'A' is Label1 and 'E' is Label12,
            // and the last row 'V' is named InventoryLabel instead of Label13.
            c[letter == 'V' ? "InventoryLabel" : "Label" + std::to_string(r + 1)] = &w.RowLabel(letter);
        }
    } else if (form == "OKWin") {
        c = {{"Info", &OKWin->Info}, {"Button1", &OKWin->Button1}};
    } else if (form == "YNWin") {
        c = {{"Info", &YNWin->Info}, {"Yes", &YNWin->Yes}, {"No", &YNWin->No}};
    }
    return c;
}

}  // namespace tarvel::designs
