#pragma once
// The guards around a write into a save, shared by the windows and the command line:
// - one writer at a time: a lock file in the Backup folder, held for a whole read-modify-write (the save
//   itself is never locked, so the game is never kept out of it);
// - a copy of the save, flushed to the disk, before its first byte is overwritten;
// - a mark beside the copies while the save is being written, "<copy>.writing", laid just before the first
//   byte and removed once the last one is flushed; a mark that is still there tells of a write that was cut
//   short, names the copy from before it, and inside, the file the write went into;
// - a save that changed on disk since it was read is told apart by the file at its path, its size and
//   last-write time.

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/RecordFile.h"

namespace tarvel {

inline constexpr const char* kLockFileName = "tarvel.lock";
// How long a writer waits for another one to finish.
inline constexpr std::chrono::milliseconds kLockWait{5000};

// The question before a Save over a save that another program changed (UTF-8).
inline constexpr const char* kChangedOnDiskQuestion = "Сохранение изменено извне после чтения. Перезаписать?";

// The exclusive right to write the saves of a game folder, held while the object lives.
class WriteLock {
public:
    // Makes sure the Backup folder is a real folder (creating it), then takes the lock, waiting up to
    // `wait` for another holder. Throws GuardFailure when the folder is not one or
    // another writer keeps the lock; nothing is written then.
    WriteLock(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
              std::chrono::milliseconds wait = kLockWait);

private:
    std::unique_ptr<FileLock> held_;
};

// A write into a save that failed with an I/O error after the copy was taken: its text is the error's
// report followed by what it means for the save and where the copy from before the write is.
class HalfWritten : public std::runtime_error {
public:
    HalfWritten(int code, const std::string& text, std::string copyPath)
        : std::runtime_error(text), code_(code), copyPath_(std::move(copyPath)) {}
    int Code() const { return code_; }
    // The whole path of the copy from before the write.
    const std::string& CopyPath() const { return copyPath_; }

private:
    int code_;
    std::string copyPath_;
};

// Writes into the save saveName of the game folder with the guards; the caller holds the WriteLock.
// Removes first what writes that were cut short left behind: a restore's files in the making in the game
// folder, and the marks of writes that in fact finished. Refuses a save that is one of the files in Backup
// (a hard link to a copy, a link into the folder): the write would change the copy with it; and a save of
// more than one name (hard-linked to another save or to any file), whose other names would change with it.
// Takes the copy (BackUpSave), then runs write on `save` as seen through the guards: the mark is laid down
// and flushed just before the first byte, so that a write that fails before any byte (a save that does not
// open, a seek that fails) leaves no mark and its IoError goes out as it is; the save is flushed before it
// is closed and after write, once for what was written, and the mark removed after that. While write runs,
// every open of the save refuses a file of Backup, and a file other than the one at the save's path when
// the write began. An IoError after the first byte becomes HalfWritten and the mark stays; a refusal, a
// failed copy or mark throws GuardFailure before any byte. Returns the name of the copy.
// What a Reset of the save during the write does: open it anew, as the editors' writers do before each
// hero, or (the command line's writes) rewind the file that is open, which keeps one open for the whole
// write.
enum class SaveReopens : uint8_t { Opens, Rewinds };
std::string WriteGuarded(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                         RecordFile& save, const std::function<void(RecordFile&)>& write,
                         SaveReopens reopens = SaveReopens::Opens);

// The identities of the files in the game folder's Backup folder, the lock file and the marks included.
std::vector<FileId> BackupIds(FileSystem& files, const std::string& gameFolder);
// Throws GuardFailure when the save at savePath (open in save, when it is) is one of
// the files in Backup, or, open, has more than one name.
void RefuseLinkedSave(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                      const std::string& savePath, const RecordFile* save);

// A mark that a write left behind.
struct InterruptedWrite {
    std::string saveName;  // "TARVEL.SA0"
    std::string copyName;  // the copy of the save from before that write, in the Backup folder
    // A writer holds the lock of the saves now: the mark may be that of a write still running, which
    // nothing must undo.
    bool writerAtWork = false;
};

// The marks in the game folder's Backup folder, by save and copy, but for those of writes that in fact
// finished: a mark names the file that its write went into, and a save that is another file now was put
// in place whole (a restore killed after its rename, before it removed the mark).
std::vector<InterruptedWrite> InterruptedWrites(FileSystem& files, const std::string& gameFolder);
// What the player is told of them (Windows-1251), for a message box, which wraps: which saves may be
// half-written and where the copies are, by their whole paths, each save and copy on lines of their own.
// Marks while a writer is at work are left out: they may belong to the write that runs.
std::string InterruptedWritesText(const std::vector<InterruptedWrite>& writes, const std::string& gameFolder);
// Removes the marks of one save, once a copy has been put back.
void ClearMarks(FileSystem& files, const std::string& gameFolder, const std::string& saveName);
// Removes the marks of writes that in fact finished, of any save; the caller holds the WriteLock.
void ClearFinishedMarks(FileSystem& files, const std::string& gameFolder);

// Whether path is one of the game's own files, which an export must never write over: the slot index, a
// save of the game folder (also one not there yet) or a file inside the Backup folder. Paths that lead to
// the same file (another spelling, a link, a hard link elsewhere) count as it, and so does a link that leads
// to no file, which could make one where none must be.
// gameFiles are their identities, as GameFileIds gives them; the second form takes them itself.
bool IsGameFile(FileSystem& files, const std::string& gameFolder, const std::string& path,
                const std::vector<FileId>& gameFiles);
bool IsGameFile(FileSystem& files, const std::string& gameFolder, const std::string& path);
// The identities of those files as they are now: the index, the saves and every file in Backup.
std::vector<FileId> GameFileIds(FileSystem& files, const std::string& gameFolder);
// Whether id is among ids.
bool Holds(const std::vector<FileId>& ids, const FileId& id);
// A guard for the opens of an export's file variables: refuses (code 5) a file of those identities, and
// one that the open found or made under a game file's name in the game folder or in Backup (the name the
// system gave it, which may not be the one asked for), and sets *refused when it does, so that the caller
// tells it as the refusal of a game file. files is what the folders are looked up in.
OpenGuard GameFilesGuard(FileSystem& files, const std::string& gameFolder, std::vector<FileId> ids, bool* refused);
// The refusal of an export onto such a file (Windows-1251): path is the system's full name of it (Windows-1251),
// gameFolder the game folder's. It names the file by its name, and a file in Backup by the folder.
std::string GameFileRefusal(const std::string& gameFolder, const std::string& path);

// The windows' reads of the open save: each window notes the save's stamp and the file it read when it
// reads it. The program's own writes carry the notes along.
void NoteRead(const std::string& reader);
// Whether the save at its path is another file than the window `reader` read, or the same file changed.
bool ChangedSinceRead(const std::string& reader);
// A Save of the window `reader` on the open save of the windows: takes the lock (waiting for another
// writer), and only then compares the save with what the window read; a save changed or replaced since
// is written over only when ask says yes. The write then goes into the file at the save's path now (the
// open save is opened there anew when it is another one) with the guards. Afterwards the window's note
// and those of the readers that were up to date take the program's own change in. False when ask said
// no: nothing is written then.
bool WriteOpenSaveGuarded(const std::string& reader, const std::function<bool()>& ask,
                          const std::function<void(RecordFile&)>& write);

}  // namespace tarvel
