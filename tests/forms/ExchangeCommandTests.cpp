// Export and import on the item editor's rows, with scripted file dialogs and answers.

#include <filesystem>

#include "EditorSession.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "hero/format/HeroBlock.h"
#include "hero/windows/SaveEditor.h"
#include "items/format/ItemTable.h"
#include "items/windows/ItemsEdit.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/TarvelEditor.h"
#include "shell/windows/YNShow.h"

namespace tarvel {
namespace {

using fixtures::Bytes;

class Exchange : public EditorSession {
protected:
    // The item editor on hero 2 of a three-hero save with items in every kind of slot.
    void SetUp() override {
        original = fixtures::SaveWithHeroes(3, 21);
        fixtures::EquipHeroes(original, 3);
        WriteIndex({"Один"});
        WriteSave(1, original);
        Start();
        ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
        ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
        ASSERT_TRUE(hl::Click(SaveEdit->Button1));
        ASSERT_TRUE(Items->Visible());
    }
    bool Export(char row, const std::string& path) {
        hl::AnswerFileDialog(path);
        return hl::Click(Items->ExportButton(row));
    }
    bool Import(char row, const std::string& path) {
        hl::AnswerFileDialog(path);
        return hl::Click(Items->ImportButton(row));
    }
    ItemRecord& Slot(EquipmentSlot s) { return ItemsModel()[s]; }
    static void Answer(ui::Button& button) {
        hl::AnswerModal([&button](ui::Form&) { hl::Click(button); });
    }
    std::string Mismatch(const char* stored, const char* wanted) {
        return W("В данном файле находятся данные для ") + stored + W(", а нужны - ") + wanted;
    }

    Bytes original;
};

TEST_F(Exchange, ARingMovesToTheOtherRingAndIntoTheInventory) {
    const ItemRecord ring1 = Slot(EquipmentSlot::Ring1);
    const int32_t ring2At = Slot(EquipmentSlot::Ring2).FileOffset;
    Shared().answerYes = false;
    ASSERT_TRUE(Export('G', game / "ring.tvx"));
    EXPECT_EQ(fixtures::ReadAll(game / "ring.tvx").size(), 40u);
    EXPECT_TRUE(Shared().answerYes) << "a file written without a question leaves the answer at Yes";
    ASSERT_TRUE(Import('I', game / "ring.tvx"));
    ItemRecord expected = ring1;
    expected.FileOffset = ring2At;  // the slot keeps its place in the save
    EXPECT_EQ(Slot(EquipmentSlot::Ring2), expected);
    EXPECT_EQ(Items->Cell('I', 2).Text(), std::to_string(ring1.Byte2)) << "the window shows the new item";

    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));  // entry 2, a sword
    const int32_t entryAt = ItemsModel().inventory[2].FileOffset;
    ASSERT_TRUE(Import('V', game / "ring.tvx"));
    EXPECT_EQ(ItemsModel().inventory[2].Byte1, ring1.Byte1);
    EXPECT_EQ(ItemsModel().inventory[2].FileOffset, entryAt);
    EXPECT_TRUE(hl::Errors().empty());
    EXPECT_FALSE(OKWin->Visible());

    const auto& dialogs = hl::FileDialogs();
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_TRUE(dialogs[0].save);
    EXPECT_EQ(dialogs[0].title, "Export Item");
    EXPECT_EQ(dialogs[1].title, "Import Item");
    // The export dialog hides only the read-only box; the import dialog checks nothing itself.
    EXPECT_EQ(dialogs[0].options, (ui::FileDialogOptions{.hideReadOnly = true}));
    EXPECT_EQ(dialogs[1].options, ui::FileDialogOptions{});
    EXPECT_EQ(dialogs[2].options, ui::FileDialogOptions{});
    for (const auto& d : dialogs) {
        EXPECT_EQ(d.filterName, "Tarvel Editos Item Files");
        EXPECT_EQ(d.filterPattern, "*.tvx");
        EXPECT_EQ(d.defaultExt, "tvx");
    }
}

TEST_F(Exchange, AnItemOfAnotherKindIsRefusedWithTheMessage) {
    const ItemModel before = ItemsModel();
    ASSERT_TRUE(Export('G', game / "ring.tvx"));
    ASSERT_TRUE(Import('B', game / "ring.tvx"));
    EXPECT_EQ(ItemsModel(), before);
    EXPECT_TRUE(OKWin->Visible());
    EXPECT_EQ(OKWin->Info.Caption(), Mismatch("Ring", "Bracelet"));
}

TEST_F(Exchange, PillsAndItemsGoOnlyIntoTheInventory) {
    ItemsModel().inventory[1].Byte1 = 11;  // entry 1 becomes a plain item
    for (auto [code, kind] : {std::pair<uint8_t, const char*>{9, "Pills"}, {11, "Item"}}) {
        SCOPED_TRACE(kind);
        ItemsModel().inventory[1].Byte1 = code;
        std::string file = game / (std::string(kind) + ".tvx");
        ASSERT_TRUE(Export('V', file));
        const ItemModel before = ItemsModel();
        ASSERT_TRUE(Import('A', file));
        EXPECT_EQ(ItemsModel(), before);
        EXPECT_EQ(OKWin->Info.Caption(), Mismatch(kind, "Amulet"));
        ASSERT_TRUE(hl::Click(OKWin->Button1));
        ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
        ASSERT_TRUE(Import('V', file));
        EXPECT_EQ(ItemsModel().inventory[2].Byte1, code);
        ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, false));
    }
}

// A type code without a kind name is told before any dialog opens; a code with one opens the dialog.
TEST_F(Exchange, TypeCodesWithoutAKindAreToldWithoutADialog) {
    struct Case {
        uint8_t code;
        bool exports;
    } cases[] = {{9, true}, {10, false}, {11, true}, {12, true}, {13, false}, {255, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        ItemsModel().inventory[1].Byte1 = c.code;
        const size_t dialogsBefore = hl::FileDialogs().size();
        std::string file = game / ("code" + std::to_string(c.code) + ".tvx");
        if (c.exports) hl::AnswerFileDialog(file);
        ASSERT_TRUE(hl::Click(Items->ExportButton('V')));
        EXPECT_EQ(hl::FileDialogs().size(), dialogsBefore + (c.exports ? 1 : 0));
        EXPECT_EQ(fixtures::Exists(file), c.exports);
        EXPECT_EQ(OKWin->Visible(), !c.exports);
        if (!c.exports) {
            EXPECT_EQ(OKWin->Info.Caption(),
                      W("Этот предмет нельзя экспортировать: код типа ") + std::to_string(c.code));
            ASSERT_TRUE(hl::Click(OKWin->Button1));
        }
    }
}

TEST_F(Exchange, OverwritingAsksFirst) {
    std::string file = game / "old.tvx";
    const Bytes old(57, 0xEE);
    fixtures::WriteAll(file, old);
    Answer(YNWin->No);
    ASSERT_TRUE(Export('W', file));
    EXPECT_EQ(fixtures::ReadAll(file), old);
    EXPECT_EQ(Shared().messageText.Str(), W("Файл ") + file + W(" существует, записать наверх?"));
    Answer(YNWin->Yes);
    ASSERT_TRUE(Export('W', file));
    Bytes now = fixtures::ReadAll(file);
    ASSERT_EQ(now.size(), 40u);
    EXPECT_EQ(std::string(now.begin(), now.begin() + 6), "\x05Sword");
}

TEST_F(Exchange, CancelledDialogsDoNothingButRefill) {
    const ItemModel before = ItemsModel();
    hl::AnswerFileDialog(std::nullopt);
    ASSERT_TRUE(hl::Click(Items->ExportButton('W')));
    hl::AnswerFileDialog(std::nullopt);
    ASSERT_TRUE(hl::Click(Items->ImportButton('W')));
    EXPECT_EQ(ItemsModel(), before);
    EXPECT_EQ(hl::FileDialogs().size(), 2u);
}

// Closing one of the window's own messages brings the focus back without reading the save again.
TEST_F(Exchange, EditsSurviveTheWindowsOwnMessagesAndQuestions) {
    ASSERT_TRUE(hl::Type(Items->Cell('W', 7), "777"));
    ASSERT_TRUE(Export('G', game / "ring.tvx"));
    ASSERT_TRUE(Import('A', game / "ring.tvx"));  // refused: a message
    ASSERT_TRUE(hl::Click(OKWin->Button1));
    EXPECT_EQ(hl::ActiveForm(), Items);
    EXPECT_EQ(Slot(EquipmentSlot::Sword).Word7, 777);
    Answer(YNWin->No);
    ASSERT_TRUE(Export('G', game / "ring.tvx"));  // the file exists now: a question
    EXPECT_EQ(hl::ActiveForm(), Items);
    EXPECT_EQ(Slot(EquipmentSlot::Sword).Word7, 777);
    EXPECT_EQ(Items->Cell('W', 7).Text(), "777");

    ASSERT_TRUE(hl::Click(Items->Button1));  // from the hero editor the save is read again
    ASSERT_TRUE(hl::Click(SaveEdit->Button1));
    EXPECT_NE(Slot(EquipmentSlot::Sword).Word7, 777);
}

// A name that the import dialog returns although no such file exists is told by the import.
TEST_F(Exchange, AFileThatDoesNotOpenIsTold) {
    const std::string missing = game / "no-such.tvx";
    ASSERT_TRUE(hl::Type(Items->Cell('G', 7), "321"));
    ASSERT_TRUE(Import('G', missing));
    EXPECT_TRUE(OKWin->Visible());
    EXPECT_EQ(OKWin->Info.Caption(), W("Не удалось открыть файл ") + missing);
    EXPECT_EQ(Slot(EquipmentSlot::Ring1).Word7, 321) << "the typed value stays";
    EXPECT_EQ(Items->Cell('G', 7).Text(), "321");
    EXPECT_FALSE(fixtures::Exists(missing));
}

// No row whose record lies at 4424 takes an import: not the empty helm, nor the empty inventory entry 3
// within the maximum, whose record every empty entry of every hero shares.
TEST_F(Exchange, ARowWithoutAnItemTakesNoImport) {
    ASSERT_FALSE(HoldsItem(Slot(EquipmentSlot::Helm).FileOffset)) << "hero 2 has no helm";
    ASSERT_TRUE(Export('G', game / "ring.tvx"));
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
    ASSERT_EQ(ItemsModel().inventory[3].FileOffset, kNoItem) << "entry 3 is empty, within the maximum 4";
    const ItemModel before = ItemsModel();
    for (char row : {'H', 'V'}) {
        SCOPED_TRACE(row);
        const size_t dialogs = hl::FileDialogs().size();
        ASSERT_TRUE(hl::Click(Items->ImportButton(row)));
        EXPECT_EQ(hl::FileDialogs().size(), dialogs) << "no dialog";
        EXPECT_EQ(OKWin->Info.Caption(), W("Слот пуст: сюда нельзя импортировать предмет"));
        EXPECT_EQ(ItemsModel(), before);
        ASSERT_TRUE(hl::Click(OKWin->Button1));
    }
    ASSERT_TRUE(hl::Click(Items->Button26));
    EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0"), original);
}

// Data typed into rows without an item stay out of the save, the shared record at 4424 included, and
// "&Save" names those rows.
TEST_F(Exchange, SaveTellsOfDataTypedIntoEmptySlots) {
    ASSERT_TRUE(hl::Type(Items->Cell('H', 2), "5"));
    ASSERT_TRUE(hl::Type(Items->Cell('W', 7), "9"));
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));  // entry 3, empty
    ASSERT_TRUE(hl::Type(Items->Cell('V', 3), "44"));
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));  // entry 4, a ring
    ASSERT_TRUE(hl::Type(Items->Cell('V', 3), "45"));
    ASSERT_TRUE(hl::Click(Items->Button26));
    EXPECT_FALSE(Items->Visible());
    EXPECT_TRUE(OKWin->Visible());
    EXPECT_EQ(OKWin->Info.Caption(), W("Пустые слоты не сохранены: Шлем, Инвентарь 3"));
    Bytes expected = original;
    expected[fixtures::ItemStart(43) + 12] = 9;  // hero 2's sword
    expected[fixtures::ItemStart(43) + 13] = 0;
    expected[fixtures::ItemStart(54) + 2] = 45;  // hero 2's ring in entry 4
    EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0"), expected) << "the record at 4424 is as it was";
}

// The rows not saved are named as the window shows them, top to bottom: the equipment, then the inventory
// entry; then, apart, the rows that the read did not reach, in the same order.
TEST_F(Exchange, SaveNamesTheRowsNotSavedInTheWindowsOrder) {
    ASSERT_TRUE(hl::Click(Items->Button1));
    Bytes changed = original;
    fixtures::PutSlot(changed, 2, fixtures::Slot::Amulet, 0);
    fixtures::PutSlot(changed, 2, fixtures::Slot::Arrows, 0);
    fixtures::PutSlot(changed, 2, fixtures::Slot::Bracelet1, 65535);  // its record lies beyond the end
    WriteSave(1, changed);
    ASSERT_TRUE(hl::Click(SaveEdit->Button1));
    ASSERT_EQ(hl::Errors().size(), 1u) << "the read stops at bracelet 1";
    ASSERT_TRUE(Items->Visible());
    // Typed bottom to top, so that neither the order of typing nor that of the file decides.
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));  // entry 3, empty
    ASSERT_TRUE(hl::Type(Items->Cell('V', 3), "44"));
    for (char row : {'B', 'G', 'R', 'H', 'A'}) ASSERT_TRUE(hl::Type(Items->Cell(row, 2), "5")) << row;
    ASSERT_TRUE(hl::Click(Items->Button26));
    EXPECT_FALSE(OKWin->Visible()) << "too long for the message window's one line";
    ASSERT_FALSE(hl::Notices().empty());
    EXPECT_EQ(hl::Notices().back(), W("Пустые слоты не сохранены: Амулет, Шлем, Стрелы, Инвентарь 3; "
                                      "Непрочитанные слоты не сохранены: Кольцо 1, Браслет 1"));
}

// After a read that stopped at an item beyond the end of the save, "&Save" names the changed rows it did
// not read instead of dropping them without a word.
TEST_F(Exchange, SaveTellsOfChangedRowsThatWereNotRead) {
    ASSERT_TRUE(hl::Click(Items->Button1));
    Bytes broken = original;
    fixtures::PutSlot(broken, 2, fixtures::InventoryEntry(2), 65535);  // its record lies beyond the end
    WriteSave(1, broken);
    ASSERT_TRUE(hl::Click(SaveEdit->Button1));
    ASSERT_EQ(hl::Errors().size(), 1u);
    ASSERT_TRUE(Items->Visible());
    ASSERT_EQ(Items->InventoryItem.Max(), 4);
    ASSERT_TRUE(hl::Type(Items->Cell('W', 7), "9"));  // read: saved
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
    ASSERT_TRUE(hl::Type(Items->Cell('V', 7), "10"));  // entry 2, not read
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
    ASSERT_TRUE(Import('V', game / "nothing-here.tvx"));  // entry 4, not read: told, nothing taken
    ASSERT_TRUE(hl::Click(OKWin->Button1));
    ASSERT_TRUE(hl::Type(Items->Cell('V', 2), "11"));  // entry 4 changed after all
    ASSERT_TRUE(hl::Click(Items->Button26));
    EXPECT_EQ(OKWin->Info.Caption(), W("Непрочитанные слоты не сохранены: Инвентарь 2, Инвентарь 4"));
    Bytes expected = broken;
    expected[fixtures::ItemStart(43) + 12] = 9;
    expected[fixtures::ItemStart(43) + 13] = 0;
    EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0"), expected);
}

TEST_F(Exchange, AnImportedItemIsSavedWhereTheSlotsItemLay) {
    ASSERT_TRUE(Export('B', game / "bracelet.tvx"));  // bracelet 1, item 47
    ASSERT_TRUE(Import('E', game / "bracelet.tvx"));  // into bracelet 2, item 48
    ASSERT_TRUE(hl::Click(Items->Button26));
    Bytes expected = original;
    std::copy(original.begin() + long(fixtures::ItemStart(47)), original.begin() + long(fixtures::ItemStart(48)),
              expected.begin() + long(fixtures::ItemStart(48)));
    EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0"), expected);
}

// A long file name is shortened in the middle so that the question and the message fit their window's
// line, the last folder and the file name kept.
TEST_F(Exchange, LongFileNamesAreShortenedToFitTheWindows) {
    std::string folder = game.Path();
    for (int k = 0; k < 6; ++k) folder += "a-rather-long-folder-name-" + std::to_string(k) + "/";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "ring.tvx";
    fixtures::WriteAll(file, Bytes(40, 0));
    Answer(YNWin->No);
    ASSERT_TRUE(Export('G', file));
    const std::string question = Shared().messageText.Str();
    EXPECT_TRUE(YNWin->Info.Fits(question));
    EXPECT_FALSE(YNWin->Info.Fits(W("Файл ") + file + W(" существует, записать наверх?"))) << "the whole would not";
    const std::string end =
        std::string("\x85") + "/a-rather-long-folder-name-5/ring.tvx" + W(" существует, записать наверх?");
    ASSERT_GE(question.size(), end.size());
    EXPECT_EQ(question.substr(question.size() - end.size()), end);
    EXPECT_EQ(question.substr(0, 6), W("Файл /"));

    const std::string missing = folder + "no-such-folder/ring.tvx";
    ASSERT_TRUE(Export('G', missing));
    EXPECT_TRUE(OKWin->Info.Fits(OKWin->Info.Caption()));
    EXPECT_EQ(OKWin->Info.Caption().substr(0, 27), W("Ошибка при создании Файла /"));
    const std::string tail = std::string("\x85") + "/no-such-folder/ring.tvx!";
    EXPECT_EQ(OKWin->Info.Caption().substr(OKWin->Info.Caption().size() - tail.size()), tail);
}

// The overwrite question for a file name too long for the question window's line asks in a box, which
// wraps, with the name whole; its answer decides as the window's would.
TEST_F(Exchange, TheOverwriteQuestionOfALongNameAsksInABox) {
    const std::string path = game / (std::string(150, 'n') + ".tvx");
    const Bytes before = fixtures::Background(10, 3);
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        fixtures::WriteAll(path, before);
        hl::AnswerBox(yes);
        const size_t asked = hl::BoxQuestions().size();
        ASSERT_TRUE(Export('W', path)) << "the question window is not opened: it would fail the click";
        ASSERT_EQ(hl::BoxQuestions().size(), asked + 1);
        // The folders gave way; the name stays whole.
        EXPECT_EQ(hl::BoxQuestions().back(),
                  W("Файл /") + "\x85/" + std::string(150, 'n') + W(".tvx существует, записать наверх?"));
        EXPECT_EQ(Shared().answerYes, yes);
        EXPECT_EQ(fixtures::ReadAll(path).size(), yes ? size_t(40) : before.size()) << "one record of 40 bytes";
    }
}

// An export onto the game's own files is refused before any question, whatever the player would answer.
TEST_F(Exchange, NoExportOverTheGamesOwnFiles) {
    std::filesystem::create_directory(std::filesystem::path(game.Path()) / "Backup");
    fixtures::WriteAll(game / "Backup/TARVEL.SA0.original-20260101-000000", original);
    const std::string named = " запрещён: это файл игры или его копия";
    const std::string inBackup = "Экспорт в папку Backup запрещён: в ней копии сохранений";
    const struct {
        std::string target;
        std::string refusal;  // UTF-8
    } cases[] = {
        {game / "TARVEL.SA0", "Экспорт в TARVEL.SA0" + named},
        {game / "TARVEL.SAV", "Экспорт в TARVEL.SAV" + named},
        {game / "TARVEL.SA3", "Экспорт в TARVEL.SA3" + named},
        {game / "Backup/TARVEL.SA0.original-20260101-000000", inBackup},
        {game / "Backup/new.tvx", inBackup},
    };
    for (const auto& [target, refusal] : cases) {
        SCOPED_TRACE(target);
        const bool there = fixtures::Exists(target);
        const Bytes before = there ? fixtures::ReadAll(target) : Bytes{};
        const size_t notices = hl::Notices().size();
        ASSERT_TRUE(Export('W', target)) << "no question is asked: one would fail the click";
        // Whole: in the message window when it fits its line, else in a box that wraps.
        const std::string told = OKWin->Visible() ? OKWin->Info.Caption() : hl::Notices().back();
        EXPECT_EQ(told, W(refusal.c_str()));
        EXPECT_EQ(hl::Notices().size(), notices + (OKWin->Visible() ? 0 : 1));
        EXPECT_EQ(fixtures::Exists(target), there);
        if (there) {
            EXPECT_EQ(fixtures::ReadAll(target), before);
        }
        if (OKWin->Visible()) {
            ASSERT_TRUE(hl::Click(OKWin->Button1));
        }
    }
}

}  // namespace
}  // namespace tarvel
