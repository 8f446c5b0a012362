#pragma once
// A write into a save: whether it changes any byte, the write itself behind the backup and the guards,
// and the report of what it changed. Inside the command line only.

#include <functional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/SaveOpen.h"
#include "cli/ShownFields.h"
#include "platform/files/RecordFile.h"

namespace tarvel::cli {

// ---- The report of a write ----------------------------------------------------------------------------------

// A write into a save: what it changes, and the format half's write that does it.
struct SaveWrite {
    std::string command;  // "hero", "item", "import"
    std::string what;     // "heroes 1 to 3", "the items of hero 2"
    std::vector<Change> changes;
    std::function<void(RecordFile&)> write;
    // Why the save's bytes may stay as they were although a field changed (a later row writes the record).
    std::string unchangedWhy;
};

// The write of every hero of the save, as the hero editor's Save does it; no changes yet.
SaveWrite HeroesWrite(const std::string& command, const OpenSave& save);
// The write of every item of the hero, as the item editor's Save does it; no changes yet.
SaveWrite HeroItemsWrite(const std::string& command, const HeroItems& items);

// Runs the write first into memory, to see whether any byte of the save would change. Then, unless this is
// a dry run or nothing would change, backs the save up and writes it for real. Prints the report: each
// change ("slot 1 hero 2: Money 1007 -> 5000"), the backup's path, and what became of the save; as one JSON
// document with --json. A write that fails part-way says so, with the backup to go back to.
int FinishSaveWrite(const Context& context, OpenSave& save, const SaveWrite& write);

}  // namespace tarvel::cli
