// What the commands share: the game's files, opening a save, the operands and item rows, the fields as the
// commands show them, the report of a write, and the text tables.

#include "cli/Commands.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "app/Backup.h"
#include "app/ParseInteger.h"
#include "app/SaveGuard.h"
#include "cli/Json.h"
#include "cli/Texts.h"
#include "cli/Values.h"
#include "platform/files/IoError.h"
#include "platform/files/MemoryFiles.h"
#include "platform/text/CodePage.h"
#include "platform/text/ReportText.h"
#include "shell/format/SlotIndex.h"

namespace tarvel::cli {

namespace fs = std::filesystem;

namespace {

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// Where the game folder came from, and how to give another.
std::string FolderHint(const Context& context) {
    if (!context.defaultFolder) return "Check the folder given with --game.";
#ifdef _WIN32
    return "Without --game the game's own folder is used; give another with --game DIR.";
#else
    const char* wine = std::getenv("WINEPREFIX");
    const std::string prefix = wine != nullptr && *wine != '\0' ? std::string("$WINEPREFIX (") + wine + ")"
                                                                : std::string("~/.wine ($WINEPREFIX is not set)");
    return "Without --game the game folder is looked for in the Wine prefix " + prefix +
           "; give the folder with --game DIR.";
#endif
}

}  // namespace

std::string U8(std::string_view win) { return Utf8FromWin1251(win); }
std::string W(std::string_view utf8) { return Win1251FromUtf8(utf8); }

std::pair<std::string, std::string> SplitSet(const std::string& set) {
    size_t eq = set.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("--set wants FIELD=VALUE, not \"" + set + "\"");
    return {set.substr(0, eq), set.substr(eq + 1)};
}

uint32_t CheckedWhole(const std::string& name, const std::string& value, int64_t low, int64_t high) {
    std::optional<int64_t> v = WholeNumberIn(value, low, high);
    if (!v)
        throw UsageError(name + ": \"" + value + "\" is not a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    return uint32_t(*v);
}

std::string UnknownName(const std::string& what, const std::string& typed, const std::vector<std::string>& names,
                        const std::string& listName, const std::string& listSeparator) {
    const std::string near = NearestName(typed, names);
    std::string text = "unknown " + what + " \"" + typed + "\" (";
    if (!near.empty()) return text + "did you mean " + near + "?)";
    text += listName + ": ";
    for (size_t i = 0; i < names.size(); ++i) text += (i > 0 ? listSeparator : "") + names[i];
    return text + ")";
}

// ---- The game's files ------------------------------------------------------------------------------------

std::string GamePath(const Context& context, const std::string& name) {
    std::string path = context.gameFolder + name;
#ifndef _WIN32
    std::error_code ec;
    if (fs::symlink_status(PathOf(path), ec).type() != fs::file_type::not_found) return path;
    const std::string wanted = UpperAscii(name);
    for (fs::directory_iterator it(PathOf(context.gameFolder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::u8string found = it->path().filename().u8string();
        const std::string foundName(found.begin(), found.end());
        if (UpperAscii(foundName) == wanted) return context.gameFolder + foundName;
    }
#endif
    return path;
}

void RequireGameFolder(const Context& context) {
    std::string folder = context.gameFolder;
    if (folder.size() > 1) folder.pop_back();  // the separator
    std::error_code ec;
    const fs::file_status status = fs::status(PathOf(folder), ec);
    if (status.type() == fs::file_type::directory) return;
    const char* what = status.type() == fs::file_type::not_found || ec ? "the game folder does not exist"
                                                                       : "the game folder is not a folder";
    throw Refusal(folder + ": " + what + ".\n" + FolderHint(context));
}

std::string OutputFailed() {
    return "standard output: not all of the output could be written (a full disk, or a closed pipe or "
           "terminal); it is not whole.";
}

std::string NotAFileMessage(const std::string& path) {
    return path +
           ": not a regular file (a folder, a pipe or a device stands at its name).\nThe program reads and "
           "writes only regular files: put the file back in its place.";
}

std::string FileMessage(const Context& context, const std::string& path, int ioCode) {
    std::string text = path + ": " + U8(ReportText(IoErrorText(ioCode)));
    const bool gameFile = path.compare(0, context.gameFolder.size(), context.gameFolder) == 0;
    FileSystem& files = PlatformReadOnlyFiles();
    switch (ioCode) {
        case kIoFileNotFound:
        case kIoInvalidFilename:
            // In a folder that holds the slot index, a missing save is just that.
            if (gameFile && ioCode == kIoFileNotFound && !SaveNameOfCopy(FileNameOf(path) + ".").empty() &&
                files.StampOf(GamePath(context, kSlotIndexName)).exists)
                return text + "\nThe save is missing: the slot index names the slot, but the game folder holds no " +
                       FileNameOf(path) + ". tarvel backups lists the copies that tarvel restore puts back.";
            return text + "\n" + (gameFile ? "Is it the game folder? " + FolderHint(context) : "Check the path.");
        case kIoAccessDenied:
            if (const PathKind kind = files.KindOf(path); kind == PathKind::Folder || kind == PathKind::Other)
                return NotAFileMessage(path);
            return text +
                   "\nCheck the file's rights: the read commands need only read access, the others also "
                   "write access.";
        case kIoSharingViolation:
            return text + "\nAnother program holds the file: close it and try again.";
        case kIoReadBeyondEnd:
            return text + "\nThe file is shorter than the game writes it: it may be damaged, or not the game's.";
        default:
            return text;
    }
}

void OnFile(const Context& context, const std::string& path, const std::function<void()>& f) {
    try {
        f();
    } catch (const IoError& e) {
        throw Refusal(FileMessage(context, path, e.Code()));
    }
}

std::string ShownName(const std::string& name) { return name.substr(0, name.find('\0')); }
bool SlotEmpty(const std::string& name) { return name.empty() || name[0] == '\0'; }

namespace {

void ReadHeroes(const Context& context, OpenSave& save, FileSystem& files) {
    save.file = files.NewFile();
    save.file->Assign(save.path);
    save.file->Reset(1);
    if (int code = save.file->LastOpenResult(); code != 0) throw Refusal(FileMessage(context, save.path, code));
    OnFile(context, save.path, [&] {
        for (int n = 1; n <= kHeroCount; ++n) {
            ReadCharacter(*save.file, n, save.heroes[size_t(n)]);
            if (!InUse(save.heroes[size_t(n)].ClassID)) break;
            save.count = n;
        }
    });
}

}  // namespace

OpenSave Open(const Context& context, int slot, FileSystem& files, bool forWriting) {
    RequireGameFolder(context);
    // A write holds the writers' lock from before its read to its last byte; a dry run writes nothing,
    // not even the lock.
    std::unique_ptr<WriteLock> lock;
    if (forWriting && !context.line.dryRun)
        lock = std::make_unique<WriteLock>(PlatformFiles(), context.gameFolder, SaveFileName(slot));
    // The index is only ever read.
    const std::string indexPath = GamePath(context, kSlotIndexName);
    SlotNameTable names;
    bool opens = false;
    OnFile(context, indexPath, [&] { opens = ReadSlotIndex(PlatformReadOnlyFiles(), indexPath, names); });
    if (!opens) {
        auto probe = PlatformReadOnlyFiles().NewFile();
        probe->Assign(indexPath);
        probe->Reset(1);
        throw Refusal(FileMessage(context, indexPath, probe->LastOpenResult()) +
                      "\nWithout the slot index no slot holds a save.");
    }
    if (SlotEmpty(names[size_t(slot)].Str()))
        throw Refusal("Slot " + std::to_string(slot) + " is empty: " + indexPath +
                      " names no save there.\nSee the slots: tarvel slots");

    OpenSave save;
    save.slot = slot;
    save.path = GamePath(context, SaveFileName(slot));
    save.saveName = FileNameOf(save.path);
    save.lock = std::move(lock);
    save.stamp = files.StampOf(save.path);
    ReadHeroes(context, save, files);
    return save;
}

OpenSave OpenFile(const Context& context, const std::string& path, FileSystem& files) {
    OpenSave save;
    save.path = path;
    save.saveName = FileNameOf(path);
    ReadHeroes(context, save, files);
    return save;
}

int SlotOperand(const std::string& text) {
    std::optional<int64_t> slot = WholeNumberIn(text, 1, kSlotCount);
    if (!slot) throw UsageError("SLOT must be a number from 1 to 10, not \"" + text + "\"");
    return int(*slot);
}

int HeroOperand(const std::string& text) {
    std::optional<int64_t> hero = WholeNumberIn(text, 1, kHeroCount);
    if (!hero) throw UsageError("HERO must be a number from 1 to 10, not \"" + text + "\"");
    return int(*hero);
}

void CheckHero(const OpenSave& save, int hero) {
    if (save.count == 0)
        throw Refusal(save.path + " holds no heroes.\nSee: tarvel heroes " + std::to_string(save.slot));
    if (hero > save.count)
        throw Refusal(save.path + " holds heroes 1 to " + std::to_string(save.count) + ", not hero " +
                      std::to_string(hero) + ".\nSee: tarvel heroes " + std::to_string(save.slot));
}

// ---- Item rows ----------------------------------------------------------------------------------------------

const std::array<ItemRow, kEquipmentCount> kItemRows = {{
    {"amulet", EquipmentSlot::Amulet, "Амулет"},
    {"helm", EquipmentSlot::Helm, "Шлем"},
    {"plate", EquipmentSlot::Plate, "Доспехи"},
    {"shield", EquipmentSlot::Shield, "Щит"},
    {"sword", EquipmentSlot::Sword, "Меч"},
    {"axe", EquipmentSlot::Axe, "Топор"},
    {"bow", EquipmentSlot::Bow, "Лук"},
    {"arrows", EquipmentSlot::Arrows, "Стрелы"},
    {"ring1", EquipmentSlot::Ring1, "Кольцо 1"},
    {"ring2", EquipmentSlot::Ring2, "Кольцо 2"},
    {"bracelet1", EquipmentSlot::Bracelet1, "Браслет 1"},
    {"bracelet2", EquipmentSlot::Bracelet2, "Браслет 2"},
}};

RowRef RowOperand(const std::string& text) {
    for (const ItemRow& r : kItemRows)
        if (text == r.name) return {.name = text, .slot = r.slot};
    const std::string prefix = "inventory:";
    if (text.compare(0, prefix.size(), prefix) == 0) {
        std::optional<int64_t> k = WholeNumberIn(text.substr(prefix.size()), 1, kInventorySize);
        if (!k) throw UsageError("the inventory entry must be 1 to 32, as in inventory:1, not \"" + text + "\"");
        return {.name = text, .entry = int(*k)};
    }
    std::vector<std::string> names;
    names.reserve(kItemRows.size() + 1);
    for (const ItemRow& r : kItemRows) names.push_back(r.name);
    names.push_back("inventory:N");
    throw UsageError(UnknownName("row", text, names, "rows", " "));
}

std::string InventoryRowName(int entry) { return "inventory:" + std::to_string(entry); }

HeroItems OpenItems(const Context& context, FileSystem& files, bool forWriting) {
    const int slot = SlotOperand(context.line.operands[0]);
    const int hero = HeroOperand(context.line.operands[1]);
    HeroItems items{.save = Open(context, slot, files, forWriting), .hero = hero};
    CheckHero(items.save, hero);
    OnFile(context, items.save.path, [&] { ReadItems(*items.save.file, hero, items.model, {}); });
    return items;
}

ItemRecord& RecordOf(HeroItems& items, const RowRef& row) {
    if (row.slot) return items.model[*row.slot];
    if (row.entry > items.model.inventoryMax)
        throw Refusal("Hero " + std::to_string(items.hero) + " of " + items.save.path + " has inventory entries 1 to " +
                      std::to_string(items.model.inventoryMax) + ", not " + row.name + ".\nSee: tarvel items " +
                      std::to_string(items.save.slot) + " " + std::to_string(items.hero));
    return items.model.inventory[size_t(row.entry)];
}

ValueKind KindOf(const RowRef& row, const ItemRecord& record) {
    return row.slot ? KindOfSlot(*row.slot) : KindOfEntry(record.Byte1);
}

const char* LabelOf(EquipmentSlot slot) {
    for (const ItemRow& r : kItemRows)
        if (r.slot == slot) return r.label;
    return "";
}

// ---- Fields as the command line names them ------------------------------------------------------------

namespace {

// The member's place in a HeroRecord, counted in bytes from its start: the order the record declares it.
ptrdiff_t DeclaredAt(const FieldMember<HeroRecord>& member) {
    static const HeroRecord probe{};
    return static_cast<const char*>(member.In(probe)) - reinterpret_cast<const char*>(&probe);
}

// The hero field that fills the member.
const HeroField& FieldOfMember(const FieldMember<HeroRecord>& member) {
    for (const HeroField& f : kHeroFields)
        if (f.member && DeclaredAt(f.member) == DeclaredAt(member)) return f;
    throw std::logic_error("a hero member without a field");
}

std::vector<const HeroField*> HeroFieldsShown(bool withSeconds) {
    std::vector<const HeroField*> edited;
    for (const HeroField& f : kHeroFields)
        if (f.edit != HeroEdit::None) edited.push_back(&f);
    std::stable_sort(edited.begin(), edited.end(), [](const HeroField* a, const HeroField* b) {
        return DeclaredAt(a->member) < DeclaredAt(b->member);
    });
    std::vector<const HeroField*> shown;
    for (const HeroField* f : edited) {
        shown.push_back(f);
        if (withSeconds && f->second) shown.push_back(&FieldOfMember(f->second));
    }
    return shown;
}

// A field's bits as the number they are: signed where the member is.
int64_t NumberOf(const FieldMember<HeroRecord>& member, const HeroRecord& hero) {
    const uint32_t bits = member.Get(hero);
    return member.Signed() ? int64_t(int32_t(bits)) : int64_t(bits);
}

}  // namespace

const std::vector<const HeroField*>& ShownHeroFields(bool withSeconds) {
    static const std::vector<const HeroField*> withThem = HeroFieldsShown(true);
    static const std::vector<const HeroField*> without = HeroFieldsShown(false);
    return withSeconds ? withThem : without;
}

const HeroField* BaseOfSecond(std::string_view name) {
    for (const HeroField& f : kHeroFields)
        if (f.second && FieldOfMember(f.second).name == name) return &f;
    return nullptr;
}

std::pair<int64_t, int64_t> RangeOf(const HeroField& field) {
    switch (field.edit) {
        case HeroEdit::ClassName:
            return {1, int64_t(HeroClassNames().size()) - 1};
        case HeroEdit::Capped:
            return {0, field.limit};
        default:
            if (field.member.Signed()) return {INT32_MIN, INT32_MAX};
            return {0, HighestOfWidth(field.width)};
    }
}

std::string ClassList() {
    std::string list;
    for (size_t k = 1; k < HeroClassNames().size(); ++k) list += (k > 1 ? ", " : "") + U8(HeroClassNames()[k]);
    return list;
}

int64_t HighestOfWidth(uint32_t width) { return (int64_t(1) << (8 * width)) - 1; }

// ---- Fields as the commands show them ------------------------------------------------------------------

FieldValues HeroFieldsOf(const HeroRecord& h) {
    FieldValues values = {{kClassNameField, U8(ClassNameOf(h.ClassID)), false}};
    for (const HeroField* f : ShownHeroFields(true))
        values.push_back({std::string(f->name), DecimalText(NumberOf(f->member, h))});
    for (const HeroField& f : kHeroFields)
        if (f.raw) values.push_back({std::string(f.name) + std::string(kRawSuffix), DecimalText(NumberOf(f.raw, h))});
    return values;
}

FieldValues ItemFieldsOf(const ItemRecord& r, ValueKind kind) {
    FieldValues values = {{kFileOffsetField, DecimalText(r.FileOffset)}};
    for (const ItemField& f : kItemFields) {
        const std::string name(f.name);
        const uint32_t bits = f.member.Get(r);
        if (f.width != 4)
            values.push_back({name, DecimalText(bits)});
        else if (kind == ValueKind::Integer)
            values.push_back({name, IntegerText(bits)});
        else
            values.push_back({name, FloatBitsText(bits), IsFiniteFloat(bits)});
    }
    return values;
}

void JsonValue(JsonWriter& json, const FieldValue& value) {
    if (value.number)
        json.Number(value.text);
    else
        json.String(value.text);
}

void AddChanges(std::vector<Change>& changes, int hero, const std::string& row, const FieldValues& before,
                const FieldValues& after, const std::vector<std::string>& skip) {
    for (const FieldValue& a : after) {
        if (std::find(skip.begin(), skip.end(), a.name) != skip.end()) continue;
        for (const FieldValue& b : before)
            if (b.name == a.name && (b.text != a.text || b.number != a.number))
                changes.push_back({.hero = hero, .row = row, .field = a.name, .before = b, .after = a});
    }
}

std::string ChangeText(const Change& c) {
    return c.field + " " + TerminalText(c.before.text) + " -> " + TerminalText(c.after.text);
}

void ChangeJson(JsonWriter& json, const Change& c) {
    json.BeginObject();
    json.Field("Hero", int64_t(c.hero));
    if (!c.row.empty()) json.Field("Row", c.row);
    json.Field("Field", c.field);
    json.Key("Before");
    JsonValue(json, c.before);
    json.Key("After");
    JsonValue(json, c.after);
    json.EndObject();
}

// ---- The report of a write ----------------------------------------------------------------------------------

int FinishSaveWrite(const Context& context, OpenSave& save, const SaveWrite& write) {
    // The write into memory, and whether it gives any byte of the save a new value.
    MemoryFiles planned;
    planned.File(save.path);
    auto plan = planned.NewFile();
    plan->Assign(save.path);
    plan->Reset(1);
    write.write(*plan);
    bool changesBytes = false;
    OnFile(context, save.path, [&] {
        for (const auto& [offset, byte] : planned.Written(save.path)) {
            save.file->Seek(uint32_t(offset));
            uint8_t now = 0;
            try {
                now = save.file->ReadByte();
            } catch (const IoError& e) {
                if (e.Code() != kIoReadBeyondEnd) throw;
                changesBytes = true;  // a write past the end grows the save
                break;
            }
            if (now != byte) {
                changesBytes = true;
                break;
            }
        }
    });

    const bool writes = changesBytes && !context.line.dryRun;
    std::string backup;
    if (writes) {
        // Another program's change since the read is not written over unless asked to.
        if (!context.line.force && PlatformFiles().StampOf(save.path) != save.stamp)
            throw Refusal(save.path +
                          " was changed by another program after it was read; nothing written "
                          "(--force writes over it).");
        try {
            // The copy is taken and flushed, the write marked while it runs, the save closed after its last byte.
            backup = BackupFolderOf(context.gameFolder) +
                     WriteGuarded(PlatformFiles(), context.gameFolder, save.saveName, *save.file, [&] {
                         write.write(*save.file);
                         if (save.file->IsOpen()) save.file->Close();
                     });
        } catch (const HalfWritten& e) {
            throw Refusal(FileMessage(context, save.path, e.Code()) +
                          "\nThe save may be partly written. Its copy from before the write: " + e.CopyPath() + ".");
        } catch (const std::runtime_error& e) {
            throw Refusal(U8(ReportText(e.what())) + "\nNothing was written into " + save.path + ".");
        }
    }

    const std::string where = write.command + " " + std::to_string(save.slot);
    if (context.line.json) {
        JsonWriter json(context.out);
        json.BeginObject();
        FormatKey(json);
        json.Field("Command", write.command);
        json.Field("Slot", int64_t(save.slot));
        json.Field("SaveFile", save.saveName);
        json.Field("SavePath", save.path);
        json.Key("Changes");
        json.BeginArray();
        for (const Change& c : write.changes) ChangeJson(json, c);
        json.EndArray();
        json.Field("BytesChange", changesBytes);
        json.Field("DryRun", context.line.dryRun);
        json.Field("Saved", writes);
        json.Key("Backup");
        if (backup.empty())
            json.Null();
        else
            json.String(backup);
        json.EndObject();
        json.Finish();
        return kExitOk;
    }
    std::ostream& out = context.out;
    for (const Change& c : write.changes)
        out << where << " " << c.hero << (c.row.empty() ? "" : " " + c.row) << ": " << ChangeText(c) << '\n';
    const std::string savePath = TerminalText(save.path);
    if (!changesBytes) {
        out << "Nothing saved: the bytes of " << savePath << " stay as they were"
            << (write.changes.empty()        ? " (no field changes)"
                : write.unchangedWhy.empty() ? ""
                                             : " (" + write.unchangedWhy + ")")
            << ".\n";
    } else if (context.line.dryRun) {
        out << "Dry run: " << write.what << " of slot " << save.slot << " (" << savePath
            << ") not saved; no backup taken.\n";
    } else {
        if (!backup.empty()) out << "Backup: " << TerminalText(backup) << '\n';
        out << "Saved " << write.what << " of slot " << save.slot << " (" << savePath << ").\n";
    }
    return kExitOk;
}

// ---- Text tables --------------------------------------------------------------------------------------------

size_t Width(const std::string& utf8) {
    return size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& table) {
    std::vector<std::vector<std::string>> rows = table;
    for (auto& row : rows)
        for (std::string& cell : row) cell = TerminalText(cell);
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], Width(row[c]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line.append(widths[c] - Width(row[c]) + 2, ' ');
        }
        out << line << '\n';
    }
}

void FormatKey(JsonWriter& json) { json.Field("format", int64_t(1)); }

void BeginSaveDocument(JsonWriter& json, int slot, const std::string& saveName) {
    json.BeginObject();
    FormatKey(json);
    json.Field("Slot", int64_t(slot));
    json.Field("SaveFile", saveName);
}

}  // namespace tarvel::cli
