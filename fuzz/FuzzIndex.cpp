// The slot index reader on any bytes: the input is the whole index file, so a short one ends inside a name.

#include <cstddef>
#include <cstdint>

#include "platform/files/IoError.h"
#include "platform/files/MemoryFiles.h"
#include "shell/format/SlotIndex.h"

using namespace tarvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFiles files;
    files.File(kSlotIndexName).assign(data, data + size);
    SlotNameTable names{};
    try {
        ReadSlotIndex(files, kSlotIndexName, names);
    } catch (const IoError&) {
        // a short index: the read ends at its end
    }
    return 0;
}
