#pragma once
// The item editor: the twelve worn items of the current hero and one of his carried ones, as a grid of
// 13 rows by 8 edits. Every change is taken into the item model at once; "&Save" writes the model back.

#include <array>
#include <string>

#include "items/format/ItemEdit.h"
#include "items/format/ItemFields.h"
#include "items/format/ItemTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "platform/ui/UpDown.h"

namespace tarvel {

inline constexpr int kItemColumns = kItemFieldCount;  // one per item field

class TItems : public ui::Form {
public:
    TItems();
    ~TItems() override;

    // Activation: the hero editor takes no input while the item window is up, and the items of the hero
    // it shows are read from the save.
    void OnStart();
    // Hidden: the hero editor is usable again.
    void Onexit();
    // Fills every edit from the model; changes of the edits meanwhile are not taken.
    void ShowItems();
    // Takes the edits' texts into the model, then fills the edits again.
    void EditItems();
    void EnableByte1Click();
    void EnableByte4Click();
    void InventoryItemClick();
    void Button26Click();  // "&Save"
    void Button1Click();   // "&Cancel"
    // "Export" and "Import" of a row: an item to an exchange file, and back into the row.
    void ExportClick(char row);
    void ImportClick(char row);

    // The edit of a row, by its letter (A, H, P, S, W, X, L, R, G, I, B, E, V), and a column 1..8: "A1" is
    // Cell('A', 1).
    ui::Edit& Cell(char row, int column);
    ui::Label& RowLabel(char row);
    ui::Button& ExportButton(char row);
    ui::Button& ImportButton(char row);

    ui::Button Button26, Button1;
    ui::CheckBox EnableByte1, EnableByte4;
    ui::UpDown InventoryItem;

private:
    struct Row {
        ui::Label label;
        std::array<ui::Edit, kItemColumns> cells;
        ui::Button exportButton, importButton;
    };
    int RowIndex(char row) const;
    // The record a row shows: its equipment slot, or for row V the inventory entry at the selector.
    ItemRecord& RecordOf(int row);
    void SetReadOnlyColumn(int column, bool readOnly);
    // The exchange files' dialogs of this window.
    ui::FileDialogArgs ExportItem();
    ui::FileDialogArgs ImportItem();

    std::array<Row, kItemRowCount> rows_;
    bool itemsShown_ = false;
};

extern TItems* Items;

}  // namespace tarvel
