#include "items/windows/ItemsEdit.h"

#include <algorithm>
#include <optional>

#include "app/EditorState.h"
#include "app/ItemExport.h"
#include "app/SaveGuard.h"
#include "app/windows/Fonts.h"
#include "exchange/format/ItemExchange.h"
#include "hero/format/HeroBlock.h"
#include "hero/windows/SaveEditor.h"
#include "items/format/ItemEdit.h"
#include "platform/text/CodePage.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/WindowDialogs.h"
#include "shell/windows/YNShow.h"

namespace tarvel {

TItems* Items = nullptr;

namespace {

// The item editor's note of the save as it read it.
constexpr const char* kItemReader = "items";

// Where each of kItemRows stands, in its order: the letter its edits are named by, and its top.
struct RowPlace {
    char letter;
    int top;
};
constexpr std::array<RowPlace, kItemRows.size()> kRowPlaces = {{
    {'A', 24},
    {'H', 48},
    {'P', 72},
    {'S', 96},
    {'W', 120},
    {'X', 144},
    {'L', 168},
    {'R', 192},
    {'G', 216},
    {'I', 240},
    {'B', 264},
    {'E', 288},
    {'V', 311},
}};
constexpr int kInventoryRowIndex = kItemRowCount - 1;

// One column per item field, side by side from x 104. A column's width and the length its edits take
// follow the field's width: a byte's three digits, a word's five, eight characters of a 4-byte value.
struct ColumnDesign {
    int left, width, maxLength;
};
constexpr std::array<ColumnDesign, kItemColumns> ColumnsOfFields() {
    std::array<ColumnDesign, kItemColumns> columns{};
    int left = 104;
    for (size_t c = 0; c < columns.size(); ++c) {
        const uint32_t bytes = kItemFields[c].width;
        columns[c] = bytes == 1   ? ColumnDesign{left, 25, 3}
                     : bytes == 2 ? ColumnDesign{left, 40, 5}
                                  : ColumnDesign{left, 60, 8};
        left += columns[c].width;
    }
    return columns;
}
constexpr std::array<ColumnDesign, kItemColumns> kColumns = ColumnsOfFields();
constexpr int kExportLeft = 414;
constexpr int kLabelLeft = 8;  // of every row's label
static_assert(kColumns.back().left + kColumns.back().width <= kExportLeft, "the row's buttons stand behind its edits");

const ui::Font kCellFont{.face = "Arial", .height = 10, .charset = ui::Charset::Russian};
const ui::Font kRowButtonFont{.face = "MS Sans Serif", .height = 10, .charset = ui::Charset::Russian};

// Takes an edit's text into its field, but only when it is not the text shown for the field's value: a
// field the player left alone keeps its exact bits (a float's fraction, a NaN).
void TakeOver(const ItemField& field, ItemRecord& r, ValueKind kind, const std::string& text) {
    if (text != FieldText(field, r, kind)) TakeFieldText(field, r, kind, text);
}

}  // namespace

TItems::TItems()
    : Form({.caption = "Items",
            .clientWidth = 554,
            .clientHeight = 393,
            .left = 283,
            .top = 128,
            .border = ui::Border::Single,
            .systemMenu = false,
            .face = ui::Face::Light3D,
            .font = kSansSerif13}) {
    Items = this;
    Button26.Create(
        {.parent = this, .left = 16, .top = 358, .width = 75, .height = 25, .caption = "&Save", .tabOrder = 0});
    Button1.Create(
        {.parent = this, .left = 112, .top = 358, .width = 75, .height = 25, .caption = "&Cancel", .tabOrder = 1});
    int tab = 2;
    for (int r = 0; r < kItemRowCount; ++r) {
        Row& row = rows_[r];
        const int top = kRowPlaces[r].top;
        // A row's label ends where its first edit begins: "Инвентарь 10" and on would reach into it.
        row.label.Create({.parent = this,
                          .left = kLabelLeft,
                          .top = top,
                          .maxWidth = kColumns[0].left - kLabelLeft,
                          .caption = Win1251FromUtf8(kItemRows[r].label),
                          .font = kTimes17});
        for (int c = 0; c < kItemColumns; ++c) {
            row.cells[c].Create({.parent = this,
                                 .left = kColumns[c].left,
                                 .top = top,
                                 .width = kColumns[c].width,
                                 .height = 21,
                                 .maxLength = kColumns[c].maxLength,
                                 .font = kCellFont,
                                 .tabOrder = tab++,
                                 .readOnly = c == 0 || c == 3,
                                 .face = ui::Face::Light3D});
            row.cells[c].onChange = [this] { EditItems(); };
        }
        row.exportButton.Create({.parent = this,
                                 .left = kExportLeft,
                                 .top = top,
                                 .width = 60,
                                 .height = 21,
                                 .caption = "Export",
                                 .font = kRowButtonFont,
                                 .tabOrder = tab++});
        row.importButton.Create({.parent = this,
                                 .left = 484,
                                 .top = top,
                                 .width = 60,
                                 .height = 21,
                                 .caption = "Import",
                                 .font = kRowButtonFont,
                                 .tabOrder = tab++});
        char letter = kRowPlaces[r].letter;
        row.exportButton.onClick = [this, letter] { ExportClick(letter); };
        row.importButton.onClick = [this, letter] { ImportClick(letter); };
    }
    const ui::Font red{.color = ui::TextColor::Red};
    EnableByte1.Create(
        {.parent = this, .left = 111, .top = 3, .width = 17, .height = 17, .font = red, .tabOrder = tab++});
    EnableByte4.Create(
        {.parent = this, .left = 184, .top = 3, .width = 17, .height = 17, .font = red, .tabOrder = tab++});
    InventoryItem.Create({.parent = this,
                          .left = 8,
                          .top = 328,
                          .width = 73,
                          .height = 17,
                          .min = 1,
                          .max = kInventorySize,
                          .position = 1,
                          .horizontal = true,
                          .tabOrder = tab++,
                          .hint = Win1251FromUtf8(kInventoryRow.label)});

    Button26.onClick = [this] { Button26Click(); };
    Button1.onClick = [this] { Button1Click(); };
    EnableByte1.onClick = [this] { EnableByte1Click(); };
    EnableByte4.onClick = [this] { EnableByte4Click(); };
    InventoryItem.onClick = [this] { InventoryItemClick(); };
    onCreate = onShow = onPaint = onClick = [this] { ShowItems(); };
    onActivate = [this] { OnStart(); };
    onHide = [this] { Onexit(); };
}

TItems::~TItems() { Items = nullptr; }

int TItems::RowIndex(char row) const {
    for (int r = 0; r < kItemRowCount; ++r)
        if (kRowPlaces[r].letter == row) return r;
    return kInventoryRowIndex;
}

ui::Edit& TItems::Cell(char row, int column) { return rows_[RowIndex(row)].cells[column - 1]; }
ui::Label& TItems::RowLabel(char row) { return rows_[RowIndex(row)].label; }
ui::Button& TItems::ExportButton(char row) { return rows_[RowIndex(row)].exportButton; }
ui::Button& TItems::ImportButton(char row) { return rows_[RowIndex(row)].importButton; }

ItemRecord& TItems::RecordOf(int row) {
    ItemModel& model = ItemsModel();
    if (kItemRows[row].slot) return model[*kItemRows[row].slot];
    return model.inventory[InventoryItem.Position()];
}

void TItems::OnStart() {
    SaveEdit->SetEnabled(false);
    // The message and question windows belong to this window's own commands: coming back from them keeps
    // the changes not yet saved.
    ui::Form* from = ui::App().ActivatedFrom();
    if (from != nullptr && (from == OKWin || from == YNWin)) return;
    ItemModel& model = ItemsModel();
    NoteRead(kItemReader);
    // The selector follows the maximum as soon as the read has it; a position beyond it comes back in.
    ReadItems(*Shared().saveFile, Heroes().currentHero, model, [this, &model] {
        InventoryItem.SetMax(model.inventoryMax);
        InventoryItem.SetPosition(std::clamp(InventoryItem.Position(), 1, model.inventoryMax));
        ShowItems();
    });
}

void TItems::Onexit() { SaveEdit->SetEnabled(true); }

void TItems::ShowItems() {
    itemsShown_ = false;
    RowLabel('V').SetCaption(LabelOfRow(std::nullopt, InventoryItem.Position()));
    for (int r = 0; r < kItemRowCount; ++r) {
        const ItemRecord& record = RecordOf(r);
        const ValueKind kind = KindOfRow(kItemRows[r].slot, record);
        for (int c = 0; c < kItemColumns; ++c) rows_[r].cells[c].SetText(FieldText(kItemFields[c], record, kind));
    }
    itemsShown_ = true;
}

void TItems::EditItems() {
    if (!itemsShown_) return;
    for (int r = 0; r < kItemRowCount; ++r) {
        ItemRecord& record = RecordOf(r);
        // The edits whose texts are not the ones shown for the record are the fields the player gives.
        const ValueKind shown = KindOfRow(kItemRows[r].slot, record);
        std::vector<FieldTake> given;
        given.reserve(kItemFields.size());
        for (int c = 0; c < kItemColumns; ++c) {
            const ItemField& field = kItemFields[c];
            const std::string& text = rows_[r].cells[c].Text();
            if (text == FieldText(field, record, shown)) continue;
            given.push_back(
                {&field, [&field, text](ItemRecord& item, ValueKind kind) { TakeOver(field, item, kind, text); }});
        }
        EditRow(record, kItemRows[r].slot, given);
    }
    ShowItems();
}

void TItems::SetReadOnlyColumn(int column, bool readOnly) {
    for (Row& row : rows_) row.cells[column - 1].SetReadOnly(readOnly);
}

void TItems::EnableByte1Click() { SetReadOnlyColumn(1, !EnableByte1.Checked()); }
void TItems::EnableByte4Click() { SetReadOnlyColumn(4, !EnableByte4.Checked()); }
void TItems::InventoryItemClick() { ShowItems(); }

// Writes the items back; then names the rows whose changes have no place in the save to go to: rows
// without an item of their own, and after a read that stopped short, rows it did not reach.
void TItems::Button26Click() {
    const int inventoryMax = InventoryItem.Max();
    // No leaves the window as it is, with its edits.
    const bool written = WriteOpenSaveGuarded(
        kItemReader, [] { return AskYesNo(Win1251FromUtf8(kChangedOnDiskQuestion)); },
        [this, inventoryMax](RecordFile& file) {
            SaveItems(file, ItemsModel(), inventoryMax, [this] { ShowItems(); });
        });
    if (!written) return;
    const std::string message = RowsNotSavedText(RowsNotSaved(ItemsModel(), inventoryMax));
    Close();
    if (!message.empty()) TellPlayer(message);
}

void TItems::Button1Click() { Close(); }

// The export dialog hides only the read-only check box; the import dialog checks nothing itself, so a
// name that does not exist comes back and is told by the import.
ui::FileDialogArgs TItems::ExportItem() {
    return {.owner = this,
            .title = "Export Item",
            .filterName = "Tarvel Editos Item Files",
            .filterPattern = "*.tvx",
            .defaultExt = "tvx",
            .options = {.hideReadOnly = true}};
}

ui::FileDialogArgs TItems::ImportItem() {
    ui::FileDialogArgs args = ExportItem();
    args.title = "Import Item";
    args.options = {};
    return args;
}

// A slot exports under its kind; the inventory entry under the kind of its type code, and a code without
// one is told at once, before any dialog.
void TItems::ExportClick(char letter) {
    int r = RowIndex(letter);
    std::optional<std::string> kind = KindWrittenBy(kItemRows[r].slot, RecordOf(r));
    if (!kind) {
        TellPlayer(UnexportableText(RecordOf(r).Byte1));
        return;
    }
    std::optional<std::string> path = ui::AskFileToSave(ExportItem());
    if (!path) return;
    // The file that opens is checked again before its first byte, should a link be laid in between: it is
    // then told as a file that cannot be created.
    WindowDialogs dialogs;
    FileSystem& files = *Shared().files;
    const ItemExport done = tarvel::ExportItem(
        files, files, Shared().gameFolder, GameFileIds(files, Shared().gameFolder), dialogs, RecordOf(r), *kind, *path);
    if (done.gameFile) {
        TellPlayer(GameFileRefusal(Shared().gameFolder, files.FullPathOf(*path)));
        return;
    }
    // A file written without a question leaves the answer at Yes; the question's answer stays otherwise.
    if (!done.existed) Shared().answerYes = true;
}

// The item of an exchange file replaces the row's, keeping the row's place in the save; the inventory
// entry takes any kind. A row without an item of its own has no place in the save, so it takes none.
void TItems::ImportClick(char letter) {
    int r = RowIndex(letter);
    ItemRecord& record = RecordOf(r);
    if (!TakesImport(record)) {
        TellPlayer(Win1251FromUtf8(kEmptyRowImport));
        ShowItems();
        return;
    }
    if (std::optional<std::string> path = ui::AskFileToOpen(ImportItem())) {
        WindowDialogs dialogs;
        ItemRecord taken =
            ReadItemFile(*Shared().files, dialogs, KindWantedBy(kItemRows[r].slot), *path, record.FileOffset);
        if (BringsItem(taken)) record = taken;
    }
    ShowItems();
}

}  // namespace tarvel
