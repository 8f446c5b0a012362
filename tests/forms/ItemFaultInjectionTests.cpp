// Every file operation of the item editor's read, write-back, export and import made to fail in turn, on
// the headless backend over the traced files layer (FaultWalk.h), as the slot chooser's and the hero
// editor's commands in FaultInjectionTests.cpp: each failure must give exactly the report its path defines,
// leave the state described, keep the save as it was but for the bytes written before the failure, and
// leave a program that goes on working and ends through "E&xit".

#include <map>

#include "FaultWalk.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "app/Backup.h"
#include "hero/windows/SaveEditor.h"
#include "items/format/ItemTable.h"
#include "items/windows/ItemsEdit.h"
#include "platform/files/IoError.h"
#include "platform/text/ReportText.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/YNShow.h"

namespace tarvel {
namespace {

using fixtures::Bytes;
using fixtures::FileOp;
using fixtures::FileOpKind;
using fixtures::GetLe;
using fixtures::PutLe;

// Hero 2 of a three-hero save with items in every kind of slot but the helm; carried items in entries
// 1, 2 and 4. Its records, by this builder's numbering: axe 41, bow 42, sword 43, plate 44, shield 45,
// amulet 46, bracelets 47 and 48, rings 49 and 50, arrows 51; carried 52, 53, 54.
constexpr uint16_t kSword = 43, kRing1 = 49, kCarried1 = 52;

Bytes ItemSave() {
    Bytes save = fixtures::SaveWithHeroes(3, 51);
    fixtures::EquipHeroes(save, 3);
    return save;
}

ItemRecord RecordAt(const Bytes& save, int32_t at) {
    ItemRecord r;
    r.FileOffset = at;
    r.Byte1 = save[size_t(at)];
    r.Byte2 = save[size_t(at) + 1];
    r.Byte3 = save[size_t(at) + 2];
    r.Byte4 = save[size_t(at) + 3];
    r.Value5 = GetLe(save, size_t(at) + 4, 4);
    r.Value6 = GetLe(save, size_t(at) + 8, 4);
    r.Word7 = uint16_t(GetLe(save, size_t(at) + 12, 2));
    r.Word8 = uint16_t(GetLe(save, size_t(at) + 14, 2));
    return r;
}

class ItemFaults : public FaultInjection {
protected:
    void Arrive() {
        WriteIndex({"Один"});
        WriteSave(1, save);
        Start();
        ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
        ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
    }
    static bool OpenItems() { return hl::Click(SaveEdit->Button1); }

    // The op number of the last read of the 16-byte record that a seek to `at` begins, in a clean log;
    // 0 when the log reads no record there.
    static std::map<uint64_t, int> RecordsRead(const std::vector<FileOp>& clean, const std::string& path) {
        std::map<uint64_t, int> last;
        for (size_t i = 0; i < clean.size(); ++i) {
            const FileOp& op = clean[i];
            if (op.path != path || op.kind != FileOpKind::Seek || op.position >= fixtures::HeroStart(1)) continue;
            last[op.position] = op.number + 16;
        }
        return last;
    }

    const Bytes save = ItemSave();
};

TEST_F(ItemFaults, ItemRead) {
    ASSERT_NO_FATAL_FAILURE(Arrive());
    const std::vector<FileOp> clean = RunClean(OpenItems);
    ASSERT_TRUE(Items->Visible());
    const ItemModel full = ItemsModel();
    EXPECT_EQ(full[EquipmentSlot::Sword], RecordAt(save, int32_t(fixtures::ItemStart(kSword))));
    EXPECT_EQ(full.inventoryMax, 4);
    const std::map<uint64_t, int> lastRead = RecordsRead(clean, SavePath(1));
    ASSERT_EQ(lastRead.size(), 15u) << "eleven worn items and four carried entries, one of them at 4424";
    int listsEnd = 0;  // the last operation on the slot lists
    for (const FileOp& op : clean)
        if (op.path == SavePath(1) && op.position >= fixtures::HeroStart(1)) listsEnd = op.number;
    ASSERT_TRUE(hl::Click(Items->Button1));
    Walk walk;
    walk.name = "item read";
    walk.command = OpenItems;
    walk.points = Points(clean);
    walk.check = [&](const FileOp& op, int code) {
        const int n = op.number;
        ASSERT_FALSE(OnIndex(op)) << "the item read does not refresh the slot chooser";
        EXPECT_EQ(hl::Errors(), std::vector<std::string>{Told(code)});
        ASSERT_TRUE(Items->Visible());
        EXPECT_FALSE(SaveEdit->Enabled());
        const ItemModel& m = ItemsModel();
        // A record read whole equals the file's; one whose read has not begun holds zeros (an entry of
        // the list not reached yet keeps what it held).
        auto check = [&](const ItemRecord& got, const ItemRecord& whole, bool readFlag, bool cleared,
                         const char* what) {
            auto it = lastRead.find(uint64_t(whole.FileOffset));
            ASSERT_NE(it, lastRead.end()) << what;
            const bool complete = it->second < n;
            const bool begun = it->second - 16 < n;
            EXPECT_EQ(readFlag, complete) << what;
            if (complete) {
                EXPECT_EQ(got, whole) << what;
            }
            if (n > listsEnd) {
                EXPECT_EQ(got.FileOffset, whole.FileOffset) << what;
            }
            if (!begun && cleared) {
                EXPECT_EQ(ItemRecord{.FileOffset = got.FileOffset}, got) << what << " not read yet";
            }
        };
        for (EquipmentSlot s : kRecordOrder) {
            const ItemRecord& whole = full[s];
            if (!HoldsItem(whole.FileOffset)) {
                EXPECT_FALSE(m.equipmentRead[size_t(s)]);
                continue;
            }
            check(m[s], whole, m.equipmentRead[size_t(s)], true, "worn item");
        }
        for (int i = 1; i <= kInventorySize; ++i) {
            if (i > full.inventoryMax) {
                EXPECT_FALSE(m.inventoryRead[size_t(i)]) << i;
                continue;
            }
            check(m.inventory[size_t(i)], full.inventory[size_t(i)], m.inventoryRead[size_t(i)], n > listsEnd,
                  "carried item");
        }

        // Typing into one field changes that field alone: the window shows the model again after the
        // error box, so no stale text is taken over.
        ItemModel typed = m;
        typed[EquipmentSlot::Sword].Word7 = 777;
        ASSERT_TRUE(hl::Type(Items->Cell('W', 7), "777"));
        EXPECT_EQ(ItemsModel(), typed);
        // "&Save" writes the records read whole, and no other.
        ASSERT_TRUE(hl::Click(Items->Button26));
        EXPECT_FALSE(Items->Visible());
        Bytes expected = save;
        if (typed.equipmentRead[size_t(EquipmentSlot::Sword)])
            PutLe(expected, fixtures::ItemStart(kSword) + 12, 777, 2);
        EXPECT_EQ(OnDisk(), expected);
        EXPECT_EQ(hl::Errors().size(), 1u);
        if (OKWin->Visible()) {
            ASSERT_TRUE(hl::Click(OKWin->Button1));
        }
        WriteSave(1, save);
    };
    walk.restart = [&] {
        ExitWorks();
        ASSERT_NO_FATAL_FAILURE(Arrive());
    };
    WalkFaults(clean, walk);
}

TEST_F(ItemFaults, ItemSave) {
    Bytes saved = save;
    PutLe(saved, fixtures::ItemStart(kSword) + 12, 777, 2);
    PutLe(saved, fixtures::ItemStart(kRing1) + 4, 99, 4);
    saved[fixtures::ItemStart(kCarried1) + 1] = 5;
    auto arrive = [&] {
        ASSERT_NO_FATAL_FAILURE(Arrive());
        ASSERT_TRUE(OpenItems());
        ASSERT_TRUE(hl::Type(Items->Cell('W', 7), "777"));
        ASSERT_TRUE(hl::Type(Items->Cell('G', 5), "99"));
        ASSERT_TRUE(hl::Type(Items->Cell('V', 2), "5"));
    };
    // Back to the item editor with the same model: it reads the saved records, then the file is put back.
    Walk walk;
    walk.name = "item Save";
    std::vector<FileOp> clean;
    ASSERT_NO_FATAL_FAILURE(ReadyForSaveWalk({.arrive = arrive,
                                              .reopen = OpenItems,
                                              .save = []() -> ui::Button& { return Items->Button26; },
                                              .window = []() -> ui::Form& { return *Items; }},
                                             save, saved, walk, clean));
    const std::function<bool()> command = walk.command;
    ItemModel before;
    walk.before = [&](const FileOp&) { before = ItemsModel(); };
    walk.check = [&](const FileOp& op, int code) {
        EXPECT_EQ(OnDisk(), files.Patched(save, SavePath(1))) << "only the bytes written before the failure";
        EXPECT_EQ(ItemsModel(), before) << "the write-back changes no item";
        if (TakesTheCopy(clean, op)) {
            CopyFailureTold(save, saved, *Items);
            if (Items->Visible()) {
                ASSERT_TRUE(command());
                EXPECT_EQ(OnDisk(), saved);
            }
        } else if (NothingWritten(clean, op)) {
            // Before the first byte: the error alone, and no mark.
            EXPECT_EQ(hl::Errors(), std::vector<std::string>{Told(code)});
            EXPECT_EQ(OnDisk(), save);
            EXPECT_FALSE(MarkLeft());
            ASSERT_TRUE(Items->Visible()) << "the window stays open";
            ASSERT_TRUE(command());
            EXPECT_EQ(OnDisk(), saved);
            EXPECT_EQ(hl::Errors().size(), 1u);
        } else if (!OnIndex(op)) {
            EXPECT_EQ(hl::Errors(), std::vector<std::string>{HalfWrittenReport(clean, code)});
            ASSERT_TRUE(Items->Visible()) << "the window stays open";
            ASSERT_TRUE(command());
            EXPECT_EQ(OnDisk(), saved);
            EXPECT_EQ(hl::Errors().size(), 1u);
        } else {
            EXPECT_EQ(hl::Errors(), IndexReport(op, code));
            EXPECT_EQ(OnDisk(), saved);
            if (op.kind == FileOpKind::Read && op.position == 0) {
                // The open slot's name is left empty, but the hero editor keeps the save it took over,
                // with its caption and the player's unsaved heroes.
                EXPECT_TRUE(SaveEdit->Visible());
                EXPECT_EQ(SaveEdit->Caption(), "Editing - " + W("Один"));
                EXPECT_FALSE(TarvelEdit->Enabled());
            }
            // A refresh that reads the whole index again; the failure is not told twice.
            ASSERT_TRUE(hl::Paint(*TarvelEdit));
            EXPECT_EQ(hl::Errors(), IndexReport(op, code));
        }
        EXPECT_FALSE(Items->Visible());
        EXPECT_TRUE(SaveEdit->Enabled());
    };
    WalkFaults(clean, walk);
}

// Export of the sword, into a new file and over an existing one answered Yes.
TEST_F(ItemFaults, Export) {
    ASSERT_NO_FATAL_FAILURE(Arrive());
    ASSERT_TRUE(OpenItems());
    const std::string path = game / "sword.tvx";
    const std::string name = Win1251FromUtf8(path);
    Bytes record = {5, 'S', 'w', 'o', 'r', 'd'};
    record.resize(21, ' ');
    const size_t sword = fixtures::ItemStart(kSword);
    record.insert(record.end(), save.begin() + long(sword), save.begin() + long(sword) + 4);
    record.insert(record.end(), 3, 0);
    record.insert(record.end(), save.begin() + long(sword) + 4, save.begin() + long(sword) + 16);
    ASSERT_EQ(record.size(), 40u);
    const Bytes old(57, 0xEE);
    const std::string question = W("Файл ") + name + W(" существует, записать наверх?");
    const std::string creation = W("Ошибка при создании Файла ") + name + "!";

    enum class After { Absent, Old, Empty, Record };
    struct Case {
        bool existing;
        FileOpKind kind;
        bool create;
        bool reported;
        const std::string* message;  // the text the message and question windows last had, or null
        After file;
    };
    const std::string none;
    // The operations of the two clean runs, in order, and what the failure of each leaves.
    const Case cases[] = {
        {false, FileOpKind::Open, false, false, &none, After::Record},  // absent anyway
        {false, FileOpKind::Open, true, false, &creation, After::Absent},
        {false, FileOpKind::Write, false, true, &none, After::Empty},
        {false, FileOpKind::Close, false, true, &none, After::Record},
        {true, FileOpKind::Open, false, false, &none, After::Record},  // counts as absent: no question
        {true, FileOpKind::Close, false, true, &none, After::Old},
        {true, FileOpKind::Open, true, false, &creation, After::Old},
        {true, FileOpKind::Write, false, true, &question, After::Empty},
        {true, FileOpKind::Close, false, true, &question, After::Record},
    };
    const ItemModel model = ItemsModel();
    auto prepare = [&](bool existing) {
        if (existing) {
            fixtures::WriteAll(path, old);
            hl::AnswerModal([](ui::Form&) { hl::Click(YNWin->Yes); });
        } else {
            fixtures::Remove(path);
        }
        Shared().messageText.Assign("");
    };
    auto command = [&] {
        hl::AnswerFileDialog(path);
        return hl::Click(Items->ExportButton('W'));
    };
    for (bool existing : {false, true}) {
        if (existing) {
            ASSERT_NO_FATAL_FAILURE(Arrive());
            ASSERT_TRUE(OpenItems());
        }
        prepare(existing);
        const std::vector<FileOp> clean = RunClean(command);
        std::vector<const Case*> course;
        for (const Case& x : cases)
            if (x.existing == existing) course.push_back(&x);
        std::vector<int> own;  // the numbers of the operations on the exchange file
        for (const FileOp& op : clean)
            if (op.path == path) own.push_back(op.number);
        ASSERT_EQ(own.size(), course.size());
        // The question window's going uncovers the windows below, and the slot chooser refreshes: a failure
        // there is the refresh's own, and the export is done by then.
        Case asDone{};
        const Case* c = &asDone;
        std::vector<std::string> told;
        Walk walk;
        walk.name = existing ? "export over an existing file" : "export into a new file";
        walk.command = command;
        walk.points = Points(clean);
        walk.thinSecondCode = false;
        walk.trace = existing ? ", file there" : "";
        walk.before = [&](const FileOp& op) {
            asDone = {existing, op.kind, op.create, false, existing ? &question : &none, After::Record};
            c = &asDone;
            if (!OnIndex(op)) {
                c = course[size_t(std::find(own.begin(), own.end(), op.number) - own.begin())];
                ASSERT_EQ(op.kind, c->kind);
                ASSERT_EQ(op.create, c->create);
            }
            // A failed check of an existing file leaves the queued answer unused: start afresh.
            ASSERT_NO_FATAL_FAILURE(Arrive());
            ASSERT_TRUE(OpenItems());
            prepare(existing);
        };
        walk.check = [&](const FileOp& op, int code) {
            told = OnIndex(op)   ? IndexReport(op, code)
                   : c->reported ? std::vector<std::string>{Told(code)}
                                 : std::vector<std::string>{};
            EXPECT_EQ(hl::Errors(), told);
            EXPECT_EQ(Shared().messageText.Str(), *c->message);
            EXPECT_EQ(OKWin->Visible(), c->message == &creation);
            switch (c->file) {
                case After::Absent:
                    EXPECT_FALSE(fixtures::Exists(path));
                    break;
                case After::Old:
                    EXPECT_EQ(fixtures::ReadAll(path), old);
                    break;
                case After::Empty:
                    EXPECT_EQ(fixtures::ReadAll(path), Bytes{});
                    break;
                case After::Record:
                    EXPECT_EQ(fixtures::ReadAll(path), record);
                    break;
            }
            EXPECT_EQ(ItemsModel(), model) << "an export changes nothing in memory";
            EXPECT_EQ(OnDisk(), save);
            EXPECT_TRUE(Items->Visible());
            // The program goes on: the export works again, and the program ends.
            if (OKWin->Visible()) {
                ASSERT_TRUE(hl::Click(OKWin->Button1));
            }
            fixtures::Remove(path);
            ASSERT_TRUE(command());
            EXPECT_EQ(fixtures::ReadAll(path), record);
            EXPECT_EQ(hl::Errors(), told);
        };
        walk.restartEvery = 1;
        walk.restart = [&] { ExitWorks(); };
        WalkFaults(clean, walk);
        if (HasFatalFailure()) return;
    }
}

// Import of a ring file into ring 1.
TEST_F(ItemFaults, Import) {
    ASSERT_NO_FATAL_FAILURE(Arrive());
    const std::string path = game / "ring.tvx";
    Bytes file = {4, 'R', 'i', 'n', 'g'};
    file.resize(21, ' ');
    const Bytes data = {8, 77,   66,   55,   1,    2,    3,    4, 3, 2,
                        1, 0xFE, 0xFF, 0xFF, 0xFF, 0x92, 0x10, 9, 0};  // reserved 1 2 3
    file.insert(file.end(), data.begin(), data.end());
    ASSERT_EQ(file.size(), 40u);
    fixtures::WriteAll(path, file);
    const int32_t ringAt = int32_t(fixtures::ItemStart(kRing1));
    const ItemRecord taken{.FileOffset = ringAt,
                           .Byte1 = 8,
                           .Byte2 = 77,
                           .Byte3 = 66,
                           .Byte4 = 55,
                           .Value5 = 0x01020304,
                           .Value6 = 0xFFFFFFFE,
                           .Word7 = 0x1092,
                           .Word8 = 9};
    auto command = [&] {
        hl::AnswerFileDialog(path);
        return hl::Click(Items->ImportButton('G'));
    };
    ASSERT_TRUE(OpenItems());
    const std::vector<FileOp> clean = RunClean(command);
    ASSERT_EQ(clean.size(), 3u);
    EXPECT_EQ(ItemsModel()[EquipmentSlot::Ring1], taken);
    std::vector<int> every;
    every.reserve(clean.size());
    for (const FileOp& op : clean) every.push_back(op.number);
    ItemModel before;
    Walk walk;
    walk.name = "import";
    walk.command = command;
    walk.points = every;
    walk.thinSecondCode = false;
    walk.before = [&](const FileOp&) {
        ASSERT_TRUE(hl::Click(Items->Button1));
        ASSERT_TRUE(OpenItems());  // read afresh
        before = ItemsModel();
        ASSERT_EQ(before[EquipmentSlot::Ring1], RecordAt(save, ringAt));
    };
    walk.check = [&](const FileOp& op, int code) {
        // A file that does not open is told in the message window. A failing read or close ends the
        // command with the error report.
        const bool opens = op.kind != FileOpKind::Open;
        EXPECT_EQ(hl::Errors(), opens ? std::vector<std::string>{Told(code)} : std::vector<std::string>{});
        EXPECT_EQ(ItemsModel(), before);
        EXPECT_EQ(Items->Cell('G', 2).Text(), std::to_string(before[EquipmentSlot::Ring1].Byte2));
        EXPECT_EQ(OKWin->Visible(), !opens);
        if (!opens) {
            EXPECT_EQ(OKWin->Info.Caption(), Win1251FromUtf8("Не удалось открыть файл ") + path);
            ASSERT_TRUE(hl::Click(OKWin->Button1));
        }
        EXPECT_EQ(fixtures::ReadAll(path), file);
        EXPECT_EQ(OnDisk(), save);
        ASSERT_TRUE(command());
        EXPECT_EQ(ItemsModel()[EquipmentSlot::Ring1], taken) << "the next import works";
    };
    walk.restartEvery = 0;
    WalkFaults(clean, walk);
    if (HasFatalFailure()) return;
    ExitWorks();
}

}  // namespace
}  // namespace tarvel
