#include "exchange/format/ItemExchange.h"

#include <algorithm>
#include <vector>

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
    const size_t root = RootLength(path);
    std::vector<std::string_view> folders;
    size_t start = root;
    for (size_t i = root; i < path.size(); ++i) {
        if (!IsSeparator(path[i])) continue;
        folders.push_back(path.substr(start, i + 1 - start));
        start = i + 1;
    }
    const std::string_view name = path.substr(start);
    std::string shortest(path);
    if (folders.size() >= 2) {
        const std::string_view last = folders.back();
        const char separator = last.back();
        for (size_t kept = folders.size() - 1; kept-- > 0;) {
            std::string shown(path.substr(0, root));
            for (size_t i = 0; i < kept; ++i) shown.append(folders[i]);
            shown.append(1, kEllipsis).append(1, separator).append(last).append(name);
            std::string s = sentence(shown);
            if (good(s)) return s;
            shortest = shown;
        }
    }

    // Characters give way in the middle of what follows the root, two thirds of what stays at the end.
    const std::string_view head = std::string_view(shortest).substr(0, root);
    const std::string_view rest = std::string_view(shortest).substr(head.size());
    for (size_t keep = rest.size(); keep-- > 0;) {
        const size_t front = keep / 3, back = keep - front;
        std::string shown(head);
        shown.append(rest.substr(0, front)).append(1, kEllipsis).append(rest.substr(rest.size() - back));
        std::string s = sentence(shown);
        if (good(s) || keep == 0) return s;
    }
    return sentence(std::string(head) + kEllipsis);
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

bool BringsItem(const ItemRecord& item) {
    return item.Byte1 != 0 || item.Byte2 != 0 || item.Byte3 != 0 || item.Byte4 != 0;
}

void WriteItemFile(FileSystem& files, Dialogs& dialogs, const ItemRecord& item, std::string_view kindName,
                   const std::string& path) {
    // A file that is not there yet is written without a question.
    Shared().answerYes = true;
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
        overwrite = dialogs.AskYesNo(SentenceWithPath(Win1251FromUtf8("Файл "), fileName,
                                                      Win1251FromUtf8(" существует, записать наверх?"), question));
    }
    if (!overwrite) return;

    file->Rewrite(kExchangeRecordSize);
    if (file->LastOpenResult() != 0) {
        dialogs.ShowInfo(SentenceWithPath(Win1251FromUtf8("Ошибка при создании Файла "), fileName, "!", info));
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
        dialogs.ShowInfo(Win1251FromUtf8("В данном файле находятся данные для ") + StoredKindText(record) +
                         Win1251FromUtf8(", а нужны - ") + std::string(wantedKind));
    }
    file->Close();
    return result;
}

}  // namespace tarvel
