#include "GameFolder.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "ItemTable.h"
#include "SaveFile.h"
#include "platform/text/CodePage.h"

namespace tarvel::fixtures {

namespace fs = std::filesystem;

namespace {
fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string Utf8Of(const fs::path& p) {
    std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}
}  // namespace

Bytes Background(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = uint8_t(random());
    return bytes;
}

Bytes IndexName(std::string_view utf8Name) {
    std::string dos = WinToDos(Win1251FromUtf8(utf8Name));
    Bytes name(dos.begin(), dos.end());
    name.resize(50, 0);
    return name;
}

Bytes IndexOf(const std::array<std::string, 10>& utf8Names) {
    Bytes index;
    for (const auto& n : utf8Names) {
        Bytes name = IndexName(n);
        index.insert(index.end(), name.begin(), name.end());
    }
    return index;
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + path);
    Bytes bytes(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + path);
    return bytes;
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) { return fs::exists(PathOf(path)); }
void Remove(const std::string& path) { fs::remove_all(PathOf(path)); }

TempFolder::TempFolder() {
    static int counter = 0;
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() /
                     ("tarvel-test-" + std::to_string(seed() % 1000000) + "-" + std::to_string(++counter));
        if (fs::create_directory(p)) {
            path_ = Utf8Of(p) + char(fs::path::preferred_separator);
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(PathOf(path_), ignored);
}

namespace {

// Gives every hero of a demo save items in every kind of slot and a few carried ones with gaps; the helm
// of hero 2 stays empty. Each hero has item indices of its own.
void EquipDemoHeroes(Bytes& save, int heroes) {
    struct Worn {
        Slot slot;
        uint8_t type;
    };
    const Worn worn[] = {
        {Slot::Axe, kAxe},       {Slot::Bow, kBow},           {Slot::Sword, kSword},
        {Slot::Plate, kPlate},   {Slot::Helm, kHelm},         {Slot::Shield, kShield},
        {Slot::Amulet, kAmulet}, {Slot::Bracelet1, kBracelet}, {Slot::Bracelet2, kBracelet},
        {Slot::Ring1, kRing},    {Slot::Ring2, kRing},        {Slot::Arrows, kArrows},
    };
    for (int n = 1; n <= heroes; ++n) {
        auto index = uint16_t(1 + (n - 1) * 40);
        for (const Worn& w : worn) {
            bool floats = w.type <= kShield;
            ItemBytes item{.byte1 = w.type,
                           .byte2 = uint8_t(n),
                           .byte3 = uint8_t(3 * n),
                           .byte4 = uint8_t(w.type + 1),
                           .value5 = floats ? FloatBits(12.5f * float(n)) : uint32_t(100 * n + w.type),
                           .value6 = floats ? FloatBits(0.75f + float(w.type)) : uint32_t(-5 * n),
                           .word7 = uint16_t(1000 + n),
                           .word8 = uint16_t(7 * n + w.type)};
            if (w.slot == Slot::Helm && n == 2) {
                PutSlot(save, n, w.slot, 0);
                continue;
            }
            PutItem(save, index, item);
            PutSlot(save, n, w.slot, index++);
        }
        // Carried: entries 1, 2 and 4 hold pills, a sword and a ring; 3 and 5 on are empty.
        const uint8_t carried[] = {kPills, kSword, 0, kRing};
        for (int k = 1; k <= 32; ++k) {
            if (k > 4 || k == 3) {
                PutSlot(save, n, InventoryEntry(k), 0);
                continue;
            }
            uint8_t type = carried[k - 1];
            bool floats = type <= kShield;
            PutItem(save, index, {.byte1 = type,
                                  .byte2 = uint8_t(k),
                                  .value5 = floats ? FloatBits(3.25f * float(k)) : uint32_t(k * 11),
                                  .value6 = floats ? FloatBits(-1.5f) : uint32_t(k),
                                  .word7 = uint16_t(k),
                                  .word8 = 1});
            PutSlot(save, n, InventoryEntry(k), index++);
        }
    }
}

}  // namespace

void BuildDemoFolder(const std::string& folder) {
    const std::array<std::string, 10> names = {
        "Начало пути", "Ёлки у Северного брода", "", "Крепость Тарвел", "Потерянное сохранение",
        "", "Last stand at the bridge", "", "", "Зимовье",
    };
    WriteAll(folder + "TARVEL.SAV", IndexOf(names));
    // Slot 5 is named but its save file is gone. The others hold 1, 3, 10, 3 and 1 heroes.
    const std::pair<int, int> saves[] = {{1, 1}, {2, 3}, {4, 10}, {7, 3}, {10, 1}};
    for (auto [slot, heroes] : saves) {
        Bytes save = SaveWithHeroes(heroes, uint32_t(slot));
        EquipDemoHeroes(save, heroes);
        if (slot == 4) {
            HeroBytes veteran = SampleHero(4);
            veteran.level = 17;  // above what the editor lets a player type
            veteran.identification = 140;
            PutHero(save, 4, veteran);
        }
        WriteAll(folder + "TARVEL.SA" + char('0' + slot - 1), save);
    }
}

}  // namespace tarvel::fixtures
