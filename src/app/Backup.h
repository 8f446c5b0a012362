#pragma once
// Copies of a save taken before the editor first writes into it in a run, in the folder "Backup" inside
// the game folder. The first copy ever taken of a save, the save as the editor first found it, is kept for
// good as "TARVEL.SA0.original-20261216-093015"; beside it the 20 newest copies,
// "TARVEL.SA0.0007-20261216-093015": a number that only grows, then the local time. The number orders them,
// so a clock set back never makes a new copy look old. A copy identical to the newest one is not made
// again. Every byte goes through the files layer, in blocks, so a save of any size is copied without being
// held in memory.
//
// The caller holds the write lock of the game folder (SaveGuard.h): leftovers of a copy that a crash cut
// short are removed, which only the holder may do.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/RecordFile.h"

namespace tarvel {

inline constexpr int kBackupsKept = 20;
inline constexpr const char* kBackupFolderName = "Backup";
// The mark of a write in progress is the name of the copy taken before it with this added.
inline constexpr const char* kMarkSuffix = ".writing";
// Copies are copied and compared in blocks of this many bytes.
inline constexpr uint32_t kCopyBlock = 65536;

// A local calendar time, as a copy's name shows it.
struct BackupTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// One copy of a save in the Backup folder.
struct BackupCopy {
    std::string name;
    bool original = false;
    // Orders the copies other than the original; 0 for those named by the time alone (an older way of
    // naming them), which then go by their time and their added number.
    uint64_t sequence = 0;
    std::string stamp;  // "20261216-093015"
    unsigned long number = 1;
    uint64_t size = 0;
};

// The Backup folder of a game folder, with the game folder's separator at its end.
std::string BackupFolderOf(const std::string& gameFolder);

// The copies of the save file saveName (e.g. "TARVEL.SA0"): the original first, then the others newest
// first. Only regular files count; nothing when there is no folder.
std::vector<BackupCopy> ListBackups(FileSystem& files, const std::string& gameFolder, const std::string& saveName);

// The paths of the copies of saveName, newest first, the original last: the order in which old copies
// are kept. Empty when there are none.
std::vector<std::string> BackupCopiesOf(const std::string& gameFolder, const std::string& saveName);

// Makes sure the Backup folder is a real folder, creating it when it is missing. Throws GuardFailure
// ("Backup of TARVEL.SA0 failed: ...") when it is a file or a link.
void PrepareBackupFolder(FileSystem& files, const std::string& gameFolder, const std::string& saveName);

// Before the first write of this run into the save saveName of the game folder: copies it into the
// Backup folder and flushes the copy to the disk. Returns the name of the copy that holds the save as it
// was before the run's first write: the new one, or the newest one when the save is the same; later calls
// of the run for the same save return that name again and copy nothing. The first copy of a save becomes its original;
// the copies beyond the newest 20 are removed (never the one just made, nor one that a mark of an interrupted write
// names). Throws GuardFailure with the reason (no room, no rights, a link) when the copy cannot be made; then
// nothing must be written into the save, and the folder holds no part of the failed copy.
std::string BackUpSave(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                       const BackupTime& now);
std::string BackUpSave(FileSystem& files, const std::string& gameFolder, const std::string& saveName);

// Forgets which saves this run has backed up (a new run: each command of the command line, and tests).
void ResetBackups();

// The local time now.
BackupTime LocalTimeNow();
// "20261216-093015".
std::string StampText(const BackupTime& time);
// The last part of a path: what follows its last '\' or '/' ("TARVEL.SA0" of "c:\...\TARVEL.SA0").
std::string FileNameOf(const std::string& path);
// Closes file if it is open, after a failure that is the one to tell: a failing close is not raised.
void CloseQuietly(RecordFile& file);
// The name with its ASCII letters in capitals: the game's file names are compared without case, as
// Windows compares them.
std::string UpperAscii(std::string name);
// "TARVEL.SA0" when name is a copy's, a mark's or a copy in the making of that save; empty otherwise.
std::string SaveNameOfCopy(const std::string& name);

}  // namespace tarvel
