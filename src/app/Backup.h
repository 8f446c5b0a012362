#pragma once
// Copies of a save taken before the editor first writes into it in a run, in the folder "Backup" inside
// the game folder, as "TARVEL.SA0.20261216-093015" (the save's name and the local time). The 20 newest
// copies of each save are kept; older ones are removed.

#include <string>
#include <vector>

namespace tarvel {

inline constexpr int kBackupsKept = 20;
inline constexpr const char* kBackupFolderName = "Backup";

// A local calendar time, as a copy's name shows it.
struct BackupTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Before the first write of this run into the save file `saveName` (e.g. "TARVEL.SA0") of the game folder:
// copies it into the Backup folder and removes the copies of that save beyond the newest 20. Later calls
// for the same save in the same run do nothing. Throws std::runtime_error with the reason (no room, no
// rights) when the copy cannot be made; then nothing must be written into the save. Returns the copy's
// path, or an empty text when this run had backed the save up already.
std::string BackUpBeforeFirstWrite(const std::string& gameFolder, const std::string& saveName);

// The same at the given local time instead of the clock's. The copy is named by it: "TARVEL.SA0." and
// the time as YYYYMMDD-HHMMSS; when a copy of that name exists already, "-2", "-3", ... is added. It is
// written as that name with ".partial" added, checked for the save's size, then renamed; a failed copy
// leaves nothing behind. Copies are ordered by the time in their names, then by the added number.
// The error's text ("Backup of TARVEL.SA0 failed: ...") is in Windows-1251, as the program's texts are.
std::string BackUpBeforeFirstWrite(const std::string& gameFolder, const std::string& saveName, const BackupTime& now);

// The paths of the copies of the save `saveName` in the game folder's Backup folder, newest first, in the
// order the removal of old copies keeps them. Empty when there are none or the folder does not open.
std::vector<std::string> BackupCopiesOf(const std::string& gameFolder, const std::string& saveName);

// Forgets which saves this run has backed up (a new run, in tests).
void ResetBackups();

// The local time now.
BackupTime LocalTimeNow();
// "20261216-093015".
std::string StampText(const BackupTime& time);
// The last part of a path: what follows its last '\' or '/' ("TARVEL.SA0" of "c:\...\TARVEL.SA0").
std::string FileNameOf(const std::string& path);

}  // namespace tarvel
