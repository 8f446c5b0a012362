// Files of every length: saves that end at every byte of the hero block and of every item record in use,
// indexes of 0 to 500 bytes, exchange files of 0 to 41 bytes. Where a read fails the editor tells it in
// one error box and goes on; after "&Save" every byte of the save is the one it was, but for bytes the
// editor owns and has read, and the file keeps its length.

#include <cstring>
#include <set>

#include "FaultySession.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "hero/windows/SaveEditor.h"
#include "items/format/ItemTable.h"
#include "items/windows/ItemsEdit.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/YNShow.h"

namespace tarvel {
namespace {

using fixtures::Bytes;
using fixtures::FileOp;
using fixtures::FileOpKind;
using Logging = fixtures::TracedFiles::Logging;

const std::string kShort = "Read beyond end of file.";

Bytes Prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n)); }

uint16_t Word(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

class FileLengths : public FaultySession {
protected:
    // The bytes that reads took from the file at path, as the notes tell.
    std::set<uint64_t> BytesRead(const std::string& path) const {
        std::set<uint64_t> read;
        for (const FileOp& op : files.Log())
            if (op.kind == FileOpKind::Read && op.path == path && op.failedWith == 0 && !op.raised)
                for (uint64_t i = 0; i < op.size; ++i) read.insert(op.position + i);
        return read;
    }

    // Every byte is the one it was, unless the editor owns it and has read it (read: what the window read,
    // before its Save's copy reads the whole save); the length is the same.
    void OnlyOwnedBytesItReadChanged(const Bytes& before, const std::function<bool(size_t)>& owned,
                                     const std::set<uint64_t>& read) {
        const Bytes after = OnDisk();
        ASSERT_EQ(after.size(), before.size()) << "the save keeps its length";
        int wrong = 0;
        constexpr size_t kBlock = 4096;  // equal blocks are passed over whole
        for (size_t i = 0; i < after.size() && wrong < 5; ++i) {
            if (i % kBlock == 0) {
                const size_t n = std::min(kBlock, after.size() - i);
                if (std::memcmp(after.data() + i, before.data() + i, n) == 0) {
                    i += n - 1;
                    continue;
                }
            }
            if (after[i] == before[i]) continue;
            if (owned(i) && read.count(i) != 0) continue;
            ADD_FAILURE() << "byte " << i << " changed from " << int(before[i]) << " to " << int(after[i])
                          << (owned(i) ? ", never read" : ", not the editor's");
            ++wrong;
        }
    }

    // Slot 1 named, the index then gone: the name stays usable, and the refreshes cost one failed open.
    void StartWithoutIndex() {
        WriteIndex({"Один"});
        WriteSave(1, fixtures::SaveWithHeroes(1, 1));
        Start();
        fixtures::Remove(IndexPath());
    }
};

// Four heroes and a fifth record that ends them: the read needs the block up to byte 97 of record 5.
// Saves end at every byte from the first hero's class byte to the end of the block.
TEST_F(FileLengths, SavesEndingAnywhereInTheHeroBlock) {
    const Bytes image = fixtures::SaveWithHeroes(4, 61);
    const size_t first = fixtures::HeroStart(1), end = fixtures::kSaveFileSize;
    const size_t needed = fixtures::HeroStart(5) + 98;
    auto owned = [&](size_t i) {
        if (i < first || i >= fixtures::HeroStart(5)) return false;  // heroes 1 to 4
        const size_t off = (i - first) % 256;
        return off == 0 || (off >= 47 && off <= 97);
    };
    StartWithoutIndex();
    int lengths = 0;
    for (size_t length = first; length <= end; ++length, ++lengths) {
        SCOPED_TRACE("save of " + std::to_string(length) + " bytes");
        const Bytes save = Prefix(image, length);
        WriteSave(1, save);
        hl::ClearErrors();
        files.Restart();
        ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
        ASSERT_TRUE(SaveEdit->Visible());
        EXPECT_EQ(hl::Errors(), length < needed ? std::vector<std::string>{kShort} : std::vector<std::string>{});
        const std::set<uint64_t> read = BytesRead(SavePath(1));
        ASSERT_TRUE(hl::Click(SaveEdit->Save));
        EXPECT_FALSE(SaveEdit->Visible()) << "writing the heroes read cannot fail";
        EXPECT_EQ(hl::Errors().size(), length < needed ? 1u : 0u);
        ASSERT_NO_FATAL_FAILURE(OnlyOwnedBytesItReadChanged(save, owned, read));
        // The heroes read whole were written (offset 78 comes back as zeros); the others were not.
        const Bytes after = OnDisk();
        for (int n = 1; n <= 4; ++n) {
            const size_t at78 = fixtures::HeroStart(n) + 78;
            if (at78 + 2 > length) break;
            const bool whole = fixtures::HeroStart(n) + 98 <= length;
            EXPECT_EQ(Word(after, at78) == 0, whole) << "hero " << n;
        }
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(lengths, 2561);
    ExitWorks();
}

// Hero 2's items lie behind the hero block, one record after the other; saves end at every byte of
// each of them.
TEST_F(FileLengths, SavesEndingAnywhereInAnItemRecord) {
    constexpr uint16_t kFar = 11553;  // the first index whose record lies behind the hero block
    const size_t farAt = fixtures::ItemStart(kFar);
    ASSERT_GE(farAt, fixtures::kSaveFileSize);
    Bytes image = fixtures::SaveWithHeroes(3, 71);
    image.resize(farAt + size_t(16) * 16);
    {
        const Bytes tail = fixtures::Background(image.size() - fixtures::kSaveFileSize, 72);
        std::copy(tail.begin(), tail.end(), image.begin() + long(fixtures::kSaveFileSize));
    }
    using fixtures::Slot;
    const Slot worn[] = {Slot::Axe,    Slot::Bow,       Slot::Sword,     Slot::Plate, Slot::Helm,  Slot::Shield,
                         Slot::Amulet, Slot::Bracelet1, Slot::Bracelet2, Slot::Ring1, Slot::Ring2, Slot::Arrows};
    uint16_t index = kFar;
    for (Slot s : worn) fixtures::PutSlot(image, 2, s, s == Slot::Helm ? uint16_t(0) : index++);
    for (int k = 1; k <= 32; ++k) fixtures::PutSlot(image, 2, fixtures::InventoryEntry(k), 0);
    fixtures::PutSlot(image, 2, fixtures::InventoryEntry(1), index++);
    fixtures::PutSlot(image, 2, fixtures::InventoryEntry(2), index++);
    fixtures::PutSlot(image, 2, fixtures::InventoryEntry(4), index++);  // entry 3 within the maximum: 4424
    const uint16_t sword = kFar + 2;

    // The records that hero 2's lists point to, and 4424.
    std::set<size_t> records = {fixtures::ItemStart(0)};
    const size_t hero = fixtures::HeroStart(2);
    for (uint32_t at = 98; at <= 182; at += 2) records.insert(fixtures::ItemStart(Word(image, hero + at)));
    records.insert(fixtures::ItemStart(Word(image, hero + 200)));
    auto owned = [&](size_t i) {
        auto it = records.upper_bound(i);
        return it != records.begin() && i < *std::prev(it) + 16;
    };
    size_t needed = 0;
    for (size_t r : records) needed = std::max(needed, r + 16);

    StartWithoutIndex();
    int lengths = 0;
    for (size_t r : records) {
        if (r < fixtures::kSaveFileSize) continue;
        for (size_t length = r; length <= r + 16; ++length, ++lengths) {
            SCOPED_TRACE("save of " + std::to_string(length) + " bytes");
            const Bytes save = Prefix(image, length);
            WriteSave(1, save);
            hl::ClearErrors();
            files.Restart();
            ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
            if (SaveEdit->CharPos.Position() != 2) {
                ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
            }
            ASSERT_TRUE(hl::Click(SaveEdit->Button1));
            ASSERT_TRUE(Items->Visible());
            EXPECT_EQ(hl::Errors(), length < needed ? std::vector<std::string>{kShort} : std::vector<std::string>{});
            // What the item editor read; the Save's copy reads the whole save after it.
            const std::set<uint64_t> read = BytesRead(SavePath(1));
            // Something typed into every row, then "&Save".
            for (char row : std::string("AHPSWXLRGIBEV")) {
                ASSERT_TRUE(hl::Type(Items->Cell(row, 7), "4242"));
            }
            ASSERT_TRUE(hl::Click(Items->Button26));
            EXPECT_FALSE(Items->Visible()) << "writing the records read cannot fail";
            if (OKWin->Visible()) {
                ASSERT_TRUE(hl::Click(OKWin->Button1));
            }
            ASSERT_TRUE(hl::Click(SaveEdit->Cancel));
            EXPECT_EQ(hl::Errors().size(), length < needed ? 1u : 0u);
            ASSERT_NO_FATAL_FAILURE(OnlyOwnedBytesItReadChanged(save, owned, read));
            const size_t swordAt = fixtures::ItemStart(sword);
            const bool swordRead = read.count(swordAt) != 0 && read.count(swordAt + 15) != 0;
            if (swordRead) {
                EXPECT_EQ(Word(OnDisk(), swordAt + 12), 4242) << "the sword read whole is written";
            }
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_EQ(lengths, 14 * 17);
    ExitWorks();
}

// Indexes of 0 to 500 bytes, each after one that reads whole, so that each short one is told.
TEST_F(FileLengths, IndexesOfEveryLength) {
    const std::array<std::string, 10> names = {"Один",  "Два",  "Три",    "Четыре", "Пять",
                                               "Шесть", "Семь", "Восемь", "Девять", "Десять"};
    const Bytes full = fixtures::IndexOf(names);
    fixtures::WriteAll(IndexPath(), full);
    Start();
    auto translated = [&](size_t k) {
        std::string s = Win1251FromUtf8(names[k]);
        s.resize(50, '\0');
        return s;
    };
    for (size_t length = 0; length <= 500; ++length) {
        SCOPED_TRACE("index of " + std::to_string(length) + " bytes");
        const Bytes index = Prefix(full, length);
        fixtures::WriteAll(IndexPath(), index);
        hl::ClearErrors();
        files.Restart();
        files.SetLogging(Logging::Changes);
        ASSERT_TRUE(hl::Paint(*TarvelEdit));
        EXPECT_EQ(hl::Errors(), length < 500 ? std::vector<std::string>{kShort} : std::vector<std::string>{});
        for (size_t k = 0; k < 10; ++k) {
            std::string expected = translated(k);
            if (length < 500 && k == length / 50) expected = std::string(index.begin() + long(50 * k), index.end());
            EXPECT_EQ(Shared().slotNames[k + 1].Str(), expected) << "slot " << k + 1;
            EXPECT_EQ(TarvelEdit->SlotButton(int(k + 1)).Caption(), Win1251FromUtf8(names[k]));
            EXPECT_TRUE(TarvelEdit->SlotButton(int(k + 1)).Enabled());
        }
        EXPECT_EQ(fixtures::ReadAll(IndexPath()), index) << "the index is never written";
        for (const FileOp& op : files.Log()) EXPECT_NE(op.kind, FileOpKind::Write) << Describe(op);
        fixtures::WriteAll(IndexPath(), full);
        ASSERT_TRUE(hl::Paint(*TarvelEdit));
        EXPECT_EQ(hl::Errors().size(), length < 500 ? 1u : 0u);
        files.SetLogging(Logging::None);
        if (HasFatalFailure()) return;
    }
    ExitWorks();
}

// Exchange files of 0 to 41 bytes: imported into ring 1, and written over with No and with Yes.
TEST_F(FileLengths, ExchangeFilesOfEveryLength) {
    Bytes saveBytes = fixtures::SaveWithHeroes(3, 81);
    fixtures::EquipHeroes(saveBytes, 3);
    WriteIndex({"Один"});
    WriteSave(1, saveBytes);
    Start();
    ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
    ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
    ASSERT_TRUE(hl::Click(SaveEdit->Button1));
    Bytes full = {4, 'R', 'i', 'n', 'g'};
    full.resize(21, ' ');
    const Bytes data = {8, 1, 2, 3, 9, 9, 9, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 40, 0};
    full.insert(full.end(), data.begin(), data.end());
    full.push_back(0x77);  // one byte more than a record
    ASSERT_EQ(full.size(), 41u);
    const std::string path = game / "ring.tvx";
    const ItemModel before = ItemsModel();
    const ItemRecord ring = before[EquipmentSlot::Ring1];
    for (size_t length = 0; length <= 41; ++length) {
        SCOPED_TRACE("exchange file of " + std::to_string(length) + " bytes");
        const Bytes file = Prefix(full, length);
        fixtures::WriteAll(path, file);
        hl::ClearErrors();
        hl::AnswerFileDialog(path);
        ASSERT_TRUE(hl::Click(Items->ImportButton('G')));
        const ItemRecord& now = ItemsModel()[EquipmentSlot::Ring1];
        if (length < 40) {
            EXPECT_EQ(hl::Errors(), std::vector<std::string>{kShort});
            EXPECT_EQ(ItemsModel(), before);
        } else {
            EXPECT_TRUE(hl::Errors().empty());
            const ItemRecord taken{.FileOffset = ring.FileOffset,
                                   .Byte1 = 8,
                                   .Byte2 = 1,
                                   .Byte3 = 2,
                                   .Byte4 = 3,
                                   .Value5 = 10,
                                   .Value6 = 20,
                                   .Word7 = 30,
                                   .Word8 = 40};
            EXPECT_EQ(now, taken);
        }
        EXPECT_EQ(fixtures::ReadAll(path), file) << "an import never writes";

        hl::AnswerFileDialog(path);
        hl::AnswerModal([](ui::Form&) { hl::Click(YNWin->No); });
        ASSERT_TRUE(hl::Click(Items->ExportButton('G')));
        EXPECT_EQ(fixtures::ReadAll(path), file) << "No keeps the file";
        hl::AnswerFileDialog(path);
        hl::AnswerModal([](ui::Form&) { hl::Click(YNWin->Yes); });
        ASSERT_TRUE(hl::Click(Items->ExportButton('G')));
        const Bytes written = fixtures::ReadAll(path);
        ASSERT_EQ(written.size(), 40u) << "Yes makes it one record";
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 21), Prefix(full, 21));
        EXPECT_EQ(OnDisk(), saveBytes);
        // Back to the save's items.
        ASSERT_TRUE(hl::Click(Items->Button1));
        ASSERT_TRUE(hl::Click(SaveEdit->Button1));
        ASSERT_EQ(ItemsModel(), before);
        if (HasFatalFailure()) return;
    }
    ExitWorks();
}

}  // namespace
}  // namespace tarvel
