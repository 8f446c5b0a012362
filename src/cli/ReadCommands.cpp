// The read commands: slots, heroes and items. They change nothing.

#include <algorithm>
#include <functional>

#include "app/ParseInteger.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Values.h"
#include "hero/format/HeroBlock.h"
#include "items/format/ItemTable.h"
#include "platform/text/CodePage.h"
#include "shell/format/SlotIndex.h"

namespace tarvel::cli {
namespace {

struct HeroColumn {
    const char* name;
    std::function<int64_t(const HeroRecord&)> value;
};

const std::vector<HeroColumn>& HeroColumns() {
    static const std::vector<HeroColumn> columns = {
        {"ClassID", [](const HeroRecord& h) { return h.ClassID; }},
        {"Level", [](const HeroRecord& h) { return h.Level; }},
        {"Money", [](const HeroRecord& h) { return h.Money; }},
        {"XP", [](const HeroRecord& h) { return h.XP; }},
        {"FreeXP", [](const HeroRecord& h) { return h.FreeXP; }},
        {"Charisma", [](const HeroRecord& h) { return h.Charisma; }},
        {"Charisma2", [](const HeroRecord& h) { return h.Charisma2; }},
        {"Strength", [](const HeroRecord& h) { return h.Strength; }},
        {"Strength2", [](const HeroRecord& h) { return h.Strength2; }},
        {"Dexterity", [](const HeroRecord& h) { return h.Dexterity; }},
        {"Dexterity2", [](const HeroRecord& h) { return h.Dexterity2; }},
        {"Endurance", [](const HeroRecord& h) { return h.Endurance; }},
        {"Endurance2", [](const HeroRecord& h) { return h.Endurance2; }},
        {"Accuracy", [](const HeroRecord& h) { return h.Accuracy; }},
        {"Fencing", [](const HeroRecord& h) { return h.Fencing; }},
        {"Identification", [](const HeroRecord& h) { return h.Identification; }},
        {"Bargain", [](const HeroRecord& h) { return h.Bargain; }},
        {"Sorcery", [](const HeroRecord& h) { return h.Sorcery; }},
        {"Smithy", [](const HeroRecord& h) { return h.Smithy; }},
        {"Construction", [](const HeroRecord& h) { return h.Construction; }},
        {"BaseSH", [](const HeroRecord& h) { return h.BaseSH; }},
        {"Poisoning", [](const HeroRecord& h) { return h.Poisoning; }},
        {"Damage", [](const HeroRecord& h) { return h.Damage; }},
    };
    return columns;
}

std::string ValueShown(uint32_t bits, ValueKind kind) {
    return kind == ValueKind::Float ? FloatBitsText(bits) : IntegerText(bits);
}

void ItemJson(JsonWriter& json, const std::string& row, const ItemRecord& r, ValueKind kind) {
    json.BeginObject();
    json.Field("Row", row);
    json.Field("FileOffset", int64_t(r.FileOffset));
    json.Field("HoldsItem", HoldsItem(r.FileOffset));
    json.Field("Kind", kind == ValueKind::Float ? "float" : "integer");
    json.Field("Byte1", int64_t(r.Byte1));
    json.Field("Byte2", int64_t(r.Byte2));
    json.Field("Byte3", int64_t(r.Byte3));
    json.Field("Byte4", int64_t(r.Byte4));
    for (auto [name, bits] : {std::pair{"Value5", r.Value5}, std::pair{"Value6", r.Value6}}) {
        json.Key(name);
        if (kind == ValueKind::Integer)
            json.Integer(int32_t(bits));
        else if (IsFiniteFloat(bits))
            json.Number(FloatBitsText(bits));
        else
            json.String(FloatBitsText(bits));
    }
    json.Field("Word7", int64_t(r.Word7));
    json.Field("Word8", int64_t(r.Word8));
    json.EndObject();
}

std::vector<std::string> ItemCells(const std::string& row, const ItemRecord& r, ValueKind kind) {
    return {row,
            std::to_string(r.FileOffset),
            std::to_string(r.Byte1),
            std::to_string(r.Byte2),
            std::to_string(r.Byte3),
            std::to_string(r.Byte4),
            ValueShown(r.Value5, kind),
            ValueShown(r.Value6, kind),
            std::to_string(r.Word7),
            std::to_string(r.Word8)};
}

}  // namespace

// ---- slots --------------------------------------------------------------------------------------------------

int RunSlots(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream& err) {
    SlotNameTable names;
    const bool indexOpens = ReadSlotIndex(Files(), gameFolder + kSlotIndexName, names);
    struct Slot {
        std::string saveFile, name;
        bool empty, opens;
    };
    std::vector<Slot> slots;
    for (int k = 1; k <= kSlotCount; ++k) {
        const std::string& name = names[size_t(k)].Str();
        Slot s{.saveFile = SaveFileName(k), .empty = SlotEmpty(name)};
        s.name = s.empty ? "- пусто -" : U8(ShownName(name));
        auto save = Files().NewFile();
        save->Assign(gameFolder + s.saveFile);
        save->Reset(1);
        s.opens = save->LastOpenResult() == 0;
        if (s.opens) save->Close();
        slots.push_back(s);
    }
    if (line.json) {
        JsonWriter json(out);
        json.BeginObject();
        json.Field("GameFolder", gameFolder);
        json.Field("IndexOpens", indexOpens);
        json.Key("Slots");
        json.BeginArray();
        for (size_t i = 0; i < slots.size(); ++i) {
            json.BeginObject();
            json.Field("Slot", int64_t(i + 1));
            json.Field("SaveFile", slots[i].saveFile);
            json.Field("Name", slots[i].name);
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
        PrintTable(out, rows);
    }
    if (!indexOpens) err << "The slot index " << kSlotIndexName << " does not open: every slot shows as empty.\n";
    return kExitOk;
}

int RunHeroes(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream&) {
    const int slot = SlotOperand(line.operands[0]);
    const OpenSave save = Open(gameFolder, slot);
    if (line.json) {
        JsonWriter json(out);
        json.BeginObject();
        json.Field("Slot", int64_t(slot));
        json.Field("SaveFile", save.saveName);
        json.Field("HeroCount", int64_t(save.count));
        json.Key("Heroes");
        json.BeginArray();
        for (int n = 1; n <= save.count; ++n) {
            const HeroRecord& h = save.heroes[size_t(n)];
            json.BeginObject();
            json.Field("Hero", int64_t(n));
            json.Field("ClassName", U8(ClassNameOf(h.ClassID)));
            for (const HeroColumn& c : HeroColumns()) json.Field(c.name, c.value(h));
            // The save's own hundredths and sixteenths, kept when the field is not changed.
            json.Field("FencingRaw", int64_t(h.FencingRaw));
            json.Field("AccuracyRaw", int64_t(h.AccuracyRaw));
            json.Field("DamageRaw", int64_t(h.DamageRaw));
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        json.Finish();
        return kExitOk;
    }
    std::vector<std::vector<std::string>> rows(1, {"Hero", "ClassName"});
    for (const HeroColumn& c : HeroColumns()) rows[0].push_back(c.name);
    for (int n = 1; n <= save.count; ++n) {
        const HeroRecord& h = save.heroes[size_t(n)];
        std::vector<std::string> row = {std::to_string(n), U8(ClassNameOf(h.ClassID))};
        for (const HeroColumn& c : HeroColumns()) row.push_back(DecimalText(c.value(h)));
        rows.push_back(row);
    }
    PrintTable(out, rows);
    if (save.count == 0) out << "(no heroes)\n";
    return kExitOk;
}

int RunItems(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream&) {
    HeroItems items = OpenItems(gameFolder, line);
    const ItemModel& m = items.model;
    if (line.json) {
        JsonWriter json(out);
        json.BeginObject();
        json.Field("Slot", int64_t(items.save.slot));
        json.Field("SaveFile", items.save.saveName);
        json.Field("Hero", int64_t(items.hero));
        json.Field("InventoryMax", int64_t(m.inventoryMax));
        json.Key("Equipment");
        json.BeginArray();
        for (const ItemRow& r : kItemRows) ItemJson(json, r.name, m[r.slot], KindOfSlot(r.slot));
        json.EndArray();
        json.Key("Inventory");
        json.BeginArray();
        for (int k = 1; k <= m.inventoryMax; ++k) {
            const ItemRecord& e = m.inventory[size_t(k)];
            ItemJson(json, "inventory:" + std::to_string(k), e, KindOfEntry(e.Byte1));
        }
        json.EndArray();
        json.EndObject();
        json.Finish();
        return kExitOk;
    }
    std::vector<std::vector<std::string>> rows = {
        {"Row", "FileOffset", "Byte1", "Byte2", "Byte3", "Byte4", "Value5", "Value6", "Word7", "Word8"}};
    for (const ItemRow& r : kItemRows) rows.push_back(ItemCells(r.name, m[r.slot], KindOfSlot(r.slot)));
    for (int k = 1; k <= m.inventoryMax; ++k) {
        const ItemRecord& e = m.inventory[size_t(k)];
        rows.push_back(ItemCells("inventory:" + std::to_string(k), e, KindOfEntry(e.Byte1)));
    }
    out << "Slot " << items.save.slot << " (" << items.save.saveName << "), hero " << items.hero
        << ": inventory entries 1 to " << m.inventoryMax << "; a FileOffset of " << kNoItem << " holds no item.\n";
    PrintTable(out, rows);
    return kExitOk;
}

}  // namespace tarvel::cli
