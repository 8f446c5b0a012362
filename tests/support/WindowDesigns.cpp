/*
 * Builds each window's FormDesign in code, pushing controls in the order they are listed and
 * numbering their tab places as it goes. Designs puts the five together and adds the buttons and
 * focus that set the message and question windows apart. WindowDesigns builds that list once, on
 * its first call, and hands out references to it. DesignOf looks a window up by its form name in
 * that list.
 */
#include "WindowDesigns.h"

#include <stdexcept>

namespace tarvel::designs {
namespace {

// Shared by the ten slot buttons and the message windows' label.
const FontDesign kTimes17{.face = "Times New Roman", .height = 17, .charset = Charset::Russian};

FormDesign SlotChooser() {
    FormDesign f{.name = "TarvelEdit",
                 .caption = "Tarvel Editor",
                 .clientWidth = 335,
                 .clientHeight = 387,
                 .border = Border::Single,
                 .systemMenu = true,
                 .minimizeBox = true,
                 .light3D = true,
                 .visibleWhenCreated = true,
                 .icon = true,
                 .focus = "ExitButton"};
    const char* names[] = {"Button01", "Button02", "Button03", "Button04", "Button05",
                           "Button06", "Button07", "Button08", "Button09", "Button10"};
    // Ten slot buttons 32 apart: k = 0 sits at top 16, k = 9 at 16 + 288 = 304, ending at 328.
    // Their tab places run 0 to 9. They start disabled with the same placeholder caption.
    for (int k = 0; k < 10; ++k)
        f.controls.push_back({.name = names[k],
                              .kind = Kind::Button,
                              .left = 18,
                              .top = 16 + 32 * k,
                              .width = 300,
                              .height = 24,
                              .caption = "- пусто -",
                              .font = kTimes17,
                              .enabled = false,
                              .tab = k});
    // The focus named above; tab place 10, after the ten slot buttons, and 344 puts it 16 below
    // the last of them.
    f.controls.push_back({.name = "ExitButton",
                          .kind = Kind::Button,
                          .left = 18,
                          .top = 344,
                          .width = 300,
                          .height = 25,
                          .caption = "E&xit",
                          .font = {.face = "Arial", .height = 17, .charset = Charset::Russian},
                          .tab = 10});
    return f;
}

FormDesign HeroEditor() {
    FormDesign f{.name = "SaveEdit",
                 .caption = "Save Edit",
                 .clientWidth = 473,
                 .clientHeight = 274,
                 .border = Border::Single,
                 .systemMenu = true,
                 .minimizeBox = true,
                 .light3D = true,
                 .font = {.face = "Arial", .charset = Charset::Russian},
                 .visibleWhenCreated = true,
                 .icon = true,
                 .focus = "Save"};
    // Edits and displays share this OEM-charset font, while the form and its labels use the
    // Russian charset.
    const FontDesign editFont{.face = "Arial", .charset = Charset::Oem};
    // Buttons get height 25 and no font of their own, so they take the form's font.
    auto button = [&](const char* name, const char* caption, int left, int top, int width, int tab) {
        f.controls.push_back({.name = name,
                              .kind = Kind::Button,
                              .left = left,
                              .top = top,
                              .width = width,
                              .height = 25,
                              .caption = caption,
                              .tab = tab});
    };
    // Edits start empty at height 24; maxLength is the number of characters that can be typed.
    auto edit = [&](const char* name, int left, int top, int width, int maxLength, int tab) {
        f.controls.push_back({.name = name,
                              .kind = Kind::Edit,
                              .left = left,
                              .top = top,
                              .width = width,
                              .height = 24,
                              .caption = "",
                              .font = editFont,
                              .maxLength = maxLength,
                              .tab = tab,
                              .light3D = true,
                              .arrowCursor = true});
    };
    // Displays are disabled, borderless and 22 high, and leave tab at -1, so they take no tab
    // stop.
    auto display = [&](const char* name, int left, int top, int width, bool readOnly) {
        f.controls.push_back({.name = name,
                              .kind = Kind::Edit,
                              .left = left,
                              .top = top,
                              .width = width,
                              .height = 22,
                              .caption = "",
                              .font = editFont,
                              .readOnly = readOnly,
                              .enabled = false,
                              .light3D = true,
                              .border = false,
                              .arrowCursor = true});
    };
    // Save and Cancel take tab places 0 and 1 even though they sit at the bottom; Save is the
    // form's focus.
    button("Save", "&Save", 16, 240, 80, 0);
    button("Cancel", "&Cancel", 112, 240, 80, 1);
    edit("MoneyX", 88, 14, 65, 6, 2);
    edit("Level", 424, 14, 25, 2, 3);
    // The class combo box takes tab place 4, between Level (3) and XP (5), and keeps the form's
    // font.
    f.controls.push_back(
        {.name = "ClassName", .kind = Kind::ComboBox, .left = 251, .top = 14, .width = 88, .height = 24, .tab = 4});
    edit("XP", 89, 39, 65, 7, 5);
    edit("FreeXP", 384, 39, 65, 7, 6);
    edit("Charisma", 120, 64, 35, 4, 7);
    edit("Strength", 120, 88, 35, 4, 8);
    edit("Dexterity", 120, 112, 35, 4, 9);
    edit("Endurance", 120, 136, 35, 4, 10);
    // The three-digit skills get width 33 and maxLength 3; the four-digit ones get width 35 and
    // maxLength 4.
    edit("Accuracy", 120, 160, 33, 3, 11);
    edit("Fencing", 120, 184, 33, 3, 12);
    edit("Poisoning", 120, 208, 33, 3, 13);
    edit("Identification", 416, 64, 33, 3, 14);
    edit("Bargain", 416, 88, 33, 3, 15);
    edit("Sorcery", 416, 112, 35, 4, 16);
    edit("Smithy", 416, 136, 35, 4, 17);
    edit("Construction", 416, 160, 35, 4, 18);
    edit("BaseSH", 416, 184, 35, 4, 19);
    edit("Damage", 416, 208, 33, 3, 20);
    button("Button1", "&Items", 272, 240, 75, 21);
    // The last tab stop, 22: an up-down from 1 to 10 starting at 1.
    f.controls.push_back({.name = "CharPos",
                          .kind = Kind::UpDown,
                          .left = 408,
                          .top = 240,
                          .width = 49,
                          .height = 25,
                          .tab = 22,
                          .min = 1,
                          .max = 10,
                          .position = 1});
    // Each of the four stat displays sits 45 to the right of its edit (120 + 45 = 165) and 3
    // lower.
    display("Charisma2", 165, 67, 33, true);
    display("Strength2", 165, 91, 33, true);
    display("Dexterity2", 165, 115, 33, true);
    display("Endurance2", 165, 139, 33, true);
    // Unlike the stat displays, ClassID is not read-only, though it still starts disabled and
    // takes no tab stop.
    display("ClassID", 228, 17, 9, false);
    // Labels get no place or size, so each stands left of its beside control on that control's
    // row. Label20 alone names a before control as well, so it stands between ClassName and
    // ClassID.
    struct LabelRow {
        const char *name, *caption, *beside, *before;
    } labels[] = {
        {"Label1", "Золото", "MoneyX", ""},
        {"Label2", "Опыт", "XP", ""},
        {"Label3", "Свободный опыт", "FreeXP", ""},
        {"Label4", "Уровень", "Level", ""},
        {"Label5", "Харизма", "Charisma", ""},
        {"Label6", "Сила", "Strength", ""},
        {"Label7", "Ловкость", "Dexterity", ""},
        {"Label8", "Выносливость", "Endurance", ""},
        {"Label9", "Меткость", "Accuracy", ""},
        {"Label10", "Фехтование", "Fencing", ""},
        {"Label11", "Идентификация предметов", "Identification", ""},
        {"Label12", "Умение торговатся", "Bargain", ""},
        {"Label13", "Знахарское искусство", "Sorcery", ""},
        {"Label14", "Кузнечное дело", "Smithy", ""},
        {"Label15", "Строительные навыки", "Construction", ""},
        {"Label16", "Базовая броня", "BaseSH", ""},
        {"Label17", "Отравление", "Poisoning", ""},
        {"Label18", "Здоровье", "Damage", ""},
        {"Label19", "Класс", "ClassID", ""},
        {"Label20", "-", "ClassName", "ClassID"},
    };
    // Every label takes the Russian Times New Roman font with no height given and keeps tab -1.
    for (const LabelRow& l : labels)
        f.controls.push_back({.name = l.name,
                              .kind = Kind::Label,
                              .caption = l.caption,
                              .font = {.face = "Times New Roman", .charset = Charset::Russian},
                              .beside = l.beside,
                              .before = l.before});
    return f;
}

// A fixed screen place (283, 128) and no system menu; minimizeBox and visibleWhenCreated keep
// their false defaults.
FormDesign ItemEditor() {
    FormDesign f{.name = "Items",
                 .caption = "Items",
                 .clientWidth = 554,
                 .clientHeight = 393,
                 .left = 283,
                 .top = 128,
                 .border = Border::Single,
                 .systemMenu = false,
                 .light3D = true,
                 .font = {.face = "MS Sans Serif", .height = 13}};
    // Save and Cancel take tab places 0 and 1, so the rows' tab places start at 2.
    f.controls.push_back({.name = "Button26",
                          .kind = Kind::Button,
                          .left = 16,
                          .top = 358,
                          .width = 75,
                          .height = 25,
                          .caption = "&Save",
                          .tab = 0});
    f.controls.push_back({.name = "Button1",
                          .kind = Kind::Button,
                          .left = 112,
                          .top = 358,
                          .width = 75,
                          .height = 25,
                          .caption = "&Cancel",
                          .tab = 1});
    // Each row's letter prefixes its edits' names and its Export and Import buttons' names. Its y
    // is the top shared by the label, the edits and the buttons. Rows are 24 apart down to 288,
    // and the inventory row follows 23 lower, at 311.
    struct RowDesign {
        char letter;
        const char *label, *caption;
        int y;
    } rows[] = {
        {'A', "Label1", "Амулет", 24},
        {'H', "Label2", "Шлем", 48},
        {'P', "Label3", "Доспехи", 72},
        {'S', "Label4", "Щит", 96},
        {'W', "Label5", "Меч", 120},
        {'X', "Label6", "Топор", 144},
        {'L', "Label7", "Лук", 168},
        {'R', "Label8", "Стрелы", 192},
        {'G', "Label9", "Кольцо 1", 216},
        {'I', "Label10", "Кольцо 2", 240},
        {'B', "Label11", "Браслет 1", 264},
        {'E', "Label12", "Браслет 2", 288},
        {'V', "InventoryLabel", "Инвентарь", 311},
    };
    // The eight edit columns follow on without gaps: 104 + 25 = 129, and so on up to 364 + 40 =
    // 404, leaving 10 before the Export button at 414. The first and fourth columns are read-only.
    struct ColumnDesign {
        int x, width, maxLength;
        bool readOnly;
    } columns[] = {
        {104, 25, 3, true},  {129, 25, 3, false}, {154, 25, 3, false}, {179, 25, 3, true},
        {204, 60, 8, false}, {264, 60, 8, false}, {324, 40, 5, false}, {364, 40, 5, false},
    };
    // Each row takes 8 edits and 2 buttons, so 10 tab places. Thirteen rows use places 2 to 131,
    // the check boxes get 132 and 133, and the up-down gets 134.
    int tab = 2;
    for (const RowDesign& r : rows) {
        // The inventory row's label reads its entry's number after a refill: its caption is checked
        // by the item editor's own tests.
        std::optional<std::string> caption;
        // The inventory row's caption stays empty (nullopt), so tests hold only the other rows'
        // captions to the design.
        if (r.letter != 'V') caption = r.caption;
        f.controls.push_back({.name = r.label,
                              .kind = Kind::Label,
                              .left = 8,
                              .top = r.y,
                              .caption = caption,
                              .font = {.face = "Times New Roman", .height = 17}});
        // Edit names are the row letter plus '1' + c, so 'A' gives A1 to A8.
        for (int c = 0; c < 8; ++c)
            f.controls.push_back({.name = std::string(1, r.letter) + char('1' + c),
                                  .kind = Kind::Edit,
                                  .left = columns[c].x,
                                  .top = r.y,
                                  .width = columns[c].width,
                                  .height = 21,
                                  .font = {.face = "Arial", .height = 10},
                                  .maxLength = columns[c].maxLength,
                                  .readOnly = columns[c].readOnly,
                                  .tab = tab++,
                                  .light3D = true});
        // Export at 414 ends at 474; Import starts 10 further right, at 484, and ends at 544, 10
        // short of the client width 554.
        f.controls.push_back({.name = std::string("Export") + r.letter,
                              .kind = Kind::Button,
                              .left = 414,
                              .top = r.y,
                              .width = 60,
                              .height = 21,
                              .caption = "Export",
                              .font = {.height = 10},
                              .tab = tab++});
        f.controls.push_back({.name = std::string("Import") + r.letter,
                              .kind = Kind::Button,
                              .left = 484,
                              .top = r.y,
                              .width = 60,
                              .height = 21,
                              .caption = "Import",
                              .font = {.height = 10},
                              .tab = tab++});
    }
    // Red, captionless check boxes above the first row: x 111 falls in the first column (104 to
    // 129) and 184 in the fourth (179 to 204), the two read-only columns.
    for (auto [name, x] : {std::pair{"EnableByte1", 111}, std::pair{"EnableByte4", 184}})
        f.controls.push_back({.name = name,
                              .kind = Kind::CheckBox,
                              .left = x,
                              .top = 3,
                              .width = 17,
                              .height = 17,
                              .caption = "",
                              .font = {.red = true},
                              .tab = tab++});
    // Picks an inventory entry from 1 to 32, starting at 1, and shows the hint on hover.
    f.controls.push_back({.name = "InventoryItem",
                          .kind = Kind::UpDown,
                          .left = 8,
                          .top = 328,
                          .width = 73,
                          .height = 17,
                          .tab = tab++,
                          .hint = "Инвентарь",
                          .min = 1,
                          .max = 32,
                          .position = 1});
    return f;
}

// Shared by the two message windows: dialog border, empty caption, system menu without a minimize
// box, and a centred Info label at (8, 12), infoWidth wide. The callers add the buttons and the
// focus.
FormDesign MessageWindow(const char* name, int width, int height, int left, int top, int infoWidth,
                         const char* infoCaption) {
    FormDesign f{.name = name,
                 .caption = "",
                 .clientWidth = width,
                 .clientHeight = height,
                 .left = left,
                 .top = top,
                 .border = Border::Dialog,
                 .systemMenu = true,
                 .minimizeBox = false,
                 .font = {.face = "MS Sans Serif", .height = 13}};
    f.controls.push_back({.name = "Info",
                          .kind = Kind::Label,
                          .left = 8,
                          .top = 12,
                          .width = infoWidth,
                          .height = 19,
                          .caption = infoCaption,
                          .font = kTimes17,
                          .centered = true});
    return f;
}

std::vector<FormDesign> Designs() {
    std::vector<FormDesign> forms = {SlotChooser(), HeroEditor(), ItemEditor()};
    // 488 wide with a 473-wide label, so 8 + 473 leaves 7 on the right. The OK button's centre,
    // 208 + 37.5, sits near the middle, 244.
    FormDesign message = MessageWindow("OKWin", 488, 83, 288, 177, 473, "");
    message.focus = "Button1";
    message.controls.push_back({.name = "Button1",
                                .kind = Kind::Button,
                                .left = 208,
                                .top = 48,
                                .width = 75,
                                .height = 25,
                                .caption = "&OK",
                                .tab = 0});
    forms.push_back(message);
    // Same build 543 wide: 8 + 529 leaves 6 on the right. Here the label starts with the caption
    // Info.
    FormDesign question = MessageWindow("YNWin", 543, 80, 425, 240, 529, "Info");
    question.focus = "Yes";
    question.controls.push_back({.name = "Yes",
                                 .kind = Kind::Button,
                                 .left = 160,
                                 .top = 48,
                                 .width = 75,
                                 .height = 25,
                                 .caption = "&Yes",
                                 .tab = 0});
    question.controls.push_back({.name = "No",
                                 .kind = Kind::Button,
                                 .left = 296,
                                 .top = 48,
                                 .width = 75,
                                 .height = 25,
                                 .caption = "&No",
                                 .tab = 1});
    forms.push_back(question);
    return forms;
}

}  // namespace

const std::vector<FormDesign>& WindowDesigns() {
    // A function-local static, built once on the first call and safe to start from several
    // threads. References to it stay valid until the program ends.
    static const std::vector<FormDesign> designs = Designs();
    return designs;
}

// Linear search that returns the first form with that name; an unknown name throws
// std::out_of_range, which names it.
const FormDesign& DesignOf(const std::string& form) {
    for (const FormDesign& f : WindowDesigns())
        if (f.name == form) return f;
    throw std::out_of_range("no design for " + form);
}

}  // namespace tarvel::designs
