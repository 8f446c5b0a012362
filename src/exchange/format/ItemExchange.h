#pragma once
// The item exchange file (".tvx"): the editor's own file for carrying one item from a slot of one hero or
// save to another. It is one 40-byte record: the kind of slot the item was written for, as a short string
// of at most 20 characters padded with spaces, then the item's 16 data bytes with three unused bytes
// between Byte4 and Value5. Numbers are little-endian. The item's place in the save file is not kept: the
// slot that takes the item in keeps its own. The game never reads these files.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/Dialogs.h"
#include "items/format/ItemFields.h"
#include "items/format/ItemTable.h"
#include "platform/files/RecordFile.h"

namespace tarvel {

inline constexpr size_t kExchangeKindCapacity = 20;

// Offsets inside the record, in file order.
inline constexpr uint32_t kExchangeKindLength = 0;  // 1 byte: characters of the kind name
inline constexpr uint32_t kExchangeKindChars = 1;   // 20 bytes: the kind name, then spaces
inline constexpr uint32_t kExchangeItem = 21;       // the item's fields, laid out as in its record
// Three bytes before Value5, which the item record does not have: written as zeros, never read.
inline constexpr uint32_t kExchangeReservedSize = 3;

// Where an item field lies in the record: Byte1 to Byte4 from offset 21, Value5 to Word8 from 28.
constexpr uint32_t ExchangeOffsetOf(const ItemField& field) {
    const uint32_t gapAt = ItemFieldNamed("Value5").offset;
    return kExchangeItem + field.offset + (field.offset >= gapAt ? kExchangeReservedSize : 0);
}
inline constexpr uint32_t kExchangeReserved = ExchangeOffsetOf(ItemFieldNamed("Value5")) - kExchangeReservedSize;
inline constexpr uint32_t kExchangeRecordSize = ExchangeOffsetOf(kItemFields.back()) + kItemFields.back().width;

using ExchangeBytes = std::array<uint8_t, kExchangeRecordSize>;

// The record as the file holds it. KindLength is kept as stored, so it may exceed the 20 characters that
// follow it in a file the editor did not write.
struct ItemExchangeRecord {
    uint8_t KindLength = 0;
    std::array<char, kExchangeKindCapacity> KindChars{};
    std::array<uint8_t, kExchangeReservedSize> Reserved{};
    // The item's fields by kItemFields, as their bits.
    std::array<uint32_t, kItemFieldCount> Item{};

    bool operator==(const ItemExchangeRecord&) const = default;
};

ExchangeBytes EncodeExchangeRecord(const ItemExchangeRecord& record);
ItemExchangeRecord DecodeExchangeRecord(const ExchangeBytes& bytes);

// The record for an item: the kind name cut to 20 characters with spaces behind it, the item's data bytes
// and zeros in Reserved. The item's FileOffset is dropped.
ItemExchangeRecord ExchangeRecordOf(const ItemRecord& item, std::string_view kindName);
// The item of a record, placed at fileOffset.
ItemRecord ItemOf(const ItemExchangeRecord& record, int32_t fileOffset);
// The name as the player is told it: the stored characters, at most the 20 the record has room for.
std::string StoredKindText(const ItemExchangeRecord& record);
// Whether a reader that wants wantedKind takes the record's item: kAnyKind takes every record; any other
// kind only a stored name of the same length and the same bytes (case counts; a length above 20 never
// matches).
bool TakesKind(const ItemExchangeRecord& record, std::string_view wantedKind);

// ---- Kind names --------------------------------------------------------------------------------------

// The wanted kind that takes the item of every exchange file. It is never written into one.
inline constexpr std::string_view kAnyKind = "Any";

// The kind an equipment slot writes and wants: both rings share "Ring" and both bracelets "Bracelet", so
// an item moves freely between the two.
std::string_view KindNameOfSlot(EquipmentSlot slot);
// The kind an inventory entry is written for, by its type code (Byte1); codes 10 and above 12 have none,
// and such an entry is not written at all.
std::optional<std::string> KindOfTypeCode(uint8_t typeCode);
// What the player is told when a file holds an item of another kind than the one wanted (Windows-1251).
std::string KindMismatchText(std::string_view storedKind, std::string_view wantedKind);
// The kind a row of the item editor writes: its slot's, or an inventory entry's by its type code.
std::optional<std::string> KindWrittenBy(std::optional<EquipmentSlot> slot, const ItemRecord& item);
// The kind a row wants: its slot's; an inventory entry takes an item of any kind.
std::string_view KindWantedBy(std::optional<EquipmentSlot> slot);
// Whether an item read from an exchange file is one to take: an empty slot's export has Byte1 to Byte4 all
// zero, and such a file brings nothing.
bool BringsItem(const ItemRecord& item);

// ---- The file ------------------------------------------------------------------------------------------

// The most characters a message or a question of the editor holds.
inline constexpr size_t kMessageCapacity = 255;
// The sentence before + path + after (Windows-1251), with the path shortened in the middle by "…" until the
// whole sentence has at most 255 characters and fits(sentence) holds. First whole folders give way, from
// the one before the last folder back to the first after the drive, so that the drive (or the server and
// share), the last folder and the file name stay: "C:\…\Items\ring.tvx". When even that is too long, the
// last folder gives way: shortened in the middle, the end kept longer than the start ("C:\…\It…ms\ring.tvx"),
// then dropped ("C:\…\ring.tvx"). The file name and the drive stay whole, also when the sentence then does
// not fit; only a name too long for the 255 characters loses characters in its middle. fits may be empty.
std::string SentenceWithPath(std::string_view before, std::string_view path, std::string_view after,
                             const std::function<bool(std::string_view)>& fits);

// What a write of an exchange file found and did.
struct ItemFileWrite {
    bool existed = false;  // the file opened for writing: the player was asked whether to overwrite it
    bool written = false;  // the file is the one record now
    int createResult = 0;  // the open result of a creation that failed, which the player was told; else 0
};

// Writes item into the exchange file at path (UTF-8) for kindName. A file that already opens for reading
// and writing is closed again and the player is asked whether to overwrite it; No leaves it as it was. A
// file that exists but does not open so counts as absent. A file that cannot be created is told to the
// player and nothing is written. A long path is shortened in the question and the message so that they
// fit their window (SentenceWithPath). Otherwise the file becomes exactly the one record. Writing or
// closing after the creation raises IoError.
ItemFileWrite WriteItemFile(FileSystem& files, Dialogs& dialogs, const ItemRecord& item, std::string_view kindName,
                            const std::string& path);

// Reads the exchange file at path (UTF-8) for a slot that wants wantedKind (or kAnyKind) and lies at
// fileOffset. Returns the file's item at fileOffset when its kind is taken. Returns the empty record when
// the file does not open (telling the player that it could not be opened) or holds another kind (telling
// which kind it holds and which was wanted). A file shorter than one record raises IoError 100. The file is closed in
// every case; only its first 40 bytes are read.
ItemRecord ReadItemFile(FileSystem& files, Dialogs& dialogs, std::string_view wantedKind, const std::string& path,
                        int32_t fileOffset);

}  // namespace tarvel
