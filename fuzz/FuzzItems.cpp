// The item read on any bytes. The first byte picks the hero (1..10); the next 104 are laid over that hero's
// slot lists (record offsets 98 to 201, the arrows included), and the rest over the item records from index
// 1 on, all in a save of zeros. Slot lists shorter than that make the save end right after them; an index
// that points past the save runs a record read into the end of the file.
//
// Beyond not crashing, the read must leave what it read writable back byte for byte: writing the model
// back over the same file changes none of its bytes, however the read ended.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "LayOver.h"
#include "hero/format/HeroBlock.h"
#include "items/format/ItemTable.h"
#include "platform/files/IoError.h"
#include "platform/files/MemoryFiles.h"

using namespace tarvel;

namespace {

constexpr size_t kSaveSize = HeroOffset(kHeroCount) + kHeroRecordSize;
constexpr const char* kSavePath = "TARVEL.SA0";
constexpr uint32_t kListsAt = kSlotHeroOffsets[size_t(EquipmentSlot::Axe)];
constexpr size_t kListsSize = kSlotHeroOffsets[size_t(EquipmentSlot::Arrows)] + 2 - kListsAt;

// The texts the item editor shows for a record.
void ShowRecord(const ItemRecord& item, ValueKind kind) {
    (void)ByteText(item.Byte1);
    (void)ValueText(item.Value5, kind);
    (void)ValueText(item.Value6, kind);
    (void)WordText(item.Word7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int hero = 1 + data[0] % kHeroCount;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    const std::span<const uint8_t> lists = rest.first(std::min(rest.size(), kListsSize));
    const std::span<const uint8_t> records = rest.subspan(lists.size());

    const size_t listsAt = HeroOffset(hero) + kListsAt;
    static MemoryFiles files;  // the save's buffer is kept from input to input
    MemoryFiles::Bytes& image = files.File(kSavePath);
    fixtures::LayOver(image, lists.size() < kListsSize ? listsAt + lists.size() : kSaveSize, listsAt, lists);
    const size_t recordsAt = size_t(FileOffsetOf(1));
    std::copy_n(records.begin(), std::min(records.size(), listsAt - recordsAt), image.begin() + ptrdiff_t(recordsAt));
    files.ClearChanges();
    auto save = files.NewFile();
    save->Assign(kSavePath);
    save->Reset(1);
    if (save->LastOpenResult() != 0) __builtin_trap();

    ItemModel model;
    int refills = 0;
    try {
        ReadItems(*save, hero, model, [&] { ++refills; });
    } catch (const IoError&) {
        // a short save or an index past its end: the read ends there
    }
    if (refills > 4) __builtin_trap();
    if (model.inventoryMax < 1 || model.inventoryMax > kInventorySize) __builtin_trap();

    for (int s = 0; s < kEquipmentCount; ++s) ShowRecord(model.equipment[size_t(s)], KindOfSlot(EquipmentSlot(s)));
    for (int i = 1; i <= model.inventoryMax; ++i) {
        const ItemRecord& entry = model.inventory[size_t(i)];
        ShowRecord(entry, KindOfEntry(entry.Byte1));
    }

    SaveItems(*save, model, model.inventoryMax, {});
    if (files.ChangedBytes() != 0) __builtin_trap();
    return 0;
}
