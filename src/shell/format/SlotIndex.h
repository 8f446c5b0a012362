#pragma once
// The save-slot index "TARVEL.SAV": ten names of 50 bytes in DOS-866, one after the other from offset 0,
// without a header. The game writes it; the editor only reads the first 500 bytes.

#include <array>
#include <string>

#include "app/GameFiles.h"
#include "app/ShortString.h"
#include "platform/files/RecordFile.h"

namespace tarvel {

using SlotNameTable = std::array<ShortString<kSlotNameLength>, kSlotCount + 1>;  // 1..10

// Reads the index at path into names[1..10], each as its 50 bytes translated by DosToWin.
// Returns false, changing nothing, when the index cannot be opened, and the open's code in *openResult
// when given. A read that fails raises IoError: the
// slots before it hold their new names, the failing one the bytes read for it so far, untranslated, and
// the ones after it what they held. The index is closed in any case.
bool ReadSlotIndex(FileSystem& files, const std::string& path, SlotNameTable& names, int* openResult = nullptr);

}  // namespace tarvel
