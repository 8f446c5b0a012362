#pragma once
// The game's own files in its folder, by name: the save-slot index "TARVEL.SAV" and the ten saves
// "TARVEL.SA0" to "TARVEL.SA9". The slot index, the backups and the export guard all name them here.

#include <cstddef>
#include <string>
#include <vector>

namespace tarvel {

inline constexpr int kSlotCount = 10;
inline constexpr size_t kSlotNameLength = 50;

inline constexpr const char* kSlotIndexName = "TARVEL.SAV";

// The save file of slot k (1..10): "TARVEL.SA0" to "TARVEL.SA9".
std::string SaveFileName(int slot);
// The index and the ten saves, in capitals.
const std::vector<std::string>& GameFileNames();
// "TARVEL.SA0" when name begins with a save's name and a dot, in any case of its letters, as the names of
// the copies, the marks and the files in the making of that save do; empty otherwise.
std::string SaveNameOfCopy(const std::string& name);

}  // namespace tarvel
