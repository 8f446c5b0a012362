// Every file operation of every command made to fail in turn, on the headless backend over the traced
// files layer (FaultWalk.h): each command first runs without a fault to count its operations, then once
// for each of them with that one failing, with two codes. Each failure must give exactly the report its
// path defines, leave the state described, keep the save as it was but for the bytes written before the
// failure, and leave a program that goes on working and ends through "E&xit".

#include <map>

#include "FaultWalk.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "app/Backup.h"
#include "hero/format/HeroBlock.h"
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
using Names = std::array<std::string, 10>;

using fixtures::PutLe;
uint32_t GetLe(const Bytes& b, size_t at, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= uint32_t(b[at + size_t(i)]) << (8 * i);
    return v;
}

// ---- Heroes as the save holds them, from this test's own table of the record -------------------------

struct HeroField {
    uint32_t offset;
    int width;
    void (*set)(HeroRecord&, uint32_t raw);
};
const HeroField kHeroFields[] = {
    {0, 1, [](HeroRecord& h, uint32_t v) { h.ClassID = uint8_t(v); }},
    {47, 1, [](HeroRecord& h, uint32_t v) { h.Level = uint8_t(v); }},
    {48, 4, [](HeroRecord& h, uint32_t v) { h.Money = int32_t(v); }},
    {52, 4, [](HeroRecord& h, uint32_t v) { h.FreeXP = int32_t(v); }},
    {56, 4, [](HeroRecord& h, uint32_t v) { h.XP = int32_t(v); }},
    {60, 2, [](HeroRecord& h, uint32_t v) { h.Fencing = uint16_t(v / 100), h.FencingRaw = uint16_t(v); }},
    {62, 2, [](HeroRecord& h, uint32_t v) { h.Bargain = uint16_t(v); }},
    {64, 2, [](HeroRecord& h, uint32_t v) { h.Accuracy = uint16_t(v / 100), h.AccuracyRaw = uint16_t(v); }},
    {66, 2, [](HeroRecord& h, uint32_t v) { h.Construction = uint16_t(v); }},
    {68, 2, [](HeroRecord& h, uint32_t v) { h.Sorcery = uint16_t(v); }},
    {70, 2, [](HeroRecord& h, uint32_t v) { h.Identification = uint16_t(v); }},
    {72, 2, [](HeroRecord& h, uint32_t v) { h.Smithy = uint16_t(v); }},
    {74, 2, [](HeroRecord& h, uint32_t v) { h.BaseSH = uint16_t(v); }},
    {76, 2, [](HeroRecord& h, uint32_t v) { h.Poisoning = uint16_t(v); }},
    {80, 2, [](HeroRecord& h, uint32_t v) { h.Dexterity2 = uint16_t(v); }},
    {82, 2, [](HeroRecord& h, uint32_t v) { h.Dexterity = uint16_t(v); }},
    {84, 2, [](HeroRecord& h, uint32_t v) { h.Charisma2 = uint16_t(v); }},
    {86, 2, [](HeroRecord& h, uint32_t v) { h.Charisma = uint16_t(v); }},
    {88, 2, [](HeroRecord& h, uint32_t v) { h.Damage = uint16_t(v / 16), h.DamageRaw = uint16_t(v); }},
    {90, 2, [](HeroRecord& h, uint32_t v) { h.Strength2 = uint16_t(v); }},
    {92, 2, [](HeroRecord& h, uint32_t v) { h.Strength = uint16_t(v); }},
    {94, 2, [](HeroRecord& h, uint32_t v) { h.Endurance2 = uint16_t(v); }},
    {96, 2, [](HeroRecord& h, uint32_t v) { h.Endurance = uint16_t(v); }},
};

// What the table held before a read: values that showing the hero leaves as they are (within every cap).
HeroRecord Sentinel() {
    HeroRecord h;
    h.ClassID = 7;
    h.Level = 11;
    h.Money = 0x5A5A5A5A;
    h.FreeXP = 0x5B5B5B5B;
    h.XP = 0x5C5C5C5C;
    h.Fencing = 600;
    h.FencingRaw = 60000;
    h.Accuracy = 601;
    h.AccuracyRaw = 60100;
    h.Damage = 97;
    h.DamageRaw = 1552;
    h.Bargain = 98;
    h.Identification = 99;
    h.Construction = h.Sorcery = h.Smithy = h.BaseSH = h.Poisoning = 0x5A5A;
    h.Dexterity = h.Charisma = h.Strength = h.Endurance = 0x4444;
    h.Dexterity2 = h.Charisma2 = h.Strength2 = h.Endurance2 = 0x4646;
    return h;
}
HeroTable SentinelTable() {
    HeroTable t;
    t.fill(Sentinel());
    return t;
}

// Hero n as a read that got the bytes of its record below `limit` leaves it: each field read whole from
// the save holds its value, the others what `before` held.
HeroRecord HeroRead(const Bytes& save, int n, uint32_t limit, const HeroRecord& before) {
    HeroRecord h = before;
    const size_t at = fixtures::HeroStart(n);
    for (const HeroField& f : kHeroFields)
        if (f.offset + uint32_t(f.width) <= limit) f.set(h, GetLe(save, at + f.offset, f.width));
    return h;
}

// What "&Save" leaves of unedited heroes 1..count: offset 78 zeroed, nothing else.
Bytes SavedUnedited(Bytes save, int count) {
    for (int n = 1; n <= count; ++n) PutLe(save, fixtures::HeroStart(n) + 78, 0, 2);
    return save;
}

std::string Translated(const std::string& utf8) {
    std::string s = Win1251FromUtf8(utf8);
    s.resize(50, '\0');
    return s;
}
std::string Raw(const std::string& utf8, size_t count) {
    Bytes b = fixtures::IndexName(utf8);
    return std::string(b.begin(), b.begin() + long(count));
}

struct ButtonLook {
    std::string caption;
    bool enabled;
    bool operator==(const ButtonLook&) const = default;
};
std::vector<ButtonLook> Buttons() {
    std::vector<ButtonLook> look;
    for (int k = 1; k <= 10; ++k)
        look.push_back({TarvelEdit->SlotButton(k).Caption(), TarvelEdit->SlotButton(k).Enabled()});
    return look;
}
std::vector<std::string> SlotNames() {
    std::vector<std::string> names;
    for (int k = 1; k <= 10; ++k) names.push_back(Shared().slotNames[k].Str());
    return names;
}

// The refresh, dispatched as the event loop dispatches a paint; the state it leaves is looked at before
// the paint that the error box's going causes.
TEST_F(FaultInjection, SlotChooserRefresh) {
    const Names a = {"Один", "Два"};
    const Names b = {"Первый", "", "Третий"};
    WriteIndex(a);
    WriteSave(1, fixtures::SaveWithHeroes(2, 3));
    Start();
    WriteIndex(b);
    auto refresh = [] {
        ui::App().Dispatch(TarvelEdit->onPaint);
        return true;
    };
    const std::vector<FileOp> clean = RunClean(refresh);
    ASSERT_EQ(clean.size(), 502u);
    EXPECT_EQ(SlotNames()[0], Translated("Первый"));
    const Names* now = &b;  // the names the last complete refresh read
    const Names* next = &a;
    WriteIndex(*next);
    std::vector<ButtonLook> before;
    Walk walk;
    walk.name = "slot chooser refresh";
    walk.command = refresh;
    walk.points = Points(clean, true);
    walk.before = [&](const FileOp&) { before = Buttons(); };
    walk.check = [&](const FileOp& op, int code) {
        EXPECT_EQ(hl::Errors(), IndexReport(op, code));

        std::vector<std::string> names(10);
        for (int k = 0; k < 10; ++k) names[size_t(k)] = Translated((*now)[size_t(k)]);
        if (op.kind == FileOpKind::Read) {
            const size_t slot = size_t(op.position / 50), got = size_t(op.position % 50);
            for (size_t k = 0; k < slot; ++k) names[k] = Translated((*next)[k]);
            names[slot] = Raw((*next)[slot], got);
        } else if (op.kind == FileOpKind::Close) {
            for (size_t k = 0; k < 10; ++k) names[k] = Translated((*next)[k]);
        }
        EXPECT_EQ(SlotNames(), names);
        if (op.kind == FileOpKind::Open) {
            for (int k = 1; k <= 10; ++k) EXPECT_EQ(Shared().slotEnabled[k], !(*now)[size_t(k - 1)].empty());
        } else {
            for (int k = 1; k <= 10; ++k) EXPECT_TRUE(Shared().slotEnabled[k]) << "until a complete refresh";
        }
        EXPECT_EQ(Buttons(), before) << "a failing refresh leaves the buttons as they were";

        // The program goes on: the next refresh reads the whole index, and tells nothing more.
        ASSERT_TRUE(hl::Paint(*TarvelEdit));
        EXPECT_EQ(hl::Errors(), IndexReport(op, code));
        for (int k = 1; k <= 10; ++k) {
            const std::string& name = (*next)[size_t(k - 1)];
            EXPECT_EQ(TarvelEdit->SlotButton(k).Enabled(), !name.empty());
            EXPECT_EQ(TarvelEdit->SlotButton(k).Caption(),
                      name.empty() ? before[size_t(k - 1)].caption : W(name.c_str()));
        }
        std::swap(now, next);
        WriteIndex(*next);
    };
    walk.restart = [&] {
        ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
        ASSERT_TRUE(SaveEdit->Visible());
        ASSERT_TRUE(hl::CloseBox(*SaveEdit));
        ExitWorks();
        WriteIndex(a);
        Start();
        now = &a;
        next = &b;
        WriteIndex(*next);
    };
    WalkFaults(clean, walk);
}

// A click on a slot: the save opens, the slot chooser refreshes as it loses the focus, the hero editor
// reads the heroes.
TEST_F(FaultInjection, OpeningASlotAndReadingItsHeroes) {
    const Bytes save = fixtures::SaveWithHeroes(3, 31);
    auto arrive = [&] {
        WriteIndex({"Один", "Два"});
        WriteSave(1, save);
        Start();
    };
    arrive();
    auto open = [] { return hl::Click(TarvelEdit->Button01); };
    Heroes().heroTable = SentinelTable();
    const std::vector<FileOp> clean = RunClean(open);
    ASSERT_TRUE(SaveEdit->Visible());
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(Heroes().heroTable[n], HeroRead(save, n, 256, Sentinel())) << n;
    for (int n = 5; n <= 10; ++n) EXPECT_EQ(Heroes().heroTable[n], Sentinel()) << n;
    ASSERT_TRUE(hl::CloseBox(*SaveEdit));
    int maxBefore = 0;
    Walk walk;
    walk.name = "opening a slot and reading its heroes";
    walk.command = open;
    walk.points = Points(clean);
    walk.before = [&](const FileOp&) {
        Heroes().heroTable = SentinelTable();
        maxBefore = SaveEdit->CharPos.Max();
    };
    walk.check = [&](const FileOp& op, int code) {
        EXPECT_EQ(OnDisk(), save) << "reading changes nothing";
        if (op.path == SavePath(1) && op.kind == FileOpKind::Open) {
            EXPECT_TRUE(hl::Errors().empty()) << "a save that does not open is marked, not reported";
            EXPECT_EQ(TarvelEdit->Button01.Caption(), W("- ошибка чтения -"));
            EXPECT_FALSE(TarvelEdit->Button01.Enabled());
            EXPECT_FALSE(SaveEdit->Visible());
            EXPECT_FALSE(Shared().saveFile->IsOpen());
            EXPECT_EQ(Shared().currentSlot, 1);
            EXPECT_EQ(Heroes().heroTable, SentinelTable());
            ASSERT_TRUE(hl::Paint(*TarvelEdit));
            EXPECT_EQ(TarvelEdit->Button01.Caption(), W("Один"));
            EXPECT_TRUE(TarvelEdit->Button01.Enabled());
        } else if (OnIndex(op)) {
            EXPECT_EQ(hl::Errors(), IndexReport(op, code));
            EXPECT_EQ(OnDisk(), save);
            if (op.kind == FileOpKind::Read && op.position == 0) {
                // The read failed before the first byte of the open slot's name: the name is empty,
                // which to the hero editor means that no save is open. It reads no hero, and its next
                // paint closes it; once the index reads again, the slot opens.
                EXPECT_EQ(Heroes().heroTable, SentinelTable());
                EXPECT_FALSE(SaveEdit->Visible());
                EXPECT_FALSE(Shared().heroEditorActive);
                EXPECT_TRUE(TarvelEdit->Enabled());
                ASSERT_TRUE(hl::Paint(*TarvelEdit));
                ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
                EXPECT_EQ(hl::Errors().size(), 1u);
            }
            ASSERT_TRUE(SaveEdit->Visible()) << "the hero editor opens all the same";
            EXPECT_EQ(SaveEdit->HeroCount(), 3);
            for (int h = 1; h <= 4; ++h) EXPECT_EQ(Heroes().heroTable[h], HeroRead(save, h, 256, Sentinel()));
            ASSERT_TRUE(hl::CloseBox(*SaveEdit));
        } else {
            // The hero whose record the failing operation works on, and how far its read got.
            const int hero = int((op.position - kHeroBlockBase) / kHeroRecordSize);
            const uint32_t limit = uint32_t(op.position - fixtures::HeroStart(hero));
            EXPECT_EQ(hl::Errors(), std::vector<std::string>{Told(code)});
            ASSERT_TRUE(SaveEdit->Visible());
            EXPECT_TRUE(Shared().heroEditorActive);
            EXPECT_FALSE(TarvelEdit->Enabled());
            EXPECT_EQ(SaveEdit->CharPos.Max(), maxBefore) << "the selector keeps its range";
            for (int h = 1; h < hero; ++h) EXPECT_EQ(Heroes().heroTable[h], HeroRead(save, h, 256, Sentinel())) << h;
            EXPECT_EQ(Heroes().heroTable[hero], HeroRead(save, hero, limit, Sentinel()));
            for (int h = hero + 1; h <= 10; ++h) EXPECT_EQ(Heroes().heroTable[h], Sentinel()) << h;
            // "&Save" writes the heroes read whole, and no other.
            ASSERT_TRUE(hl::Click(SaveEdit->Save));
            EXPECT_FALSE(SaveEdit->Visible());
            EXPECT_EQ(OnDisk(), SavedUnedited(save, std::min(hero - 1, 3)));
            EXPECT_EQ(hl::Errors().size(), 1u);
            WriteSave(1, save);
        }
    };
    walk.restart = [&] {
        ExitWorks();
        arrive();
    };
    WalkFaults(clean, walk);
}

// "&Save" of the hero editor: each hero is opened anew, then written byte by byte; the slot chooser
// refreshes when it gets the focus back.
TEST_F(FaultInjection, HeroSave) {
    const Bytes save = fixtures::SaveWithHeroes(3, 41);
    Bytes saved = SavedUnedited(save, 3);
    PutLe(saved, fixtures::HeroStart(1) + 48, 500, 4);
    saved[fixtures::HeroStart(2) + 47] = 7;
    const fixtures::HeroBytes third = fixtures::SampleHero(3);
    PutLe(saved, fixtures::HeroStart(3) + 86, 20, 2);
    PutLe(saved, fixtures::HeroStart(3) + 84, uint32_t(third.charisma2 + 20 - third.charisma), 2);

    auto arrive = [&] {
        WriteIndex({"Один"});
        WriteSave(1, save);
        Start();
        ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
        ASSERT_TRUE(hl::Type(SaveEdit->MoneyX, "500"));
        ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
        ASSERT_TRUE(hl::Type(SaveEdit->Level, "7"));
        ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
        ASSERT_TRUE(hl::Type(SaveEdit->Charisma, "20"));
    };
    // Back to the editor over the original save with the same edits: the heroes read from the saved
    // file are the edited ones, and the file is then put back.
    // The first Save takes the copy that every later one finds the save the same as.
    ASSERT_NO_FATAL_FAILURE(arrive());
    ASSERT_TRUE(hl::Click(SaveEdit->Save));
    const std::set<std::string> backup = BackupNow();
    auto rewind = [&] {
        ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
        ASSERT_TRUE(SaveEdit->Visible());
        PutBack(1, save, backup);
    };
    ASSERT_NO_FATAL_FAILURE(rewind());
    // Each Save as the first of a run.
    auto command = [] {
        ResetBackups();
        return hl::Click(SaveEdit->Save);
    };
    const std::vector<FileOp> clean = RunClean(command);
    ASSERT_EQ(OnDisk(), saved);
    ASSERT_FALSE(SaveEdit->Visible());
    ASSERT_NO_FATAL_FAILURE(rewind());
    Walk walk;
    walk.name = "hero Save";
    walk.command = command;
    walk.points = Points(clean);
    walk.check = [&](const FileOp& op, int code) {
        EXPECT_EQ(OnDisk(), files.Patched(save, SavePath(1))) << "only the bytes written before the failure";
        if (TakesTheCopy(clean, op)) {
            CopyFailureTold(save, saved, *SaveEdit);
            if (SaveEdit->Visible()) {
                ASSERT_TRUE(hl::Click(SaveEdit->Save));
                EXPECT_EQ(OnDisk(), saved) << "the next try writes every hero";
            }
            EXPECT_FALSE(SaveEdit->Visible());
        } else if (!OnIndex(op)) {
            // A reopen that fails leaves the save closed: the seek after it is what fails.
            const int told = op.kind == FileOpKind::Open ? kIoFileNotOpen : code;
            EXPECT_EQ(hl::Errors(), std::vector<std::string>{HalfWrittenReport(clean, told)});
            ASSERT_TRUE(SaveEdit->Visible()) << "the window stays open for another try";
            EXPECT_FALSE(TarvelEdit->Enabled());
            ASSERT_TRUE(hl::Click(SaveEdit->Save));
            EXPECT_EQ(OnDisk(), saved) << "the next try writes every hero";
            EXPECT_FALSE(SaveEdit->Visible());
            EXPECT_EQ(hl::Errors().size(), 1u);
        } else {
            EXPECT_EQ(hl::Errors(), IndexReport(op, code));
            EXPECT_EQ(OnDisk(), saved);
            EXPECT_FALSE(SaveEdit->Visible());
            EXPECT_TRUE(TarvelEdit->Enabled());
        }
    };
    walk.restart = [&] {
        ExitWorks();
        PutBackupBack(backup);
        ASSERT_NO_FATAL_FAILURE(arrive());
    };
    walk.rewind = rewind;
    WalkFaults(clean, walk);
}

// ---- Items ---------------------------------------------------------------------------------------------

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
    // The first Save takes the copy that every later one finds the save the same as.
    ASSERT_NO_FATAL_FAILURE(arrive());
    ASSERT_TRUE(hl::Click(Items->Button26));
    const std::set<std::string> backup = BackupNow();
    auto rewind = [&] {
        ASSERT_TRUE(OpenItems());
        ASSERT_TRUE(Items->Visible());
        PutBack(1, save, backup);
    };
    ASSERT_NO_FATAL_FAILURE(rewind());
    // Each Save as the first of a run.
    auto command = [] {
        ResetBackups();
        return hl::Click(Items->Button26);
    };
    const std::vector<FileOp> clean = RunClean(command);
    ASSERT_EQ(OnDisk(), saved);
    ASSERT_FALSE(Items->Visible());
    ASSERT_NO_FATAL_FAILURE(rewind());
    ItemModel before;
    Walk walk;
    walk.name = "item Save";
    walk.command = command;
    walk.points = Points(clean);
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
    walk.restart = [&] {
        ExitWorks();
        PutBackupBack(backup);
        ASSERT_NO_FATAL_FAILURE(arrive());
    };
    walk.rewind = rewind;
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
