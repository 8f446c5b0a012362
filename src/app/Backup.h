#pragma once
// Copies of a save taken before the editor first writes into it in a run, in the folder "Backup" inside
// the game folder, as "TARVEL.SA0.20261216-093015" (the save's name and the local time). The 20 newest
// copies of each save are kept; older ones are removed.

#include <string>

namespace tarvel {

inline constexpr int kBackupsKept = 20;

// Before the first write of this run into the save file `saveName` (e.g. "TARVEL.SA0") of the game folder:
// copies it into the Backup folder and removes the copies of that save beyond the newest 20. Later calls
// for the same save in the same run do nothing. Throws std::runtime_error with the reason (no room, no
// rights) when the copy cannot be made; then nothing must be written into the save.
void BackUpBeforeFirstWrite(const std::string& gameFolder, const std::string& saveName);

// Forgets which saves this run has backed up (a new run, in tests).
void ResetBackups();

}  // namespace tarvel
