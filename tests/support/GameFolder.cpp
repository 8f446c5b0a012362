/*
 * Writes the game's files into real folders for tests. It builds index and save images from the
 * fixtures, reads and writes whole files by UTF-8 path, and makes a folder for each test that
 * BuildDemoFolder can fill.
 */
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
// Going through u8string makes the path read as UTF-8 rather than in the system's narrow encoding.
fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string Utf8Of(const fs::path& p) {
    std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}
}  // namespace

Bytes Background(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    // Each byte is the low eight bits of the generator's next output, so a seed gives the same
    // background on every run.
    for (auto& b : bytes) b = uint8_t(random());
    return bytes;
}

Bytes IndexName(std::string_view utf8Name) {
    std::string dos = WinToDos(Win1251FromUtf8(utf8Name));
    Bytes name(dos.begin(), dos.end());
    // The resize pads a name with NUL bytes and also cuts a name longer than 50 bytes down to 50.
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
    // The file is opened at its end so that tellg gives its size; a missing file or a short read
    // raises.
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
        // create_directory returns false when the name is taken, so the next attempt draws a new
        // number; after 100 failed attempts the constructor raises.
        if (fs::create_directory(p)) {
            path_ = Utf8Of(p) + char(fs::path::preferred_separator);
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error code keeps a failed removal from raising out of the destructor.
    fs::remove_all(PathOf(path_), ignored);
}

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
        EquipHeroes(save, heroes);
        if (slot == 4) {
            HeroBytes veteran = SampleHero(4);
            veteran.level = 17;  // above what the editor lets a player type
            veteran.identification = 140;
            PutHero(save, 4, veteran);
        }
        // Slot s goes to TARVEL.SA followed by the digit s − 1: slot 1 is SA0, and slot 10 is SA9.
        WriteAll(folder + "TARVEL.SA" + char('0' + slot - 1), save);
    }
}

}  // namespace tarvel::fixtures
