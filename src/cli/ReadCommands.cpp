// The read commands: slots, heroes, hero without --set, items and diff. They open the game's files for
// reading only and change nothing.

#include <algorithm>
#include <optional>

#include "app/Backup.h"
#include "cli/Commands.h"
#include "cli/ItemRows.h"
#include "cli/Json.h"
#include "cli/SaveOpen.h"
#include "cli/ShownFields.h"
#include "cli/TextTables.h"
#include "cli/Texts.h"
#include "cli/Values.h"
#include "hero/format/HeroBlock.h"
#include "items/format/ItemTable.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"
#include "shell/format/SlotIndex.h"

namespace tarvel::cli {
namespace {

// The fields of the heroes table: ClassName and the editor's fields, without the save's own fractions.
bool InTable(const FieldValue& f) { return !std::string_view(f.name).ends_with(kRawSuffix); }

// A hero's fields as keys of the open JSON object. The Raw fields are the save's own hundredths and
// sixteenths, kept when the field is not changed.
void HeroFieldsJson(JsonWriter& json, const FieldValues& fields) {
    for (const FieldValue& f : fields) {
        json.Key(f.name);
        JsonValue(json, f);
    }
}

void ItemJson(JsonWriter& json, const std::string& row, const ItemRecord& r, ValueKind kind) {
    json.BeginObject();
    json.Field("Row", row);
    json.Field(kFileOffsetField, int64_t(r.FileOffset));
    json.Field("HoldsItem", HoldsItem(r.FileOffset));
    json.Field("Kind", RuleOf(kind).name);
    for (const FieldValue& f : ItemFieldsOf(r, kind)) {
        if (f.name == kFileOffsetField) continue;
        json.Key(f.name);
        JsonValue(json, f);
    }
    json.EndObject();
}

std::vector<std::string> ItemCells(const std::string& row, const ItemRecord& r, ValueKind kind) {
    std::vector<std::string> cells = {row};
    for (const FieldValue& f : ItemFieldsOf(r, kind)) cells.push_back(f.text);
    return cells;
}

}  // namespace

// ---- slots --------------------------------------------------------------------------------------------------

int RunSlots(const Context& context) {
    RequireGameFolder(context);
    std::ostream& err = context.err;
    if (!context.defaultFolder && !context.line.quiet)
        err << "Game folder: " << TerminalText(context.gameFolder) << '\n';
    // The game folder is listed once: a file that it does not name is not tried, and one that it names in
    // other letters is opened by the name it has (the exact name first). A folder that lists nothing (one
    // that may not be read, only entered) has its files tried by their names.
    const std::vector<std::string> present = context.readFiles.NamesIn(context.gameFolder);
    auto pathOf = [&](const std::string& file) -> std::optional<std::string> {
        if (present.empty()) return GamePath(context, file);
        if (std::find(present.begin(), present.end(), file) != present.end()) return context.gameFolder + file;
        for (const std::string& name : present)
            if (UpperAscii(name) == file) return context.gameFolder + name;
        return std::nullopt;
    };
    const std::string indexPath = pathOf(kSlotIndexName).value_or(context.gameFolder + kSlotIndexName);
    SlotNameTable names;
    bool indexOpens = false;
    OnFile(context, indexPath, [&] { indexOpens = ReadSlotIndex(context.readFiles, indexPath, names); });
    struct Slot {
        std::string saveFile, name;
        bool empty, opens;
    };
    std::vector<Slot> slots;
    for (int k = 1; k <= kSlotCount; ++k) {
        const std::string& name = names[size_t(k)].Str();
        Slot s{.saveFile = SaveFileName(k), .empty = SlotEmpty(name), .opens = false};
        s.name = s.empty ? "- пусто -" : U8(ShownName(name));
        if (const std::optional<std::string> path = pathOf(s.saveFile)) {
            auto save = context.readFiles.NewFile();
            save->Assign(*path);
            save->Reset(1);
            s.opens = save->LastOpenResult() == 0;
            if (s.opens) save->Close();
        }
        slots.push_back(s);
    }
    if (context.line.json) {
        JsonWriter json(context.out);
        json.BeginObject();
        FormatKey(json);
        json.Field("GameFolder", context.gameFolder);
        json.Field("IndexOpens", indexOpens);
        CutShortJson(json, context, 0);
        json.Key("Slots");
        json.BeginArray();
        for (size_t i = 0; i < slots.size(); ++i) {
            json.BeginObject();
            json.Field("Slot", int64_t(i + 1));
            json.Field("SaveFile", slots[i].saveFile);
            // An empty slot has no name; the table shows it as the slot chooser does.
            json.Key("Name");
            if (slots[i].empty)
                json.Null();
            else
                json.String(slots[i].name);
            json.Field("Empty", slots[i].empty);
            json.Field("Opens", slots[i].opens);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        json.Finish();
    } else {
        std::vector<std::vector<std::string>> rows = {{"Slot", "Save file", "Opens", "Name"}};
        for (size_t i = 0; i < slots.size(); ++i)
            rows.push_back({std::to_string(i + 1), slots[i].saveFile, slots[i].opens ? "yes" : "no", slots[i].name});
        PrintTable(context.out, rows);
    }
    if (!indexOpens) {
        auto probe = context.readFiles.NewFile();
        probe->Assign(indexPath);
        probe->Reset(1);
        err << "tarvel: " << TerminalLines(FileMessage(context, indexPath, probe->LastOpenResult())) << '\n'
            << "Without the slot index every slot shows as empty.\n";
    }
    return kExitOk;
}

// ---- heroes and hero ----------------------------------------------------------------------------------------

int RunHeroes(const Context& context) {
    const int slot = SlotOperand(context.line.operands[0]);
    const OpenSave save = Open(context, slot, context.readFiles);
    if (context.line.json) {
        JsonWriter json(context.out);
        BeginSaveDocument(json, slot, save.saveName);
        CutShortJson(json, context, slot);
        json.Field("HeroCount", int64_t(save.count));
        json.Key("Heroes");
        json.BeginArray();
        for (int n = 1; n <= save.count; ++n) {
            json.BeginObject();
            json.Field("Hero", int64_t(n));
            HeroFieldsJson(json, HeroFieldsOf(save.heroes[size_t(n)]));
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        json.Finish();
        return kExitOk;
    }
    // The table fits 120 columns whatever the values: the class, the level, the gold and experience, the
    // attributes and the scaled fields. --wide shows every field, as the JSON document has them.
    static const std::vector<std::string> kNarrow = {kClassNameField, "Level",    "Money",     "XP",
                                                     "Charisma",      "Strength", "Dexterity", "Endurance",
                                                     "Fencing",       "Accuracy", "Damage"};
    auto shown = [&](const FieldValue& f) {
        return InTable(f) && (context.line.wide || std::find(kNarrow.begin(), kNarrow.end(), f.name) != kNarrow.end());
    };
    std::vector<std::vector<std::string>> rows(1, {"Hero"});
    for (const FieldValue& f : HeroFieldsOf(HeroRecord{}))
        if (shown(f)) rows[0].push_back(f.name);
    for (int n = 1; n <= save.count; ++n) {
        std::vector<std::string> row = {std::to_string(n)};
        for (const FieldValue& f : HeroFieldsOf(save.heroes[size_t(n)]))
            if (shown(f)) row.push_back(f.text);
        rows.push_back(row);
    }
    PrintTable(context.out, rows);
    // The hints are for a reader at a terminal; a pipe gets the table alone.
    if (!context.outIsTerminal) return kExitOk;
    if (!context.line.wide && save.count > 0)
        context.out << "(free experience, the skills and second values: tarvel heroes " << slot
                    << " --wide, or tarvel hero " << slot << " HERO)\n";
    if (save.count == 0) context.out << "(no heroes)\n";
    return kExitOk;
}

int RunShowHero(const Context& context) {
    const int slot = SlotOperand(context.line.operands[0]);
    const int hero = HeroOperand(context.line.operands[1]);
    const OpenSave save = Open(context, slot, context.readFiles);
    CheckHero(save, hero);
    const FieldValues fields = HeroFieldsOf(save.heroes[size_t(hero)]);
    if (context.line.json) {
        JsonWriter json(context.out);
        BeginSaveDocument(json, slot, save.saveName);
        CutShortJson(json, context, slot);
        json.Field("Hero", int64_t(hero));
        HeroFieldsJson(json, fields);
        json.EndObject();
        json.Finish();
        return kExitOk;
    }
    context.out << "Slot " << slot << " (" << TerminalText(save.path) << "), hero " << hero << " of " << save.count
                << ":\n";
    std::vector<std::vector<std::string>> rows;
    for (const FieldValue& f : fields) rows.push_back({f.name, f.text});
    PrintTable(context.out, rows);
    return kExitOk;
}

// ---- items --------------------------------------------------------------------------------------------------

int RunItems(const Context& context) {
    HeroItems items = OpenItems(context, context.readFiles);
    const ItemModel& m = items.model;
    if (context.line.json) {
        JsonWriter json(context.out);
        BeginSaveDocument(json, items.save.slot, items.save.saveName);
        CutShortJson(json, context, items.save.slot);
        json.Field("Hero", int64_t(items.hero));
        json.Field("InventoryMax", int64_t(m.inventoryMax));
        // The slots, then the inventory entries: ForEachRow gives them in that order.
        bool inventory = false;
        auto beginInventory = [&] {
            json.EndArray();
            json.Key("Inventory");
            json.BeginArray();
            inventory = true;
        };
        json.Key("Equipment");
        json.BeginArray();
        ForEachRow(m, [&](const RowRef& row, const ItemRecord& record, ValueKind kind) {
            if (!row.slot && !inventory) beginInventory();
            ItemJson(json, row.name, record, kind);
        });
        if (!inventory) beginInventory();
        json.EndArray();
        json.EndObject();
        json.Finish();
        return kExitOk;
    }
    std::vector<std::vector<std::string>> rows = {{"Row"}};
    for (const FieldValue& f : ItemFieldsOf(ItemRecord{}, ValueKind::Integer)) rows[0].push_back(f.name);
    ForEachRow(m, [&](const RowRef& row, const ItemRecord& record, ValueKind kind) {
        rows.push_back(ItemCells(row.name, record, kind));
    });
    context.out << "Slot " << items.save.slot << " (" << items.save.saveName << "), hero " << items.hero
                << ": inventory entries 1 to " << m.inventoryMax << "; a FileOffset of " << kNoItem
                << " holds no item.\n";
    PrintTable(context.out, rows);
    return kExitOk;
}

// ---- diff ---------------------------------------------------------------------------------------------------

namespace {

// The heroes of a save and the items of each.
struct SaveContents {
    OpenSave save;
    std::vector<ItemModel> items;  // by hero, 1..count; 0 is not used
};

SaveContents ReadContents(const Context& context, OpenSave save) {
    SaveContents contents{.save = std::move(save)};
    contents.items.resize(size_t(contents.save.count) + 1);
    for (int n = 1; n <= contents.save.count; ++n) contents.items[size_t(n)] = ItemsOf(context, contents.save, n);
    return contents;
}

// The copy or file to compare the save with: a copy in the Backup folder by --original, its number or its
// name, or any file by its path; without one, the newest copy.
std::string OtherPath(const Context& context, const OpenSave& save) {
    const CommandLine& line = context.line;
    const std::string backupFolder = BackupFolderOf(context.gameFolder);
    const std::vector<BackupCopy> copies = ListBackups(context.readFiles, context.gameFolder, save.saveName);
    if (line.operands.size() < 2 && !line.original) {
        const std::vector<std::string> newest = BackupCopiesOf(context.readFiles, context.gameFolder, save.saveName);
        if (newest.empty())
            throw Refusal("No copy of " + save.path + " in " + context.gameFolder + kBackupFolderName +
                          ".\nCompare with a save file instead: tarvel diff " + std::to_string(save.slot) + " FILE");
        return newest.front();
    }
    std::string given = CopyAsked(line, 1);
    if (line.original || given.find_first_of("/\\") == std::string::npos) {
        if (const std::optional<BackupCopy> copy = ChosenCopy(copies, line, 1)) return backupFolder + copy->name;
        if (line.original || WholeNumber(given)) throw Refusal(NoCopy(save.slot, given));
    }
    return given;
}

struct Difference {
    Change change;
    std::string onlyIn;  // "save" or "other" for a hero or an inventory entry on one side alone
};

// What differs from the other save to this one; with nowFirst, each change read from this save's value to
// the other's, as putting the other back would change it.
std::vector<Difference> Compare(const SaveContents& other, const SaveContents& now, bool nowFirst) {
    std::vector<Difference> differences;
    auto add = [&](const std::vector<Change>& changes) {
        for (const Change& c : changes) differences.push_back({nowFirst ? Reversed(c) : c, ""});
    };
    const int common = std::min(other.save.count, now.save.count);
    for (int n = 1; n <= common; ++n) {
        std::vector<Change> changes;
        // ClassName follows ClassID.
        AddHeroChanges(changes, n, HeroFieldsOf(other.save.heroes[size_t(n)]), HeroFieldsOf(now.save.heroes[size_t(n)]),
                       {kClassNameField});
        const ItemModel& a = other.items[size_t(n)];
        const ItemModel& b = now.items[size_t(n)];
        AddItemChanges(changes, n, a, b);
        std::vector<Difference> entriesOnOneSide;
        for (int k = std::min(a.inventoryMax, b.inventoryMax) + 1; k <= std::max(a.inventoryMax, b.inventoryMax); ++k) {
            // An entry in use on one side alone that holds no item there has nothing of its own to tell.
            const bool inSave = k > a.inventoryMax;
            if (HoldsItem((inSave ? b : a).inventory[size_t(k)].FileOffset))
                entriesOnOneSide.push_back({{.hero = n, .row = InventoryRowName(k)}, inSave ? "save" : "other"});
        }
        add(changes);
        differences.insert(differences.end(), entriesOnOneSide.begin(), entriesOnOneSide.end());
    }
    for (int n = common + 1; n <= std::max(other.save.count, now.save.count); ++n)
        differences.push_back({{.hero = n}, n > other.save.count ? "save" : "other"});
    return differences;
}

}  // namespace

int RunDiff(const Context& context) {
    const int slot = SlotOperand(context.line.operands[0]);
    OpenSave save = Open(context, slot, context.readFiles);
    const std::string otherPath = OtherPath(context, save);
    return TellDiff(context, std::move(save), otherPath, false);
}

int TellDiff(const Context& context, OpenSave save, const std::string& otherPath, bool toOther) {
    const int slot = save.slot;
    SaveContents now = ReadContents(context, std::move(save));
    SaveContents other = ReadContents(context, OpenFile(context, otherPath, context.readFiles));
    const std::vector<Difference> differences = Compare(other, now, toOther);
    // As git diff --exit-code: 1 when they differ.
    const int status = context.line.exitCode && !differences.empty() ? kExitDiffers : kExitOk;

    if (context.line.json) {
        JsonWriter json(context.out);
        BeginSaveDocument(json, slot, now.save.saveName);
        CutShortJson(json, context, slot);
        json.Field("SavePath", now.save.path);
        json.Field("Against", otherPath);
        json.Key("Differences");
        json.BeginArray();
        for (const Difference& d : differences) {
            if (d.onlyIn.empty()) {
                ChangeJson(json, d.change);
                continue;
            }
            json.BeginObject();
            json.Field("Hero", int64_t(d.change.hero));
            if (!d.change.row.empty()) json.Field("Row", d.change.row);
            json.Field("OnlyIn", d.onlyIn);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        json.Finish();
        return status;
    }
    std::ostream& out = context.out;
    if (toOther)
        out << "Slot " << slot << ": what " << TerminalText(otherPath) << " would change in "
            << TerminalText(now.save.path) << '\n';
    else
        out << "Slot " << slot << ": " << TerminalText(now.save.path) << " against " << TerminalText(otherPath) << '\n';
    for (const Difference& d : differences) {
        out << LabelOf(slot, d.change.hero, d.change.row) << ": ";
        if (d.onlyIn.empty())
            out << ChangeText(d.change) << '\n';
        else
            out << "only in " << TerminalText(d.onlyIn == "save" ? now.save.path : otherPath) << '\n';
    }
    if (differences.empty())
        out << "No differences.\n";
    else
        out << differences.size() << (differences.size() == 1 ? " difference" : " differences") << ".\n";
    return status;
}

}  // namespace tarvel::cli
