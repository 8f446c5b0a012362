#include "exchange/format/ItemExchange.h"

#include <algorithm>

#include "app/EditorState.h"
#include "platform/text/CodePage.h"

namespace tarvel {
namespace {

// The fields follow each other in this order without a gap and fill the record.
static_assert(kExchangeKindChars == kExchangeKindLength + 1);
static_assert(kExchangeByte1 == kExchangeKindChars + kExchangeKindCapacity);
static_assert(kExchangeReserved == kExchangeByte4 + 1 && kExchangeValue5 == kExchangeReserved + 3);
static_assert(kExchangeValue6 == kExchangeValue5 + 4 && kExchangeWord7 == kExchangeValue6 + 4);
static_assert(kExchangeWord8 == kExchangeWord7 + 2 && kExchangeRecordSize == kExchangeWord8 + 2);

uint32_t Get32(const ExchangeBytes& b, uint32_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Get16(const ExchangeBytes& b, uint32_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}
void Put32(ExchangeBytes& b, uint32_t at, uint32_t v) {
    for (uint32_t i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Put16(ExchangeBytes& b, uint32_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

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
    b[kExchangeByte1] = record.Byte1;
    b[kExchangeByte2] = record.Byte2;
    b[kExchangeByte3] = record.Byte3;
    b[kExchangeByte4] = record.Byte4;
    std::copy(record.Reserved.begin(), record.Reserved.end(), b.begin() + kExchangeReserved);
    Put32(b, kExchangeValue5, record.Value5);
    Put32(b, kExchangeValue6, record.Value6);
    Put16(b, kExchangeWord7, record.Word7);
    Put16(b, kExchangeWord8, record.Word8);
    return b;
}

ItemExchangeRecord DecodeExchangeRecord(const ExchangeBytes& b) {
    ItemExchangeRecord record;
    record.KindLength = b[kExchangeKindLength];
    auto chars = b.begin() + kExchangeKindChars;
    std::copy(chars, chars + kExchangeKindCapacity, record.KindChars.begin());
    record.Byte1 = b[kExchangeByte1];
    record.Byte2 = b[kExchangeByte2];
    record.Byte3 = b[kExchangeByte3];
    record.Byte4 = b[kExchangeByte4];
    auto reserved = b.begin() + kExchangeReserved;
    std::copy(reserved, reserved + 3, record.Reserved.begin());
    record.Value5 = Get32(b, kExchangeValue5);
    record.Value6 = Get32(b, kExchangeValue6);
    record.Word7 = Get16(b, kExchangeWord7);
    record.Word8 = Get16(b, kExchangeWord8);
    return record;
}

ItemExchangeRecord ExchangeRecordOf(const ItemRecord& item, std::string_view kindName) {
    ItemExchangeRecord record;
    // A shorter name keeps spaces behind it up to the end of the field.
    record.KindChars.fill(' ');
    std::string_view name = kindName.substr(0, kExchangeKindCapacity);
    record.KindLength = uint8_t(name.size());
    std::copy(name.begin(), name.end(), record.KindChars.begin());
    record.Byte1 = item.Byte1;
    record.Byte2 = item.Byte2;
    record.Byte3 = item.Byte3;
    record.Byte4 = item.Byte4;
    record.Value5 = item.Value5;
    record.Value6 = item.Value6;
    record.Word7 = item.Word7;
    record.Word8 = item.Word8;
    return record;
}

ItemRecord ItemOf(const ItemExchangeRecord& record, int32_t fileOffset) {
    ItemRecord item;
    item.FileOffset = fileOffset;
    item.Byte1 = record.Byte1;
    item.Byte2 = record.Byte2;
    item.Byte3 = record.Byte3;
    item.Byte4 = record.Byte4;
    item.Value5 = record.Value5;
    item.Value6 = record.Value6;
    item.Word7 = record.Word7;
    item.Word8 = record.Word8;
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
