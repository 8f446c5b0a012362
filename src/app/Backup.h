#pragma once
// Copies of a save taken before the editor writes into it, in the folder "Backup" inside the game
// folder. The first copy ever taken of a save, the save as the editor first found it, is kept for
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

#include "app/GameFiles.h"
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

// The highest number a copy's name takes: 18 digits. A name with a larger one is not of the program's
// form; when the next copy's number would exceed it, no copy is made.
inline constexpr uint64_t kLastSequence = 999999999999999999ull;

// One copy of a save in the Backup folder.
struct BackupCopy {
    std::string name;
    bool original = false;
    uint64_t sequence = 0;  // orders the copies other than the original: 1, 2, ...
    std::string stamp;      // "20261216-093015"
    uint64_t size = 0;
};

// The Backup folder of a game folder, with the game folder's separator at its end.
std::string BackupFolderOf(const std::string& gameFolder);

// Whether a name in the Backup folder is of one of the program's own forms: a copy, a mark or a file in the
// making of any save, or the lock file.
bool OwnBackupName(const std::string& name);

// The Backup folder as one listing found it, for one write: the names of the program's own forms in it,
// each with what stands there (its kind, size and identity); nothing when there is no folder. What the write
// then does in the folder it keeps here too (leftovers and marks removed, the copy made, the copies pruned),
// so that the folder is listed once per write however many files lie in it.
struct BackupListing {
    bool listed = false;  // the folder was listed (an empty listing of a folder that is not there too)
    std::vector<FolderEntry> entries;
};
BackupListing ListBackupFolder(FileSystem& files, const std::string& gameFolder);
// The copies of saveName that the listing names, as ListBackups gives them.
std::vector<BackupCopy> CopiesIn(const BackupListing& listing, const std::string& saveName);
// The identities of what stands at the names the listing holds.
std::vector<FileId> IdsIn(const BackupListing& listing);

// The copies of the save file saveName (e.g. "TARVEL.SA0"): the original first, then the others newest
// first. Only regular files with names of the program's exact form count ("<save>.original-<stamp>",
// "<save>.<number>-<stamp>", the number of at least four digits, zeros in front only to make four);
// nothing when there is no folder.
std::vector<BackupCopy> ListBackups(FileSystem& files, const std::string& gameFolder, const std::string& saveName);

// The paths of the copies of saveName, newest first, the original last: the order in which old copies
// are kept. Empty when there are none.
std::vector<std::string> BackupCopiesOf(FileSystem& files, const std::string& gameFolder, const std::string& saveName);

// Makes sure the Backup folder is a real folder, creating it when it is missing. Throws GuardFailure
// ("Backup of TARVEL.SA0 failed: ...") when it is a file or a link.
void PrepareBackupFolder(FileSystem& files, const std::string& gameFolder, const std::string& saveName);

// Before a write into the save saveName of the game folder: copies it into the Backup folder and flushes
// the copy to the disk. Returns the name of the copy that holds the save as it is now, just before the
// write: the new one, or the newest one when the save is the same. A later call of the run copies again
// only when the save is no longer the file with the stamp it had then (another program wrote it, or
// replaced it, or the program's own write changed it); otherwise it returns that name again. A clock
// outside the years 1 to 9999, which a copy's name cannot hold, copies nothing. The first copy of a save
// becomes its original; the copies beyond the newest 20 are removed (never the original, the one just
// made, one that a mark of an interrupted write names, nor the copy named by keep, which the running
// command is to put back). Throws GuardFailure with the reason (no room, no rights, a link, the clock)
// when the copy cannot be made; then nothing must be written into the save, and the folder holds no part
// of the failed copy.
// A write that listed the folder already passes its listing, which the call then uses and keeps up to
// date instead of listing again; and the save open for the write, when it is the file at the save's path
// now, which the copy then reads instead of opening the save again (its position is left anywhere).
std::string BackUpSave(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                       const BackupTime& now, const std::string& keep = {}, BackupListing* listing = nullptr,
                       RecordFile* open = nullptr);
std::string BackUpSave(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                       const std::string& keep = {});

// A new file of the program's own beside the save, in folder (with its separator), for a copy or a save
// in the making: "<save>.<16 hexadecimal digits>.partial", made with CreateNew, never a name that is there.
// Returns the path and leaves the file open in file; throws IoError with the open's code when none opens.
std::string CreatePartial(RecordFile& file, const std::string& folder, const std::string& saveName);
// Removes from folder (with its separator) the files in the making that a stop left behind: regular
// files of exactly the form CreatePartial gives, of any save. The caller holds the write lock.
void RemoveLeftovers(FileSystem& files, const std::string& folder);

// Forgets the copies this run has found its saves in (a new run: each command of the command line, and tests).
void ResetBackups();

// The local time now.
BackupTime LocalTimeNow();
// "20261216-093015".
std::string StampText(const BackupTime& time);

}  // namespace tarvel
