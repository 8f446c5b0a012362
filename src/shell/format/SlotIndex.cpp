/*
 * Reads the save-slot index into the slot-name table. It opens the index through the given file
 * system and reports a failed open by its code. It then fills slots 1 to kSlotCount with
 * kSlotNameLength bytes each, translated from DOS to Windows text.
 */
#include "shell/format/SlotIndex.h"

#include "platform/text/CodePage.h"

namespace tarvel {

bool ReadSlotIndex(FileSystem& files, const std::string& path, SlotNameTable& names, int* openResult) {
    auto index = files.NewFile();
    index->Assign(path);
    index->Reset(1);
    if (const int code = index->LastOpenResult(); code != 0) {
        if (openResult != nullptr) *openResult = code;
        return false;
    }
    try {
        for (int k = 1; k <= kSlotCount; ++k) {
            // Cleared first, since Append adds to what the slot already held.
            names[k].Clear();
            for (size_t i = 0; i < kSlotNameLength; ++i) names[k].Append(char(index->ReadByte()));
            names[k].Assign(DosToWin(names[k].Str()));
        }
    } catch (...) {
        if (index->IsOpen()) {
            try {
                index->Close();
            } catch (...) {
                // the read's error is the one to tell
            }
        }
        throw;
    }
    index->Close();
    return true;
}

}  // namespace tarvel
