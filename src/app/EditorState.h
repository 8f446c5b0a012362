#pragma once
// The state that the windows share. Zero at start; nothing of it is kept between runs.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/GameFiles.h"
#include "app/ShortString.h"
#include "platform/files/RecordFile.h"

namespace tarvel {

struct EditorState {
    // Where the game's files are, and where file variables come from.
    FileSystem* files = nullptr;
    std::string gameFolder;  // ends with a path separator

    // The save file of the current slot, open for reading and writing; never closed by the program.
    std::unique_ptr<RecordFile> saveFile;
    // 0 until the first slot button is clicked, then the slot the save file was last bound to.
    uint8_t currentSlot = 0;
    // Indexed 1..10; entry 0 is not used.
    std::array<bool, kSlotCount + 1> slotEnabled{};
    std::array<ShortString<kSlotNameLength>, kSlotCount + 1> slotNames;
    ShortString<255> messageText;
    bool answerYes = false;
    // Set while the hero editor holds the heroes of the open save.
    bool heroEditorActive = false;
    // Counts the successful opens of a save, so that a window can tell whether what it read belongs to the
    // save that is open now.
    uint32_t saveOpenings = 0;
    // Set when the last refresh of the slot chooser stopped in the middle of the index: the slot names may
    // then hold a name read only in part, untranslated.
    bool slotNamesPartial = false;
    // The open save as each window last read it (or as the program's own write left it), by window: the
    // file at the save's path, its size and last-write time.
    struct SaveSeen {
        FileStamp stamp;
        std::optional<FileId> id;
        bool operator==(const SaveSeen&) const = default;
    };
    std::map<std::string, SaveSeen> readStamps;
};

// The state of this run.
EditorState& Shared();
// Starts the state afresh for a run on the game folder.
void ResetShared(FileSystem& files, std::string gameFolder);

// The path of a file of the game folder.
std::string GamePath(const char* name);

}  // namespace tarvel
