// Every file operation of the slot chooser's and the hero editor's commands made to fail in turn (the item
// editor's are in ItemFaultInjectionTests.cpp), on the headless backend over the traced files layer
// (FaultWalk.h): each command first runs without a fault to count its operations, then once for each of them
// with that one failing, with two codes. Each failure must give exactly the report its path defines, leave
// the state described, keep the save as it was but for the bytes written before the failure, and leave a
// program that goes on working and ends through "E&xit".

#include "FaultWalk.h"
#include "SaveFile.h"
#include "app/Backup.h"
#include "hero/format/HeroBlock.h"
#include "hero/windows/SaveEditor.h"
#include "platform/files/IoError.h"
#include "platform/text/ReportText.h"

namespace tarvel {
namespace {

using fixtures::Bytes;
using fixtures::FileOp;
using fixtures::FileOpKind;
using Names = std::array<std::string, 10>;

using fixtures::GetLe;
using fixtures::PutLe;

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
    Walk walk;
    walk.name = "hero Save";
    std::vector<FileOp> clean;
    ASSERT_NO_FATAL_FAILURE(ReadyForSaveWalk({.arrive = arrive,
                                              .reopen = [] { return hl::Click(TarvelEdit->Button01); },
                                              .save = []() -> ui::Button& { return SaveEdit->Save; },
                                              .window = []() -> ui::Form& { return *SaveEdit; }},
                                             save, saved, walk, clean));
    walk.check = [&](const FileOp& op, int code) {
        EXPECT_EQ(OnDisk(), files.Patched(save, SavePath(1))) << "only the bytes written before the failure";
        if (TakesTheCopy(clean, op)) {
            CopyFailureTold(save, saved, *SaveEdit);
            if (SaveEdit->Visible()) {
                ASSERT_TRUE(hl::Click(SaveEdit->Save));
                EXPECT_EQ(OnDisk(), saved) << "the next try writes every hero";
            }
            EXPECT_FALSE(SaveEdit->Visible());
        } else if (NothingWritten(clean, op)) {
            // Before the first byte: a reopen that fails leaves the save closed, and the seek after it is
            // what fails; the error alone is told, and no mark stays.
            const int told = op.kind == FileOpKind::Open ? kIoFileNotOpen : code;
            EXPECT_EQ(hl::Errors(), std::vector<std::string>{Told(told)});
            EXPECT_EQ(OnDisk(), save);
            EXPECT_FALSE(MarkLeft());
            ASSERT_TRUE(SaveEdit->Visible()) << "the window stays open for another try";
            ASSERT_TRUE(hl::Click(SaveEdit->Save));
            EXPECT_EQ(OnDisk(), saved) << "the next try writes every hero";
            EXPECT_FALSE(SaveEdit->Visible());
            EXPECT_EQ(hl::Errors().size(), 1u);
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
    WalkFaults(clean, walk);
}

}  // namespace
}  // namespace tarvel
