// The copies that "&Save" of the hero editor and of the item editor take before their first write: one per
// save and run, of the save as it was; and a copy that fails, which stops the write.

#include <filesystem>
#include <map>

#include "EditedWindows.h"
#include "EditorSession.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "app/Backup.h"
#include "app/SaveGuard.h"
#include "hero/windows/SaveEditor.h"
#include "items/windows/ItemsEdit.h"
#include "platform/text/CodePage.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/TarvelEditor.h"
#include "shell/windows/YNShow.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

class BackupOnSave : public EditorSession {
protected:
    void SetUp() override {
        WriteIndex({"Один", "Два"});
        original0 = fixtures::SaveWithHeroes(3, 7);
        fixtures::EquipHeroes(original0, 3);
        original1 = fixtures::SaveWithHeroes(2, 8);
        WriteSave(1, original0);
        WriteSave(2, original1);
    }

    Bytes OnDisk(int slot) { return fixtures::ReadAll(game.Path() + "TARVEL.SA" + char('0' + slot - 1)); }
    // The files in the Backup folder by name, with their bytes, but for the writers' lock file; empty when
    // there is no such folder.
    std::map<std::string, Bytes> Copies() {
        std::map<std::string, Bytes> copies;
        fs::path folder = fs::path(game.Path()) / "Backup";
        if (!fs::exists(folder)) return copies;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            if (e.path().filename() != kLockFileName)
                copies[e.path().filename().string()] = fixtures::ReadAll(e.path().string());
        return copies;
    }
    // The copies of one save, oldest first.
    std::vector<Bytes> CopiesOf(const std::string& save) {
        std::vector<Bytes> found;
        for (const auto& [name, bytes] : Copies())
            if (name.rfind(save + ".", 0) == 0) found.push_back(bytes);
        return found;
    }
    void OpenSlot(ui::Button& button) {
        ASSERT_TRUE(hl::Click(button));
        ASSERT_TRUE(SaveEdit->Visible());
    }
    void SaveHeroes() {
        ASSERT_TRUE(hl::Click(SaveEdit->Save));
        ASSERT_FALSE(SaveEdit->Visible());
    }

    Bytes original0, original1;
};

// Each write finds the save as it is just before it in a copy: a new one when the save changed since the
// newest copy (the program's own earlier Save changes it too), none when the newest holds it already.
TEST_F(BackupOnSave, EachWriteFindsTheSaveInACopyTakenJustBeforeIt) {
    Start();
    OpenSlot(TarvelEdit->Button01);
    ASSERT_TRUE(hl::Type(SaveEdit->MoneyX, "4321"));
    SaveHeroes();
    const Bytes afterFirst = OnDisk(1);
    ASSERT_NE(afterFirst, original0);
    EXPECT_EQ(CopiesOf("TARVEL.SA0"), std::vector<Bytes>{original0});

    OpenSlot(TarvelEdit->Button01);
    ASSERT_TRUE(hl::Type(SaveEdit->MoneyX, "5"));
    ASSERT_TRUE(hl::Click(SaveEdit->Button1));
    ASSERT_TRUE(hl::Click(Items->Button26));  // the item editor's "&Save": the save as the first Save left it
    SaveHeroes();                             // the items wrote the same bytes: the newest copy holds them
    OpenSlot(TarvelEdit->Button02);
    SaveHeroes();
    EXPECT_EQ(Copies().size(), 3u);
    EXPECT_EQ(CopiesOf("TARVEL.SA0"), (std::vector<Bytes>{afterFirst, original0}))
        << "the later writes of the run find the save in a copy of it as the first one left it";
    EXPECT_EQ(CopiesOf("TARVEL.SA1"), std::vector<Bytes>{original1});
    EXPECT_TRUE(hl::Errors().empty());

    const Bytes afterRun = OnDisk(1);
    TearDown();
    Start();  // the next run copies again
    OpenSlot(TarvelEdit->Button01);
    SaveHeroes();
    std::vector<Bytes> copies = CopiesOf("TARVEL.SA0");
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies, (std::vector<Bytes>{afterFirst, afterRun, original0}))
        << "the first copy is the original, the next ones are numbered";
    EXPECT_EQ(Copies().size(), 4u);
    EXPECT_TRUE(hl::Errors().empty());
}

TEST_F(BackupOnSave, TheItemEditorsSaveCopiesTheSaveBeforeItWrites) {
    Start();
    OpenSlot(TarvelEdit->Button01);
    ASSERT_TRUE(hl::Click(SaveEdit->Button1));
    ASSERT_TRUE(Items->Visible());
    ASSERT_TRUE(hl::Click(Items->Button26));
    EXPECT_FALSE(Items->Visible());
    EXPECT_EQ(Copies(), (std::map<std::string, Bytes>{{Copies().begin()->first, original0}}));
    SaveHeroes();
    EXPECT_EQ(CopiesOf("TARVEL.SA0"), std::vector<Bytes>{original0});
    EXPECT_TRUE(hl::Errors().empty());
}

TEST_F(BackupOnSave, ASaveWithoutHeroesIsNeitherWrittenNorCopied) {
    const Bytes empty = fixtures::SaveWithHeroes(0, 9);
    WriteSave(1, empty);
    Start();
    OpenSlot(TarvelEdit->Button01);
    SaveHeroes();
    EXPECT_EQ(OnDisk(1), empty);
    EXPECT_FALSE(fs::exists(fs::path(game.Path()) / "Backup"));
    EXPECT_TRUE(hl::Errors().empty());
}

// A file where the Backup folder should be: the copy cannot be made.
TEST_F(BackupOnSave, WhenTheCopyFailsNothingIsWrittenAndTheWindowStays) {
    struct Case {
        const char* name;
        std::function<ui::Form&()> open;
        std::function<ui::Button&()> save;
    };
    const Case cases[] = {
        {"hero editor",
         [] {
             EXPECT_TRUE(hl::Click(TarvelEdit->Button01));
             EXPECT_TRUE(hl::Type(SaveEdit->MoneyX, "999"));
             return std::ref<ui::Form>(*SaveEdit);
         },
         []() -> ui::Button& { return SaveEdit->Save; }},
        {"item editor",
         [] {
             EXPECT_TRUE(hl::Click(TarvelEdit->Button01));
             EXPECT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
             EXPECT_TRUE(hl::Click(SaveEdit->Button1));
             EXPECT_TRUE(hl::Type(Items->Cell('W', 7), "17"));  // the sword's seventh value
             return std::ref<ui::Form>(*Items);
         },
         []() -> ui::Button& { return Items->Button26; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::WriteAll(game / "Backup", {'x'});
        Start();
        ui::Form& window = c.open();
        ASSERT_TRUE(window.Visible());
        hl::ClearErrors();
        ASSERT_TRUE(hl::Click(c.save()));
        EXPECT_EQ(hl::Errors(), std::vector<std::string>{Win1251FromUtf8("Резервная копия TARVEL.SA0 не сделана: " +
                                                                         game.Path() + "Backup - файл, а не папка.")});
        EXPECT_EQ(OnDisk(1), original0);
        EXPECT_TRUE(window.Visible());
        EXPECT_EQ(fixtures::ReadAll(game / "Backup"), Bytes{'x'});

        // With the way cleared, the same click copies and writes.
        fixtures::Remove(game / "Backup");
        ASSERT_TRUE(hl::Click(c.save()));
        EXPECT_FALSE(window.Visible());
        EXPECT_NE(OnDisk(1), original0) << "the edit is written now";
        EXPECT_EQ(CopiesOf("TARVEL.SA0"), std::vector<Bytes>{original0});
        EXPECT_EQ(hl::Errors().size(), 1u);
        TearDown();
        fixtures::Remove(game / "Backup");
        WriteSave(1, original0);
    }
}

// Another program writes the save between the window's read and its "&Save": the question comes first;
// No writes nothing and keeps the edits, Yes writes over it.
TEST_F(BackupOnSave, ASaveChangedOnDiskSinceTheReadIsAskedAbout) {
    const std::string question = Win1251FromUtf8("Сохранение изменено извне после чтения. Перезаписать?");
    for (const editedwindows::EditedWindow& c : editedwindows::kEditedWindows) {
        SCOPED_TRACE(c.name);
        WriteSave(1, original0);
        Start();
        c.openAndEdit();
        // The other program: one byte more at the end.
        Bytes changed = original0;
        changed.push_back(0x42);
        WriteSave(1, changed);

        std::string asked;
        hl::AnswerModal([&](ui::Form&) {
            asked = Shared().messageText.Str();
            hl::Click(YNWin->No);
        });
        ASSERT_TRUE(hl::Click(c.save()));
        EXPECT_EQ(asked, question);
        EXPECT_EQ(OnDisk(1), changed) << "No writes nothing";
        EXPECT_TRUE(c.form().Visible()) << "and keeps the window with its edits";
        EXPECT_TRUE(CopiesOf("TARVEL.SA0").empty());

        hl::AnswerModal([](ui::Form&) { hl::Click(YNWin->Yes); });
        ASSERT_TRUE(hl::Click(c.save()));
        EXPECT_FALSE(c.form().Visible());
        EXPECT_NE(OnDisk(1), changed);
        EXPECT_EQ(OnDisk(1).size(), changed.size()) << "written over in place";
        EXPECT_EQ(CopiesOf("TARVEL.SA0"), std::vector<Bytes>{changed}) << "the copy is of the save as it was";
        EXPECT_TRUE(hl::Errors().empty());
        TearDown();
        fs::remove_all(fs::path(game.Path()) / "Backup");
    }
}

// The program's own Save of one window does not count as another program's change for the other.
TEST_F(BackupOnSave, TheProgramsOwnSaveAsksNothing) {
    Start();
    OpenSlot(TarvelEdit->Button01);
    ASSERT_TRUE(hl::Type(SaveEdit->MoneyX, "77"));
    ASSERT_TRUE(hl::Click(SaveEdit->Button1));
    ASSERT_TRUE(hl::Click(Items->Button26));  // the item editor writes the save
    SaveHeroes();                             // no question: a modal without an answer would fail it
    EXPECT_TRUE(hl::Errors().empty());
}

// Writes that were cut short are told at the next start, in a box that wraps: each save and the copy from
// before its write, whole.
TEST_F(BackupOnSave, AnInterruptedWriteIsToldAtStartUp) {
    Start();
    OpenSlot(TarvelEdit->Button01);
    SaveHeroes();
    OpenSlot(TarvelEdit->Button02);
    SaveHeroes();
    TearDown();
    std::vector<std::string> copies;
    for (const auto& [name, bytes] : Copies()) copies.push_back(name);
    ASSERT_EQ(copies.size(), 2u);
    for (const std::string& copy : copies) fixtures::WriteAll(game / ("Backup/" + copy + ".writing"), {});
    Start();
    EXPECT_FALSE(OKWin->Visible()) << "not the one-line message window";
    ASSERT_EQ(hl::Notices().size(), 1u);
    std::string told;
    for (const std::string& copy : copies) {
        if (!told.empty()) told += "\n\n";
        const std::string save = copy.substr(0, 10);
        told += "Запись в ";
        told += save;
        told += " была прервана:\nсохранение может быть записано не полностью.\n";
        told += game.Path() + save;
        told += "\nКопия до записи:\n";
        told += game.Path() + "Backup/" + copy;
    }
    EXPECT_EQ(Utf8FromWin1251(hl::Notices()[0]), told);
}

}  // namespace
}  // namespace tarvel
