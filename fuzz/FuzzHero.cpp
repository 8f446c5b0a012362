// The hero read on any bytes. The first byte picks the hero (1..10); the rest is laid over that hero's
// record in a save of zeros. A record shorter than the part the editor reads makes the save end right after
// it, so the read runs into the end of the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "LayOver.h"
#include "hero/format/HeroBlock.h"
#include "platform/files/IoError.h"
#include "platform/files/MemoryFiles.h"

using namespace tarvel;

namespace {
constexpr size_t kSaveSize = HeroOffset(kHeroCount) + kHeroRecordSize;
constexpr const char* kSavePath = "TARVEL.SA0";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int n = 1 + data[0] % kHeroCount;
    const std::span<const uint8_t> record(data + 1, std::min<size_t>(size - 1, kHeroRecordSize));
    const size_t at = HeroOffset(n);
    const size_t fileSize = record.size() < kHeroValuesEnd ? at + record.size() : kSaveSize;

    static MemoryFiles files;  // the save's buffer is kept from input to input
    fixtures::LayOver(files.File(kSavePath), fileSize, at, record);
    auto save = files.NewFile();
    save->Assign(kSavePath);
    save->Reset(1);
    if (save->LastOpenResult() != 0) __builtin_trap();

    HeroRecord hero;
    try {
        ReadCharacter(*save, n, hero);
    } catch (const IoError&) {
        // a short save: the read ends at its end
    }
    // What the hero editor shows of the record.
    (void)ClassNameOf(hero.ClassID);
    (void)InUse(hero.ClassID);
    return 0;
}
