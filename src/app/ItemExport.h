#pragma once
// The export of one item into an exchange file, guarded against the game's own files: the one way the item
// editor's Export and the command line's export write one.

#include <string>
#include <string_view>
#include <vector>

#include "app/Dialogs.h"
#include "exchange/format/ItemExchange.h"
#include "items/format/ItemTable.h"
#include "platform/files/RecordFile.h"

namespace tarvel {

// What an export found and did.
struct ItemExport : ItemFileWrite {
    // One of the game's files, or a copy of one in Backup, by its name or its identity: refused before any
    // open, nothing asked and nothing written.
    bool gameFile = false;
    // The file that opened was one of them (a link laid in between): refused at its open, which failed and
    // was told as a file that cannot be created. Nothing was written.
    bool refusedAtOpen = false;
};

// Writes item into the exchange file at path through files, as WriteItemFile does, unless path is one of
// the game's files (IsGameFile, against gameFiles as GameFileIds gave them); the file that opens is checked
// again before its first byte. lookups is what the paths and folders are looked up in. Writing or closing
// after the creation raises IoError.
ItemExport ExportItem(FileSystem& files, FileSystem& lookups, const std::string& gameFolder,
                      const std::vector<FileId>& gameFiles, Dialogs& dialogs, const ItemRecord& item,
                      std::string_view kindName, const std::string& path);

}  // namespace tarvel
