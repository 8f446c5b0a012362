// The item exchange reader on any bytes: the input is the whole exchange file, so a short one ends inside
// the record. Whatever the file holds, a reader that takes any kind gets back exactly the item of the
// record's first 40 bytes, and the record encodes back to those bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Dialogs.h"
#include "exchange/format/ItemExchange.h"
#include "platform/files/IoError.h"
#include "platform/files/MemoryFiles.h"

using namespace tarvel;

namespace {

constexpr const char* kItemPath = "item.tvx";
constexpr int32_t kSlotAt = FileOffsetOf(7);

// Takes every message; answers No.
class QuietDialogs final : public Dialogs {
public:
    void ShowInfo(std::string_view text) override { told += text.size(); }
    bool AskYesNo(std::string_view) override { return false; }
    size_t told = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFiles files;
    files.File(kItemPath).assign(data, data + size);
    QuietDialogs dialogs;

    ExchangeBytes bytes{};
    std::copy_n(data, std::min<size_t>(size, kExchangeRecordSize), bytes.begin());
    const ItemExchangeRecord record = DecodeExchangeRecord(bytes);
    if (EncodeExchangeRecord(record) != bytes) __builtin_trap();
    (void)StoredKindText(record);

    // The kinds a reader may want: any, a slot's, and the kind of the record's own type code.
    std::string wanted[] = {std::string(kAnyKind), std::string(KindNameOfSlot(EquipmentSlot::Ring2)),
                            KindOfTypeCode(ItemOf(record, kSlotAt).Byte1).value_or("Item")};
    for (const std::string& kind : wanted) {
        try {
            const ItemRecord item = ReadItemFile(files, dialogs, kind, kItemPath, kSlotAt);
            if (size < kExchangeRecordSize) __builtin_trap();  // a short file must not give an item
            // A taken kind gives the record's item at the slot's place, any other kind the empty record.
            if (kind == kAnyKind && !TakesKind(record, kind)) __builtin_trap();
            if (item != (TakesKind(record, kind) ? ItemOf(record, kSlotAt) : kEmptyRecord)) __builtin_trap();
        } catch (const IoError&) {
            // a file shorter than one record
        }
    }
    return 0;
}
