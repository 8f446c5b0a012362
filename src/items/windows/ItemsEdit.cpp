#include "items/windows/ItemsEdit.h"

#include <algorithm>
#include <optional>

#include "app/EditorState.h"
#include "app/SaveGuard.h"
#include "app/windows/Fonts.h"
#include "exchange/format/ItemExchange.h"
#include "hero/format/HeroBlock.h"
#include "hero/windows/SaveEditor.h"
#include "platform/text/CodePage.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/WindowDialogs.h"
#include "shell/windows/YNShow.h"

namespace tarvel {

TItems* Items = nullptr;

namespace {

// The item editor's note of the save as it read it.
constexpr const char* kItemReader = "items";

struct RowDesign {
    char letter;
    const char* label;  // UTF-8
    int top;
    std::optional<EquipmentSlot> slot;  // none: the inventory entry at the selector
};

constexpr int kInventoryRow = 12;
const std::array<RowDesign, kItemRows> kRows = {{
    {'A', "Амулет", 24, EquipmentSlot::Amulet},
    {'H', "Шлем", 48, EquipmentSlot::Helm},
    {'P', "Доспехи", 72, EquipmentSlot::Plate},
    {'S', "Щит", 96, EquipmentSlot::Shield},
    {'W', "Меч", 120, EquipmentSlot::Sword},
    {'X', "Топор", 144, EquipmentSlot::Axe},
    {'L', "Лук", 168, EquipmentSlot::Bow},
    {'R', "Стрелы", 192, EquipmentSlot::Arrows},
    {'G', "Кольцо 1", 216, EquipmentSlot::Ring1},
    {'I', "Кольцо 2", 240, EquipmentSlot::Ring2},
    {'B', "Браслет 1", 264, EquipmentSlot::Bracelet1},
    {'E', "Браслет 2", 288, EquipmentSlot::Bracelet2},
    {'V', "Инвентарь", 311, std::nullopt},
}};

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
    for (int r = 0; r < kItemRows; ++r) {
        Row& row = rows_[r];
        row.label.Create({.parent = this,
                          .left = 8,
                          .top = kRows[r].top,
                          .caption = Win1251FromUtf8(kRows[r].label),
                          .font = kTimes17});
        for (int c = 0; c < kItemColumns; ++c) {
            row.cells[c].Create({.parent = this,
                                 .left = kColumns[c].left,
                                 .top = kRows[r].top,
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
                                 .top = kRows[r].top,
                                 .width = 60,
                                 .height = 21,
                                 .caption = "Export",
                                 .font = kRowButtonFont,
                                 .tabOrder = tab++});
        row.importButton.Create({.parent = this,
                                 .left = 484,
                                 .top = kRows[r].top,
                                 .width = 60,
                                 .height = 21,
                                 .caption = "Import",
                                 .font = kRowButtonFont,
                                 .tabOrder = tab++});
        char letter = kRows[r].letter;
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
                          .hint = Win1251FromUtf8("Инвентарь")});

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

int TItems::RowOf(EquipmentSlot slot) {
    for (int r = 0; r < kItemRows; ++r)
        if (kRows[r].slot == slot) return r;
    return kInventoryRow;
}

int TItems::RowIndex(char row) const {
    for (int r = 0; r < kItemRows; ++r)
        if (kRows[r].letter == row) return r;
    return kInventoryRow;
}

ui::Edit& TItems::Cell(char row, int column) { return rows_[RowIndex(row)].cells[column - 1]; }
ui::Label& TItems::RowLabel(char row) { return rows_[RowIndex(row)].label; }
ui::Button& TItems::ExportButton(char row) { return rows_[RowIndex(row)].exportButton; }
ui::Button& TItems::ImportButton(char row) { return rows_[RowIndex(row)].importButton; }

ItemRecord& TItems::RecordOf(int row) {
    ItemModel& model = ItemsModel();
    if (kRows[row].slot) return model[*kRows[row].slot];
    return model.inventory[InventoryItem.Position()];
}

ValueKind TItems::KindOf(int row) {
    if (kRows[row].slot) return KindOfSlot(*kRows[row].slot);
    return KindOfEntry(RecordOf(row).Byte1);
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
    RowLabel('V').SetCaption(Win1251FromUtf8("Инвентарь ") + std::to_string(InventoryItem.Position()));
    for (int r = 0; r < kItemRows; ++r) {
        const ItemRecord& record = RecordOf(r);
        ValueKind kind = KindOf(r);
        for (int c = 0; c < kItemColumns; ++c) rows_[r].cells[c].SetText(FieldText(kItemFields[c], record, kind));
    }
    itemsShown_ = true;
}

void TItems::EditItems() {
    if (!itemsShown_) return;
    for (int r = 0; r < kItemRows; ++r) {
        ItemRecord& record = RecordOf(r);
        // The inventory entry's type code, taken first, decides how its values 5 and 6 are read. When it
        // changes their kind, the values still shown as before are carried over into the new kind.
        const ValueKind shown = KindOf(r);
        for (int c = 0; c < kItemColumns; ++c) {
            const ItemField& field = kItemFields[c];
            const ValueKind kind = KindOf(r);
            const std::string& text = rows_[r].cells[c].Text();
            if (field.width == 4 && kind != shown && text == FieldText(field, record, shown))
                field.member.Set(record, CarriedValue(field.member.Get(record), shown, kind));
            else
                TakeOver(field, record, kind, text);
        }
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
    // No leaves the window as it is, with its edits.
    if (ChangedSinceRead(kItemReader) && !AskYesNo(Win1251FromUtf8(kChangedOnDiskQuestion))) return;
    const int inventoryMax = InventoryItem.Max();
    WriteOpenSaveGuarded(kItemReader, [this, inventoryMax] {
        SaveItems(*Shared().saveFile, ItemsModel(), inventoryMax, [this] { ShowItems(); });
    });
    // Named as the window shows them, top to bottom, the inventory entries last.
    std::vector<UnsavedRow> rows = RowsNotSaved(ItemsModel(), inventoryMax);
    std::stable_sort(rows.begin(), rows.end(), [](const UnsavedRow& a, const UnsavedRow& b) {
        auto place = [](const UnsavedRow& r) { return std::pair(r.slot ? RowOf(*r.slot) : kInventoryRow, r.entry); };
        return place(a) < place(b);
    });
    std::string empty, unread;
    for (const UnsavedRow& row : rows) {
        std::string& list = row.empty ? empty : unread;
        if (!list.empty()) list += ", ";
        list += row.slot ? Win1251FromUtf8(kRows[RowOf(*row.slot)].label)
                         : Win1251FromUtf8("Инвентарь ") + std::to_string(row.entry);
    }
    Close();
    std::string message;
    if (!empty.empty()) message = Win1251FromUtf8("Пустые слоты не сохранены: ") + empty;
    if (!unread.empty()) {
        if (!message.empty()) message += "; ";
        message += Win1251FromUtf8("Непрочитанные слоты не сохранены: ") + unread;
    }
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
    std::optional<std::string> kind =
        kRows[r].slot ? std::string(KindNameOfSlot(*kRows[r].slot)) : KindOfTypeCode(RecordOf(r).Byte1);
    if (!kind) {
        TellPlayer(Win1251FromUtf8("Этот предмет нельзя экспортировать: код типа ") + ByteText(RecordOf(r).Byte1));
        return;
    }
    std::optional<std::string> path = ui::AskFileToSave(ExportItem());
    if (!path) return;
    if (IsGameFile(*Shared().files, Shared().gameFolder, *path)) {
        TellPlayer(GameFileRefusal(*path));
        return;
    }
    WindowDialogs dialogs;
    WriteItemFile(*Shared().files, dialogs, RecordOf(r), *kind, *path);
}

// The item of an exchange file replaces the row's, keeping the row's place in the save; the inventory
// entry takes any kind. A row without an item of its own has no place in the save, so it takes none.
void TItems::ImportClick(char letter) {
    int r = RowIndex(letter);
    ItemRecord& record = RecordOf(r);
    if (!TakesImport(record)) {
        TellPlayer(Win1251FromUtf8("Слот пуст: сюда нельзя импортировать предмет"));
        ShowItems();
        return;
    }
    if (std::optional<std::string> path = ui::AskFileToOpen(ImportItem())) {
        std::string_view wanted = kRows[r].slot ? KindNameOfSlot(*kRows[r].slot) : kAnyKind;
        WindowDialogs dialogs;
        ItemRecord taken = ReadItemFile(*Shared().files, dialogs, wanted, *path, record.FileOffset);
        if (taken.Byte1 != 0 || taken.Byte2 != 0 || taken.Byte3 != 0 || taken.Byte4 != 0) record = taken;
    }
    ShowItems();
}

}  // namespace tarvel
