#pragma once
// The game's files found, a save opened as the slot chooser and the hero editor open it, the operands,
// and the rows of the items by their names. Inside the command line only.

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Backup.h"
#include "app/SaveGuard.h"
#include "cli/Commands.h"
#include "hero/format/HeroBlock.h"
#include "items/format/ItemEdit.h"
#include "items/format/ItemTable.h"
#include "platform/files/RecordFile.h"
#include "shell/format/SlotIndex.h"

namespace tarvel::cli {

// ---- The game's files ------------------------------------------------------------------------------------

// The path of the game's file `name` in the game folder. Elsewhere than on Windows the name is found
// whatever the case of its letters, as Wine finds it ("tarvel.sav" for "TARVEL.SAV").
std::string GamePath(const Context& context, const std::string& name);
// Refuses a game folder that is not there, before any of its files is read.
void RequireGameFolder(const Context& context);
// "PATH: Reason." and, on the next line, what to do about it.
std::string FileMessage(const Context& context, const std::string& path, int ioCode);
// PATH is a folder, a pipe or a device, where a file should be.
std::string NotAFileMessage(const std::string& path);
// Standard output took not all that was written into it.
std::string OutputFailed();
// Runs f; an IoError it raises becomes a Refusal that names the file.
void OnFile(const Context& context, const std::string& path, const std::function<void()>& f);

// The name as the slot chooser's button shows it: up to its first NUL byte; Windows-1251.
std::string ShownName(const std::string& name);
bool SlotEmpty(const std::string& name);

struct OpenSave {
    int slot = 0;
    std::string saveName;  // as the game folder holds it
    std::string path;
    std::unique_ptr<WriteLock> lock;  // held from the read to the last byte written, by the write commands
    FileStamp stamp;                  // the save as it was read
    std::unique_ptr<RecordFile> file;
    HeroTable heroes{};
    int count = 0;  // heroes 1..count are in use
};

// The names of the slot index at indexPath, read through the read-only files; one that does not open or
// read is refused with the index's name and the reason.
SlotNameTable ReadIndex(const Context& context, const std::string& indexPath);

// Only a slot the index names holds a save the editor opens; its heroes are read up to the first record
// not in use. A hero read that fails ends the command, so no partly read hero is ever written back. The
// read commands open through the read-only files, the write commands through the platform's. For a write
// that is no dry run, the writers' lock is taken before anything is read: two commands never interleave
// their read-modify-writes of one game folder.
OpenSave Open(const Context& context, int slot, FileSystem& files, bool forWriting = false);
// The files a write command reads its save through: for a dry run the read-only ones, since it needs no
// write access to tell what a write would do.
FileSystem& SaveFiles(const Context& context);
// How long a write waits for another writer to give up the lock: --wait, else the editor's own wait.
std::chrono::milliseconds LockWait(const Context& context);
// The heroes of a save file at any path, read as Open reads them, without the index: for comparing.
OpenSave OpenFile(const Context& context, const std::string& path, FileSystem& files);

int SlotOperand(const std::string& text);
int HeroOperand(const std::string& text);
// Refuses a hero the save does not hold.
void CheckHero(const OpenSave& save, int hero);

// diff's report: the save against the file at otherPath, each change from the other file's value to the
// save's; with toOther, from the save's to the other file's, as putting that file back would change it.
// The exit status.
int TellDiff(const Context& context, OpenSave save, const std::string& otherPath, bool toOther);

// ---- The copies in the Backup folder -------------------------------------------------------------------

// The copy the command line asks for, as it was written: "--original", or operands[operand].
std::string CopyAsked(const CommandLine& line, size_t operand);
// The copy the command line names: --original, or operands[operand] as a copy's number or name (letters in
// any case); none when there is no such copy.
std::optional<BackupCopy> ChosenCopy(const std::vector<BackupCopy>& copies, const CommandLine& line, size_t operand);
// "Slot 1 has no copy 7 in Backup (tarvel backups 1 lists them)".
std::string NoCopy(int slot, const std::string& asked);

// ---- Item rows ----------------------------------------------------------------------------------------------

// A row of the command line: an equipment slot, or an inventory entry.
struct RowRef {
    std::string name;
    std::optional<EquipmentSlot> slot;
    int entry = 0;
};

RowRef RowOperand(const std::string& text);
std::string InventoryRowName(int entry);

struct HeroItems {
    OpenSave save;
    int hero = 0;
    ItemModel model;
};

// The save of SLOT and the items of HERO, from the first two operands.
HeroItems OpenItems(const Context& context, FileSystem& files, bool forWriting = false);
// The record a row shows; an inventory entry only within the entries in use, as the item editor's selector.
ItemRecord& RecordOf(HeroItems& items, const RowRef& row);

}  // namespace tarvel::cli
