#include "exchange/format/ItemExchange.h"

#include <algorithm>
#include <vector>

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

constexpr char kEllipsis = '\x85';  // "…" in Windows-1251

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// How long the part of a path is that always stays: "C:\", "\\server\share\", a leading "/", or nothing.
size_t RootLength(std::string_view path) {
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        size_t at = 2;
        for (int part = 0; part < 2 && at < path.size(); ++part) {
            while (at < path.size() && !IsSeparator(path[at])) ++at;
            if (at < path.size()) ++at;
        }
        return at;
    }
    if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

// The sentence with the file name whole behind head; a name too long for the 255 characters that a
// message holds loses characters in the middle, more of its end kept, as few as that takes.
std::string CutToCapacity(std::string_view before, std::string_view head, std::string_view name,
                          std::string_view after) {
    std::string s = std::string(before).append(head).append(name).append(after);
    if (s.size() <= kMessageCapacity) return s;
    const size_t room = kMessageCapacity - std::min(kMessageCapacity, before.size() + head.size() + after.size() + 1);
    const size_t front = room / 3, back = room - front;
    std::string shown(head);
    shown.append(name.substr(0, front)).append(1, kEllipsis).append(name.substr(name.size() - back));
    return std::string(before).append(shown).append(after);
}

}  // namespace

std::string SentenceWithPath(std::string_view before, std::string_view path, std::string_view after,
                             const std::function<bool(std::string_view)>& fits) {
    auto sentence = [&](std::string_view shown) {
        std::string s(before);
        s.append(shown).append(after);
        return s;
    };
    auto good = [&](const std::string& s) { return s.size() <= kMessageCapacity && (!fits || fits(s)); };
    std::string whole = sentence(path);
    if (good(whole)) return whole;

    // The folders after the root, each with the separator behind it; the file name is what follows the last.
    const size_t rootLength = RootLength(path);
    std::vector<std::string_view> folders;
    size_t start = rootLength;
    for (size_t i = rootLength; i < path.size(); ++i) {
        if (!IsSeparator(path[i])) continue;
        folders.push_back(path.substr(start, i + 1 - start));
        start = i + 1;
    }
    const std::string_view name = path.substr(start);
    const std::string_view root = path.substr(0, rootLength);
    if (folders.empty()) return CutToCapacity(before, root, name, after);
    const std::string_view last = folders.back();
    const char separator = last.back();
    // What stands for the folders that gave way: "…\" after the root.
    const std::string gone = folders.size() >= 2 ? std::string(1, kEllipsis) + separator : std::string();
    for (size_t kept = folders.size() - 1; kept-- > 0;) {
        std::string shown(root);
        for (size_t i = 0; i < kept; ++i) shown.append(folders[i]);
        shown.append(gone).append(last).append(name);
        if (std::string s = sentence(shown); good(s)) return s;
    }

    // Then the last folder, shortened in the middle (more of its end kept), then dropped; the file name
    // stays whole.
    const std::string_view lastName = last.substr(0, last.size() - 1);
    for (size_t keep = lastName.size(); keep-- > 1;) {
        const size_t front = keep / 3, back = keep - front;
        std::string shown(root);
        shown.append(gone).append(lastName.substr(0, front)).append(1, kEllipsis);
        shown.append(lastName.substr(lastName.size() - back)).append(1, separator).append(name);
        if (std::string s = sentence(shown); good(s)) return s;
    }
    return CutToCapacity(before, std::string(root) + kEllipsis + separator, name, after);
}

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

std::optional<std::string> KindWrittenBy(std::optional<EquipmentSlot> slot, const ItemRecord& item) {
    if (slot) return std::string(KindNameOfSlot(*slot));
    return KindOfTypeCode(item.Byte1);
}

std::string_view KindWantedBy(std::optional<EquipmentSlot> slot) { return slot ? KindNameOfSlot(*slot) : kAnyKind; }

std::string KindMismatchText(std::string_view storedKind, std::string_view wantedKind) {
    return Win1251FromUtf8("В данном файле находятся данные для ") + std::string(storedKind) +
           Win1251FromUtf8(", а нужны - ") + std::string(wantedKind);
}

bool BringsItem(const ItemRecord& item) {
    return item.Byte1 != 0 || item.Byte2 != 0 || item.Byte3 != 0 || item.Byte4 != 0;
}

ItemFileWrite WriteItemFile(FileSystem& files, Dialogs& dialogs, const ItemRecord& item, std::string_view kindName,
                            const std::string& path) {
    // A file that is not there yet is written without a question.
    ItemFileWrite done;
    bool overwrite = true;
    const std::string fileName = Win1251FromUtf8(path);
    auto question = [&dialogs](std::string_view text) { return dialogs.QuestionFits(text); };
    auto info = [&dialogs](std::string_view text) { return dialogs.InfoFits(text); };

    auto file = files.NewFile();
    file->Assign(path);
    // The file counts as there only if it opens for writing; one that does not is left to the creation
    // below, which fails for it and says so. The question is asked with the file closed.
    file->Reset(kExchangeRecordSize);
    if (file->LastOpenResult() == 0) {
        file->Close();
        done.existed = true;
        overwrite = dialogs.AskYesNo(SentenceWithPath(Win1251FromUtf8("Файл "), fileName,
                                                      Win1251FromUtf8(" существует, записать наверх?"), question));
    }
    if (!overwrite) return done;

    file->Rewrite(kExchangeRecordSize);
    if (const int code = file->LastOpenResult(); code != 0) {
        dialogs.ShowInfo(SentenceWithPath(Win1251FromUtf8("Ошибка при создании Файла "), fileName, "!", info));
        done.createResult = code;
        return done;
    }
    const ExchangeBytes bytes = EncodeExchangeRecord(ExchangeRecordOf(item, kindName));
    try {
        file->Write(bytes);
    } catch (...) {
        CloseAfterError(*file);
        throw;
    }
    file->Close();
    done.written = true;
    return done;
}

ItemRecord ReadItemFile(FileSystem& files, Dialogs& dialogs, std::string_view wantedKind, const std::string& path,
                        int32_t fileOffset) {
    ItemRecord result = kEmptyRecord;
    auto file = files.NewFile();
    file->Assign(path);
    file->Reset(kExchangeRecordSize);
    if (file->LastOpenResult() != 0) {
        dialogs.ShowInfo(SentenceWithPath(Win1251FromUtf8("Не удалось открыть файл "), Win1251FromUtf8(path), "",
                                          [&dialogs](std::string_view text) { return dialogs.InfoFits(text); }));
        return result;
    }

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
        dialogs.ShowInfo(KindMismatchText(StoredKindText(record), wantedKind));
    }
    file->Close();
    return result;
}

}  // namespace tarvel
