/*
 * Refuses an item export whose path names a game file before anything opens; otherwise it writes
 * through a guarded file system that checks the opened file again.
 */
#include "app/ItemExport.h"

#include "app/SaveGuard.h"

namespace tarvel {

ItemExport ExportItem(FileSystem& files, FileSystem& lookups, const std::string& gameFolder,
                      const std::vector<FileId>& gameFiles, Dialogs& dialogs, const ItemRecord& item,
                      std::string_view kindName, const std::string& path) {
    ItemExport done;
    if (IsGameFile(lookups, gameFolder, path, gameFiles)) {
        done.gameFile = true;
        return done;
    }
    bool refused = false;
    GuardedFiles guarded(files, GameFilesGuard(lookups, gameFolder, gameFiles, &refused));
    // Only the ItemFileWrite part of done is assigned here, so gameFile stays false.
    static_cast<ItemFileWrite&>(done) = WriteItemFile(guarded, dialogs, item, kindName, path);
    // refused is copied only after the write, since the guard was given its address for the
    // write's open.
    done.refusedAtOpen = refused;
    return done;
}

}  // namespace tarvel
