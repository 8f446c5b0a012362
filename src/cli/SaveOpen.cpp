// Finding the game's files, opening a save and its heroes and items, the operands and the item rows.

#include "cli/SaveOpen.h"

#include <cstdlib>

#include "app/Backup.h"
#include "app/SaveGuard.h"
#include "cli/ItemRows.h"
#include "cli/Texts.h"
#include "cli/Values.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"
#include "platform/text/ReportText.h"
#include "shell/format/SlotIndex.h"

namespace tarvel::cli {

namespace {

// Where the game folder came from, and how to give another.
std::string FolderHint(const Context& context) {
    // The hint depends on where the folder came from. When no default folder is in use, the folder
    // was given with --game, so the hint points back at that option. Otherwise the hint says where
    // the default was looked for.
    if (!context.defaultFolder) return "Check the folder given with --game.";
#ifdef _WIN32
    return "Without --game the game's own folder is used; give another with --game DIR.";
#else
    // The prefix named follows the environment as the program runs. A set, non-empty WINEPREFIX is
    // shown with its value. An unset or empty one is reported as ~/.wine.
    const char* wine = std::getenv("WINEPREFIX");
    const std::string prefix = wine != nullptr && *wine != '\0' ? std::string("$WINEPREFIX (") + wine + ")"
                                                                : std::string("~/.wine ($WINEPREFIX is not set)");
    return "Without --game the game folder is looked for in the Wine prefix " + prefix +
           "; give the folder with --game DIR.";
#endif
}

}  // namespace

// ---- The game's files ------------------------------------------------------------------------------------

std::string GamePath(const Context& context, const std::string& name) {
    // The exact path is tried first. On Windows it is returned as it stands, with no search for
    // other letter cases.
    std::string path = context.gameFolder + name;
#ifndef _WIN32
    // When something stands at the exact name, the folder is not listed at all. Otherwise the
    // first entry whose upper-case ASCII form equals that of name wins: "tarvel.sav" is found for
    // "TARVEL.SAV". When nothing matches, the exact path is returned, so a later open reports the
    // file missing under the expected name.
    if (context.readFiles.KindOf(path) != PathKind::Missing) return path;
    const std::string wanted = UpperAscii(name);
    for (const std::string& found : context.readFiles.NamesIn(context.gameFolder))
        if (UpperAscii(found) == wanted) return context.gameFolder + found;
#endif
    return path;
}

void RequireGameFolder(const Context& context) {
    // The trailing separator is dropped so that KindOf sees the entry itself, and a link stays a
    // link. A one-character folder such as "/" keeps its only character.
    std::string folder = context.gameFolder;
    if (folder.size() > 1) folder.pop_back();  // the separator
    FileSystem& files = context.readFiles;
    PathKind kind = files.KindOf(folder);
    // A link to the folder is followed: the folder's path with its separator names what the link leads to.
    if (kind == PathKind::Link) {
        // With the separator, the path resolves through the link. A link whose StampOf says
        // nothing exists counts as missing. A target that KindOf reports as a folder or a link
        // counts as a folder. Anything else counts as not a folder.
        const PathKind led = files.KindOf(context.gameFolder);
        kind = !files.StampOf(folder).exists                      ? PathKind::Missing
               : led == PathKind::Folder || led == PathKind::Link ? PathKind::Folder
                                                                  : PathKind::Other;
    }
    // The first game file found is enough, so a folder holding only the index, or only one save,
    // passes. Each name is looked up through GamePath, so off Windows a differently cased name
    // still counts.
    if (kind == PathKind::Folder) {
        // A folder without any of the game's files is not the game folder, however it is given.
        for (const std::string& name : GameFileNames())
            if (files.KindOf(GamePath(context, name)) != PathKind::Missing) return;
        throw Refusal("no game files in " + folder + ": neither the slot index " + kSlotIndexName + " nor any save " +
                      SaveFileName(1) + " to " + SaveFileName(kSlotCount) + ".\n" + FolderHint(context));
    }
    // Every kind other than Folder ends here. Only Missing gets the "does not exist" wording;
    // Other and any other kind are told they are not a folder.
    const char* what = kind == PathKind::Missing ? "the game folder does not exist" : "the game folder is not a folder";
    throw Refusal(folder + ": " + what + ".\n" + FolderHint(context));
}

// Used when the output stream took only part of what was written, so whatever output did arrive
// must not be taken as complete.
std::string OutputFailed() {
    return "standard output: not all of the output could be written (a full disk, or a closed pipe or "
           "terminal); it is not whole.";
}

// Used both for an access-denied open of something that is not a file and wherever a caller finds
// a non-file at a path.
std::string NotAFileMessage(const std::string& path) {
    return path +
           ": not a regular file (a folder, a pipe or a device stands at its name).\nThe program reads and "
           "writes only regular files: put the file back in its place.";
}

std::string FileMessage(const Context& context, const std::string& path, int ioCode) {
    // The message always starts with the path and the reason text for the code. The cases below
    // may add a second line with what to do.
    std::string text = path + ": " + U8(ReportText(IoErrorText(ioCode)));
    // A path counts as a game file only when it starts with gameFolder exactly as written. A path
    // given elsewhere gets "Check the path." instead of the folder hint.
    const bool gameFile = path.compare(0, context.gameFolder.size(), context.gameFolder) == 0;
    FileSystem& files = context.readFiles;
    switch (ioCode) {
        case kIoFileNotFound:
        case kIoInvalidFilename:
            // In a folder that holds the slot index, a missing save is just that.
            if (gameFile && ioCode == kIoFileNotFound && !SaveNameOfCopy(FileNameOf(path) + ".").empty() &&
                files.StampOf(GamePath(context, kSlotIndexName)).exists)
                return text + "\nThe save is missing: the slot index names the slot, but the game folder holds no " +
                       FileNameOf(path) + ". tarvel backups lists the copies that tarvel restore puts back.";
            return text + "\n" + (gameFile ? "Is it the game folder? " + FolderHint(context) : "Check the path.");
        case kIoAccessDenied:
            // A folder or a device can also answer an open with access denied, so KindOf decides.
            // A folder or other non-file gets the not-a-file message instead of the rights hint.
            if (const PathKind kind = files.KindOf(path); kind == PathKind::Folder || kind == PathKind::Other)
                return NotAFileMessage(path);
            return text +
                   "\nCheck the file's rights: the read commands need only read access, the others also "
                   "write access.";
        case kIoSharingViolation:
            return text + "\nAnother program holds the file: close it and try again.";
        case kIoReadBeyondEnd:
            return text + "\nThe file is shorter than the game writes it: it may be damaged, or not the game's.";
        default:
            return text;
    }
}

// Only IoError is turned into a Refusal. A Refusal, a UsageError or any other exception from f
// passes through unchanged.
void OnFile(const Context& context, const std::string& path, const std::function<void()>& f) {
    try {
        f();
    } catch (const IoError& e) {
        throw Refusal(FileMessage(context, path, e.Code()));
    }
}

// The name is cut at its first NUL: "ABC\0junk" shows as "ABC". A name without a NUL is returned
// whole.
std::string ShownName(const std::string& name) { return name.substr(0, name.find('\0')); }
// Only the first byte is tested: "\0ABC" is empty, while "A\0" is not.
bool SlotEmpty(const std::string& name) { return name.empty() || name[0] == '\0'; }

namespace {

// The file object stays in save for the caller. A failed open is found through LastOpenResult
// rather than an exception and is refused with that code.
void ReadHeroes(const Context& context, OpenSave& save, FileSystem& files) {
    save.file = files.NewFile();
    save.file->Assign(save.path);
    save.file->Reset(1);
    if (int code = save.file->LastOpenResult(); code != 0) throw Refusal(FileMessage(context, save.path, code));
    OnFile(context, save.path, [&] {
        // Heroes are filled from index 1 in order, and the first record whose ClassID is not InUse
        // stops the loop. Example: heroes 1 to 3 in use and 4 not gives count 3, and records 5 and
        // later are never read. Index 0 of heroes is not filled here.
        for (int n = 1; n <= kHeroCount; ++n) {
            ReadCharacter(*save.file, n, save.heroes[size_t(n)]);
            if (!InUse(save.heroes[size_t(n)].ClassID)) break;
            save.count = n;
        }
    });
}

}  // namespace

SlotNameTable ReadIndex(const Context& context, const std::string& indexPath) {
    // The index is only ever read.
    SlotNameTable names;
    int code = 0;
    bool opens = false;
    // Two failures are covered: an IoError thrown during the read becomes a Refusal through
    // OnFile, and a false return is refused below with the code ReadSlotIndex left in code.
    OnFile(context, indexPath, [&] { opens = ReadSlotIndex(context.readFiles, indexPath, names, &code); });
    if (!opens) throw Refusal(FileMessage(context, indexPath, code) + "\nWithout the slot index no slot holds a save.");
    return names;
}

// A dry run reads its save through the read-only files, so it needs no write access to the save.
FileSystem& SaveFiles(const Context& context) { return context.line.dryRun ? context.readFiles : context.files; }

std::chrono::milliseconds LockWait(const Context& context) {
    // --wait counts whole seconds, so --wait 5 gives 5000 ms. Without it, kLockWait applies.
    if (!context.line.waitSeconds) return kLockWait;
    return std::chrono::seconds(*context.line.waitSeconds);
}

OpenSave Open(const Context& context, int slot, FileSystem& files, bool forWriting) {
    // The steps run in order: folder check, lock, index, empty-slot check, then the save's stamp
    // and heroes. The lock comes before the index is read, so the whole read-modify-write stays
    // under it. If the slot is empty, the lock held in the local pointer is released as the
    // exception unwinds.
    RequireGameFolder(context);
    // A write holds the writers' lock from before its read to its last byte; a dry run writes nothing,
    // not even the lock.
    std::unique_ptr<WriteLock> lock;
    if (forWriting && !context.line.dryRun)
        lock = std::make_unique<WriteLock>(context.files, context.gameFolder, SaveFileName(slot), LockWait(context));
    const std::string indexPath = GamePath(context, kSlotIndexName);
    const SlotNameTable names = ReadIndex(context, indexPath);
    if (SlotEmpty(names[size_t(slot)].Str()))
        throw Refusal("Slot " + std::to_string(slot) + " is empty: " + indexPath +
                      " names no save there.\nSee the slots: tarvel slots");

    OpenSave save;
    save.slot = slot;
    save.path = GamePath(context, SaveFileName(slot));
    save.saveName = FileNameOf(save.path);
    save.lock = std::move(lock);
    // The stamp is taken before the heroes are read, so it records the save as it was when read.
    save.stamp = files.StampOf(save.path);
    ReadHeroes(context, save, files);
    return save;
}

// There is no folder check, lock, index or slot here. The save's slot stays 0 and its stamp stays
// default.
OpenSave OpenFile(const Context& context, const std::string& path, FileSystem& files) {
    OpenSave save;
    save.path = path;
    save.saveName = FileNameOf(path);
    ReadHeroes(context, save, files);
    return save;
}

int SlotOperand(const std::string& text) {
    // Anything that is not a whole number from 1 to kSlotCount is a usage error, raised before any
    // file is touched.
    std::optional<int64_t> slot = WholeNumberIn(text, 1, kSlotCount);
    if (!slot) throw UsageError("SLOT must be a number from 1 to 10, not \"" + text + "\"");
    return int(*slot);
}

int HeroOperand(const std::string& text) {
    std::optional<int64_t> hero = WholeNumberIn(text, 1, kHeroCount);
    if (!hero) throw UsageError("HERO must be a number from 1 to 10, not \"" + text + "\"");
    return int(*hero);
}

void CheckHero(const OpenSave& save, int hero) {
    // An empty save is tested first, so hero 1 of it gets "holds no heroes". Then a save with
    // count 3 asked for hero 5 gets "holds heroes 1 to 3, not hero 5". A hero below 1 is already
    // stopped by HeroOperand.
    if (save.count == 0)
        throw Refusal(save.path + " holds no heroes.\nSee: tarvel heroes " + std::to_string(save.slot));
    if (hero > save.count)
        throw Refusal(save.path + " holds heroes 1 to " + std::to_string(save.count) + ", not hero " +
                      std::to_string(hero) + ".\nSee: tarvel heroes " + std::to_string(save.slot));
}

// ---- Item rows ----------------------------------------------------------------------------------------------

RowRef RowOperand(const std::string& text) {
    // Equipment names must match exactly, letter case included. After that, "inventory:" with a
    // number from 1 to kInventorySize is accepted: "inventory:7" gives entry 7 and no slot.
    // "inventory:0" or "inventory:x" is a usage error. Any other text is refused, and the error
    // lists every equipment name plus "inventory:N".
    for (const ItemRow& r : kEquipmentRows)
        if (text == r.name) return {.name = text, .slot = r.slot};
    const std::string prefix = std::string(kInventoryRow.name) + ":";
    if (text.compare(0, prefix.size(), prefix) == 0) {
        std::optional<int64_t> k = WholeNumberIn(text.substr(prefix.size()), 1, kInventorySize);
        if (!k) throw UsageError("the inventory entry must be 1 to 32, as in inventory:1, not \"" + text + "\"");
        return {.name = text, .entry = int(*k)};
    }
    std::vector<std::string> names;
    names.reserve(kItemRows.size());
    for (const ItemRow& r : kEquipmentRows) names.push_back(r.name);
    names.push_back(prefix + "N");
    throw UsageError(UnknownName("row", text, names, "rows", " "));
}

std::string InventoryRowName(int entry) { return std::string(kInventoryRow.name) + ":" + std::to_string(entry); }

HeroItems OpenItems(const Context& context, FileSystem& files, bool forWriting) {
    // Both operands are parsed before Open, so a bad number is a usage error that touches no file.
    const int slot = SlotOperand(context.line.operands[0]);
    const int hero = HeroOperand(context.line.operands[1]);
    HeroItems items{.save = Open(context, slot, files, forWriting), .hero = hero};
    items.model = ItemsOf(context, items.save, hero);
    return items;
}

ItemRecord& RecordOf(HeroItems& items, const RowRef& row) {
    // An equipment row always yields its record. An inventory entry must lie within inventoryMax:
    // with inventoryMax 5, "inventory:6" is refused. RowOperand already keeps the entry at 1 or
    // more.
    if (row.slot) return items.model[*row.slot];
    if (row.entry > items.model.inventoryMax)
        throw Refusal("Hero " + std::to_string(items.hero) + " of " + items.save.path + " has inventory entries 1 to " +
                      std::to_string(items.model.inventoryMax) + ", not " + row.name + ".\nSee: tarvel items " +
                      std::to_string(items.save.slot) + " " + std::to_string(items.hero));
    return items.model.inventory[size_t(row.entry)];
}

}  // namespace tarvel::cli
