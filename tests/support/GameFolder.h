#pragma once
// Builders of the game's files in code: index files, save files of known bytes, whole game folders.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::fixtures {

using Bytes = std::vector<uint8_t>;

// A save file ends with the hero block.
inline constexpr size_t kSaveFileSize = 189260;

// Bytes that differ from place to place, the same for the same seed: a background that shows any byte
// written where it should not be.
Bytes Background(size_t size, uint32_t seed);

// An index of 500 bytes: the ten names (UTF-8, written in DOS-866), each padded with NUL bytes to 50.
Bytes IndexOf(const std::array<std::string, 10>& utf8Names);
// One name as the index stores it: DOS-866, NUL-padded to 50 bytes.
Bytes IndexName(std::string_view utf8Name);

// Lays value into width bytes at `at`, lowest first, as the game's files hold numbers.
inline void PutLe(Bytes& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.at(at + size_t(i)) = uint8_t(value >> (8 * i));
}

Bytes ReadAll(const std::string& path);
void WriteAll(const std::string& path, const Bytes& bytes);
bool Exists(const std::string& path);
void Remove(const std::string& path);

// A new empty folder for one test, removed with its files when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // The folder's path, with a separator at the end.
    const std::string& Path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + std::string(name); }

private:
    std::string path_;
};

// The demo game folder: an index with Cyrillic names (Ё among them), save files of the game's size, and
// one named slot without a save file. folder ends with a separator and exists.
void BuildDemoFolder(const std::string& folder);

}  // namespace tarvel::fixtures
