// Byte ownership, as a property: random sequences of what a player does (texts of every kind typed into
// the edits of both editors, clicks, the selectors, class picks, exports and imports with scripted dialogs
// and answers, Save, Cancel, other heroes and other slots) on saves with random backgrounds, heroes and
// items. After every save, every byte of every save file outside the bytes the editor may write is the
// one it was: of each hero 1..count bytes 0 and 47 to 97, and each 16-byte item record that a slot list of
// a hero points to, and the record at 4424.
//
// Each sequence prints its seed; TARVEL_SEED=<seed> runs that one sequence again.

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>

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

constexpr uint32_t kFirstSeed = 0x7A4E1;
constexpr int kSequences = 12;
constexpr int kActions = 120;
constexpr int kSavedSlots = 2;  // slots 1 and 2 hold saves; slot 3 is named but has none

uint16_t Word(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// The bytes the editor may write into a save: a mask over the file.
std::vector<bool> Writable(const Bytes& save) {
    std::vector<bool> mask(save.size(), false);
    auto mark = [&](size_t from, size_t count) {
        for (size_t i = from; i < from + count && i < mask.size(); ++i) mask[i] = true;
    };
    int count = 0;
    while (count < 10 && save[fixtures::HeroStart(count + 1)] >= 1 && save[fixtures::HeroStart(count + 1)] <= 5)
        ++count;
    for (int n = 1; n <= count; ++n) {
        mark(fixtures::HeroStart(n), 1);
        mark(fixtures::HeroStart(n) + 47, 51);
    }
    mark(fixtures::ItemStart(0), 16);
    // The hero the item editor works on is at most the selector's maximum, max(1, count).
    for (int n = 1; n <= std::max(1, count); ++n) {
        const size_t hero = fixtures::HeroStart(n);
        for (uint32_t at = 98; at <= 182; at += 2) mark(fixtures::ItemStart(Word(save, hero + at)), 16);
        mark(fixtures::ItemStart(Word(save, hero + 200)), 16);
    }
    return mask;
}

// A save of the game's size on a random background: a random number of heroes of random classes ended
// by a record of another class, and random slot lists pointing into the item table, now and then at
// an empty slot or past the end of the file.
Bytes RandomSave(std::mt19937& r) {
    Bytes save = fixtures::Background(fixtures::kSaveFileSize, uint32_t(r()));
    const int count = int(r() % 11);
    for (int n = 1; n <= count; ++n) save[fixtures::HeroStart(n)] = uint8_t(1 + r() % 5);
    if (count < 10) save[fixtures::HeroStart(count + 1)] = r() % 2 ? 0 : uint8_t(6 + r() % 250);
    const uint16_t items =
        uint16_t((fixtures::HeroStart(1) - fixtures::ItemStart(0)) / 16);  // records before the heroes
    for (int n = 1; n <= 10; ++n) {
        auto put = [&](uint32_t at) {
            uint16_t index = 0;
            const uint32_t dice = r() % 20;
            if (dice < 6) {
                index = 0;
            } else if (dice == 6) {
                index = uint16_t(11553 + r() % 50000);  // behind the end of the file
            } else if (dice < 10) {
                index = uint16_t(1 + r() % 64);  // items that heroes share
            } else {
                index = uint16_t(1 + r() % (items - 1));
            }
            fixtures::PutSlot(save, n, at, index);
        };
        for (uint32_t at = 98; at <= 182; at += 2) put(at);
        put(200);
    }
    return save;
}

std::string RandomText(std::mt19937& r) {
    static const std::vector<std::string> pieces = {
        "0", "1", "7",          "9",           "-",     "+",   "$",        "$1F",         "$FFFFFFFF", "x",
        "A", " ", "2147483647", "-2147483648", "655",   "656", "14",       "99999999999", "0x10",      "1e5",
        ".", ",", "$-1",        "--5",         "00042", "100", "16777217", "-0",          "$7FFFFFFF", "4660",
    };
    static const std::vector<std::string> words = {
        Win1251FromUtf8("Воин"), Win1251FromUtf8("Ж"), Win1251FromUtf8("ёлка"), Win1251FromUtf8("Храбрец"), "Ring",
    };
    std::string text;
    switch (r() % 7) {
        case 0:
            break;  // empty
        case 1:
            text = std::to_string(int32_t(r()));
            break;
        case 2:
        case 3:
            for (int i = 0, n = int(1 + r() % 5); i < n; ++i) text += pieces[r() % pieces.size()];
            break;
        case 4:
            text = words[r() % words.size()];
            if (r() % 2) text += pieces[r() % pieces.size()];
            break;
        case 5:
            for (int i = 0, n = int(40 + r() % 260); i < n; ++i) text += char(0x20 + r() % 0xE0);  // long
            break;
        default:
            for (int i = 0, n = int(1 + r() % 12); i < n; ++i) text += char(1 + r() % 255);
            break;
    }
    return text;
}

class ByteOwnership : public FaultySession {
protected:
    // One sequence: a game folder of its own, the program started, the actions, "E&xit".
    void Run(uint32_t seed) {
        std::mt19937 r(seed);
        for (int slot = 1; slot <= kSavedSlots; ++slot) {
            originals_[size_t(slot)] = RandomSave(r);
            writable_[size_t(slot)] = Writable(originals_[size_t(slot)]);
            WriteSave(slot, originals_[size_t(slot)]);
        }
        WriteIndex({"Один", "Два", "Три"});
        const Bytes index = fixtures::ReadAll(IndexPath());
        for (const char* name : {"a.tvx", "b.tvx", "c.tvx"}) fixtures::Remove(game / name);
        Start();
        for (int step = 0; step < kActions; ++step) {
            Act(r);
            ++actions_;
            if (HasFatalFailure()) return;
        }
        ASSERT_NO_FATAL_FAILURE(ExitWorks());
        Check("at the end");
        EXPECT_EQ(fixtures::ReadAll(IndexPath()), index) << "the index is never written";
    }

    // Every byte outside the writable ones is the original's, in both saves; the only error the editor
    // may tell here is a read beyond the end of a file.
    void Check(const std::string& after) {
        ++checks_;
        for (int slot = 1; slot <= kSavedSlots; ++slot) {
            const Bytes now = OnDisk(slot);
            const Bytes& was = originals_[size_t(slot)];
            ASSERT_EQ(now.size(), was.size()) << "slot " << slot << " " << after;
            for (size_t i = 0; i < now.size(); i += 4096) {
                const size_t n = std::min<size_t>(4096, now.size() - i);
                if (std::memcmp(now.data() + i, was.data() + i, n) == 0) continue;
                for (size_t k = i; k < i + n; ++k) {
                    if (now[k] != was[k] && !writable_[size_t(slot)][k]) {
                        FAIL() << "slot " << slot << ": byte " << k << " went from " << int(was[k]) << " to "
                               << int(now[k]) << " " << after;
                    }
                }
            }
        }
        for (const std::string& e : hl::Errors()) EXPECT_EQ(e, "Read beyond end of file.") << after;
    }

    std::string Exchange(std::mt19937& r) const {
        static const char* names[] = {"a.tvx", "b.tvx", "c.tvx"};
        return game / names[r() % 3];
    }
    std::optional<std::string> DialogAnswer(std::mt19937& r) const {
        if (r() % 6 == 0) return std::nullopt;  // Cancel
        return Exchange(r);
    }

    void Act(std::mt19937& r) {
        if (OKWin->Visible() && r() % 3 == 0) {
            hl::Click(OKWin->Button1);
            return;
        }
        if (Items->Visible()) return ItemAction(r);
        if (SaveEdit->Visible()) return HeroAction(r);
        ChooserAction(r);
    }

    void ChooserAction(std::mt19937& r) {
        switch (r() % 6) {
            case 0:
            case 1:
            case 2:
                hl::Click(TarvelEdit->SlotButton(int(1 + r() % 3)));
                break;
            case 3:
                hl::Paint(*TarvelEdit);
                break;
            case 4:
                hl::Minimize(*TarvelEdit);
                hl::Restore(*TarvelEdit);
                break;
            default:
                hl::ClickBackground(*TarvelEdit);
                break;
        }
    }

    void HeroAction(std::mt19937& r) {
        ui::Edit* edits[] = {&SaveEdit->MoneyX,   &SaveEdit->Level,    &SaveEdit->XP,        &SaveEdit->FreeXP,
                             &SaveEdit->Charisma, &SaveEdit->Strength, &SaveEdit->Dexterity, &SaveEdit->Endurance,
                             &SaveEdit->Accuracy, &SaveEdit->Fencing,  &SaveEdit->Poisoning, &SaveEdit->Identification,
                             &SaveEdit->Bargain,  &SaveEdit->Sorcery,  &SaveEdit->Smithy,    &SaveEdit->Construction,
                             &SaveEdit->BaseSH,   &SaveEdit->Damage};
        const uint32_t dice = r() % 40;
        if (dice < 16) {
            ui::Edit& edit = *edits[r() % std::size(edits)];
            if (r() % 2) {
                hl::Type(edit, RandomText(r));
            } else {
                std::string keys = RandomText(r).substr(0, 8);
                if (r() % 3 == 0) keys += '\b';
                hl::TypeKeys(edit, keys);
            }
        } else if (dice < 19) {
            hl::Pick(SaveEdit->ClassName, r() % 5);
        } else if (dice < 21) {
            hl::Type(SaveEdit->ClassName, r() % 2 ? HeroClassNames()[1 + r() % 5] : RandomText(r));
        } else if (dice < 27) {
            hl::ClickArrow(SaveEdit->CharPos, r() % 2 == 0);
        } else if (dice < 31) {
            hl::Click(SaveEdit->Button1);  // the items
        } else if (dice < 35) {
            hl::Click(SaveEdit->Save);
            ++saves_;
            Check("after the hero editor's Save");
        } else if (dice < 38) {
            hl::Click(SaveEdit->Cancel);
        } else {
            hl::CloseBox(*SaveEdit);
        }
    }

    void ItemAction(std::mt19937& r) {
        static const std::string rows = "AHPSWXLRGIBEV";
        const char row = rows[r() % rows.size()];
        const uint32_t dice = r() % 40;
        if (dice < 16) {
            ui::Edit& cell = Items->Cell(row, int(1 + r() % 8));
            if (r() % 2) {
                hl::Type(cell, RandomText(r));
            } else {
                hl::TypeKeys(cell, RandomText(r).substr(0, 6));
            }
        } else if (dice < 18) {
            hl::Click(r() % 2 ? Items->EnableByte1 : Items->EnableByte4);
        } else if (dice < 22) {
            hl::ClickArrow(Items->InventoryItem, r() % 2 == 0);
        } else if (dice < 25) {
            // An export: a file that is there already is asked about.
            std::optional<std::string> path = DialogAnswer(r);
            hl::AnswerFileDialog(path);
            if (path && fixtures::Exists(*path)) {
                const bool yes = r() % 2;
                hl::AnswerModal([yes](ui::Form&) { hl::Click(yes ? YNWin->Yes : YNWin->No); });
            }
            hl::Click(Items->ExportButton(row));
        } else if (dice < 28) {
            // An import: an equipment slot without an item refuses it before any dialog.
            const bool refused = row != 'V' && EmptySlot(row);
            if (!refused) hl::AnswerFileDialog(DialogAnswer(r));
            hl::Click(Items->ImportButton(row));
        } else if (dice < 30) {
            // The player's own files: a record of some kind, cut anywhere, or bytes of any kind.
            Bytes file;
            if (r() % 2) {
                static const char* kinds[] = {"Ring", "Sword", "Amulet", "Bracelet", "Helm", "Arrows", "Item", "Pills"};
                const std::string kind = kinds[r() % std::size(kinds)];
                file.push_back(uint8_t(kind.size()));
                file.insert(file.end(), kind.begin(), kind.end());
                file.resize(21, ' ');
                for (int i = 0; i < 19; ++i) file.push_back(uint8_t(r()));
                file.resize(r() % 4 == 0 ? r() % 41 : 40 + r() % 3);
            } else {
                for (uint32_t i = 0, n = r() % 46; i < n; ++i) file.push_back(uint8_t(r()));
            }
            fixtures::WriteAll(Exchange(r), file);
        } else if (dice < 35) {
            hl::Click(Items->Button26);
            ++saves_;
            Check("after the item editor's Save");
        } else {
            hl::Click(Items->Button1);
        }
    }

    // Whether the equipment row's slot holds no item, as the window's model has it.
    static bool EmptySlot(char row) {
        static const std::pair<char, EquipmentSlot> slots[] = {
            {'A', EquipmentSlot::Amulet}, {'H', EquipmentSlot::Helm},      {'P', EquipmentSlot::Plate},
            {'S', EquipmentSlot::Shield}, {'W', EquipmentSlot::Sword},     {'X', EquipmentSlot::Axe},
            {'L', EquipmentSlot::Bow},    {'R', EquipmentSlot::Arrows},    {'G', EquipmentSlot::Ring1},
            {'I', EquipmentSlot::Ring2},  {'B', EquipmentSlot::Bracelet1}, {'E', EquipmentSlot::Bracelet2},
        };
        for (auto [letter, slot] : slots)
            if (letter == row) return !HoldsItem(ItemsModel()[slot].FileOffset);
        return false;
    }

    std::array<Bytes, kSavedSlots + 1> originals_;
    std::array<std::vector<bool>, kSavedSlots + 1> writable_;
    int actions_ = 0;
    int saves_ = 0;
    int checks_ = 0;
};

TEST_F(ByteOwnership, RandomPlayersTouchOnlyTheEditorsBytes) {
    std::vector<uint32_t> seeds;
    if (const char* replay = std::getenv("TARVEL_SEED")) {
        seeds.push_back(uint32_t(std::strtoul(replay, nullptr, 0)));
    } else {
        for (int i = 0; i < kSequences; ++i) seeds.push_back(kFirstSeed + uint32_t(i) * 7919u);
    }
    for (uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with TARVEL_SEED=" + std::to_string(seed) + ")");
        std::cout << "[byte ownership] seed " << seed << "\n";
        ASSERT_NO_FATAL_FAILURE(Run(seed));
    }
    std::cout << "[byte ownership] " << seeds.size() << " sequences, " << actions_ << " actions, " << saves_
              << " saves, " << checks_ << " checks\n";
    EXPECT_GE(saves_, int(seeds.size())) << "the sequences save now and then";
}

}  // namespace
}  // namespace tarvel
