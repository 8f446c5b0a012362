#include "exchange/format/ItemExchange.h"

#include <algorithm>

#include "app/EditorState.h"
#include "platform/text/CodePage.h"

namespace tarvel {
namespace {

// The kind name, the item's fields and the reserved bytes fill the record without a gap.
constexpr bool FilledWithoutGaps() {
    uint32_t next = kExchangeKindChars + kExchangeKindCapacity;
    if (kExchangeKindChars != kExchangeKindLength + 1 || kExchangeItem != next) return false;
    for (const ItemField& f : kItemFields) {
        if (next == kExchangeReserved) next += kExchangeReservedSize;
        if (ExchangeOffsetOf(f) != next) return false;
        next += f.width;
    }
    return next == kExchangeRecordSize;
}
static_assert(FilledWithoutGaps());

// After a failed read or write the file is closed on the way out; the first error is the one to tell.
void CloseAfterError(RecordFile& file) {
    if (!file.IsOpen()) return;
    try {
        file.Close();
    } catch (...) {
    }
}

}  // namespace

ExchangeBytes EncodeExchangeRecord(const ItemExchangeRecord& record) {
    ExchangeBytes b{};
    b[kExchangeKindLength] = record.KindLength;
    std::copy(record.KindChars.begin(), record.KindChars.end(), b.begin() + kExchangeKindChars);
    std::copy(record.Reserved.begin(), record.Reserved.end(), b.begin() + kExchangeReserved);
    for (int i = 0; i < kItemFieldCount; ++i) {
        const ItemField& f = kItemFields[size_t(i)];
        PutLittle(b, ExchangeOffsetOf(f), f.width, record.Item[size_t(i)]);
    }
    return b;
}

ItemExchangeRecord DecodeExchangeRecord(const ExchangeBytes& b) {
    ItemExchangeRecord record;
    record.KindLength = b[kExchangeKindLength];
    auto chars = b.begin() + kExchangeKindChars;
    std::copy(chars, chars + kExchangeKindCapacity, record.KindChars.begin());
    auto reserved = b.begin() + kExchangeReserved;
    std::copy(reserved, reserved + kExchangeReservedSize, record.Reserved.begin());
    for (int i = 0; i < kItemFieldCount; ++i) {
        const ItemField& f = kItemFields[size_t(i)];
        record.Item[size_t(i)] = GetLittle(b, ExchangeOffsetOf(f), f.width);
    }
    return record;
}

ItemExchangeRecord ExchangeRecordOf(const ItemRecord& item, std::string_view kindName) {
    ItemExchangeRecord record;
    // A shorter name keeps spaces behind it up to the end of the field.
    record.KindChars.fill(' ');
    std::string_view name = kindName.substr(0, kExchangeKindCapacity);
    record.KindLength = uint8_t(name.size());
    std::copy(name.begin(), name.end(), record.KindChars.begin());
    for (int i = 0; i < kItemFieldCount; ++i) record.Item[size_t(i)] = kItemFields[size_t(i)].member.Get(item);
    return record;
}

ItemRecord ItemOf(const ItemExchangeRecord& record, int32_t fileOffset) {
    ItemRecord item;
    item.FileOffset = fileOffset;
    for (int i = 0; i < kItemFieldCount; ++i) kItemFields[size_t(i)].member.Set(item, record.Item[size_t(i)]);
    return item;
}

std::string StoredKindText(const ItemExchangeRecord& record) {
    size_t n = std::min<size_t>(record.KindLength, kExchangeKindCapacity);
    return std::string(record.KindChars.data(), n);
}

bool TakesKind(const ItemExchangeRecord& record, std::string_view wantedKind) {
    if (wantedKind == kAnyKind) return true;
    if (record.KindLength > kExchangeKindCapacity) return false;
    return std::string_view(record.KindChars.data(), record.KindLength) == wantedKind;
}

std::string_view KindNameOfSlot(EquipmentSlot slot) {
    switch (slot) {
        case EquipmentSlot::Amulet:
            return "Amulet";
        case EquipmentSlot::Helm:
            return "Helm";
        case EquipmentSlot::Plate:
            return "Plate";
        case EquipmentSlot::Shield:
            return "Shield";
        case EquipmentSlot::Sword:
            return "Sword";
        case EquipmentSlot::Axe:
            return "Axe";
        case EquipmentSlot::Bow:
            return "Bow";
        case EquipmentSlot::Arrows:
            return "Arrows";
        case EquipmentSlot::Ring1:
        case EquipmentSlot::Ring2:
            return "Ring";
        case EquipmentSlot::Bracelet1:
        case EquipmentSlot::Bracelet2:
            return "Bracelet";
    }
    return {};
}

std::optional<std::string> KindOfTypeCode(uint8_t typeCode) {
    // By type code; code 10 has no kind name, so such an entry is never exported.
    static constexpr std::array<std::string_view, 13> kNames = {
        "Axe", "Bow", "Sword", "Plate", "Helm", "Shield", "Amulet", "Bracelet", "Ring", "Pills", "", "Item", "Arrows",
    };
    if (typeCode >= kNames.size() || kNames[typeCode].empty()) return std::nullopt;
    return std::string(kNames[typeCode]);
}

void WriteItemFile(FileSystem& files, Dialogs& dialogs, const ItemRecord& item, std::string_view kindName,
                   const std::string& path) {
    // A file that is not there yet is written without a question.
    Shared().answerYes = true;
    bool overwrite = true;
    const std::string fileName = Win1251FromUtf8(path);

    auto file = files.NewFile();
    file->Assign(path);
    // The file counts as there only if it opens for writing; one that does not is left to the creation
    // below, which fails for it and says so. The question is asked with the file closed.
    file->Reset(kExchangeRecordSize);
    if (file->LastOpenResult() == 0) {
        file->Close();
        overwrite =
            dialogs.AskYesNo(Win1251FromUtf8("Файл ") + fileName + Win1251FromUtf8(" существует, записать наверх?"));
    }
    if (!overwrite) return;

    file->Rewrite(kExchangeRecordSize);
    if (file->LastOpenResult() != 0) {
        dialogs.ShowInfo(Win1251FromUtf8("Ошибка при создании Файла ") + fileName + "!");
        return;
    }
    const ExchangeBytes bytes = EncodeExchangeRecord(ExchangeRecordOf(item, kindName));
    try {
        file->Write(bytes);
    } catch (...) {
        CloseAfterError(*file);
        throw;
    }
    file->Close();
}

ItemRecord ReadItemFile(FileSystem& files, Dialogs& dialogs, std::string_view wantedKind, const std::string& path,
                        int32_t fileOffset) {
    ItemRecord result = kEmptyRecord;
    auto file = files.NewFile();
    file->Assign(path);
    file->Reset(kExchangeRecordSize);
    if (file->LastOpenResult() != 0) return result;

    ExchangeBytes bytes{};
    try {
        file->Read(bytes);
    } catch (...) {
        CloseAfterError(*file);
        throw;
    }
    const ItemExchangeRecord record = DecodeExchangeRecord(bytes);
    if (TakesKind(record, wantedKind)) {
        result = ItemOf(record, fileOffset);
    } else {
        dialogs.ShowInfo(Win1251FromUtf8("В данном файле находятся данные для ") + StoredKindText(record) +
                         Win1251FromUtf8(", а нужны - ") + std::string(wantedKind));
    }
    file->Close();
    return result;
}

}  // namespace tarvel
