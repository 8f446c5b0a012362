// apply: the heroes or the items of a save changed from a JSON document of the shape that heroes --json and
// items --json print. What differs from the save is taken by the rules of hero --set and item --set and
// written in one write; everything else in the document must be as the save holds it.

#include <algorithm>
#include <map>
#include <set>

#include "app/RecordFields.h"
#include "cli/Commands.h"
#include "cli/ItemRows.h"
#include "cli/JsonRead.h"
#include "cli/SaveOpen.h"
#include "cli/ShownFields.h"
#include "cli/Texts.h"
#include "cli/Values.h"
#include "cli/WriteReport.h"
#include "hero/format/HeroFields.h"
#include "items/format/ItemEdit.h"
#include "items/format/ItemFields.h"
#include "items/format/ItemTable.h"
#include "platform/files/IoError.h"
#include "platform/files/RecordFile.h"
#include "platform/text/CodePage.h"

namespace tarvel::cli {
namespace {

// A document of ten heroes or of one hero's items is some tens of kilobytes.
constexpr uint64_t kLargestDocument = uint64_t(4) << 20;

// A mistake at a place in the document: "Heroes[2].Money: ...". Mistakes::Try notes it and reads on; one
// that no Try catches is the command's refusal on its own.
class MistakeAt : public Refusal {
public:
    MistakeAt(const std::string& place, const std::string& why)
        : Refusal(std::vector<Mistake>{{.path = place, .why = why}}), place_(place), why_(why) {}
    const std::string& Place() const { return place_; }
    const std::string& Why() const { return why_; }

private:
    std::string place_, why_;
};

[[noreturn]] void RefuseAt(const std::string& place, const std::string& why) { throw MistakeAt(place, why); }

// The mistakes of a document, gathered so that all of them are told at once: each check of a field, an
// item or a hero runs in Try, and the reading goes on after one that finds a mistake. Nothing is written
// while there is one.
class Mistakes {
public:
    template <class F>
    void Try(F&& f) {
        try {
            f();
        } catch (const MistakeAt& m) {
            Note(m.Place(), m.Why());
        }
    }
    void Note(const std::string& place, const std::string& why) {
        noted_.push_back({.path = place, .names = NamesOf(place), .why = why});
    }
    // What the place and the places inside it belong to, as the command line names it: "hero 1".
    void Name(const std::string& place, const std::string& names) { names_.emplace_back(place, names); }
    // The refusal of every mistake noted so far, if there is any.
    void RefuseAny() const {
        if (!noted_.empty()) throw Refusal(noted_);
    }

private:
    std::string NamesOf(const std::string& place) const {
        std::string found;
        size_t longest = 0;
        for (const auto& [at, names] : names_) {
            const bool inside = place.compare(0, at.size(), at) == 0 &&
                                (place.size() == at.size() || place[at.size()] == '.' || place[at.size()] == '[');
            if (inside && at.size() >= longest) {
                longest = at.size();
                found = names;
            }
        }
        return found;
    }
    std::vector<std::pair<std::string, std::string>> names_;
    std::vector<Mistake> noted_;
};

std::string Join(const std::string& place, const std::string& key) { return place.empty() ? key : place + "." + key; }
std::string Index(const std::string& place, size_t i) { return place + "[" + std::to_string(i) + "]"; }

// The text of a document's FILE operand: standard input, or the file.
std::string DocumentText(const Context& context, const std::string& path) {
    std::string text;
    if (path == "-") {
        char chunk[4096];
        while (context.in.read(chunk, sizeof chunk) || context.in.gcount() > 0) {
            text.append(chunk, size_t(context.in.gcount()));
            if (text.size() > kLargestDocument)
                throw Refusal("standard input holds more than a document; nothing written.");
        }
        return text;
    }
    auto file = context.readFiles.NewFile();
    file->Assign(path);
    file->Reset(1);
    if (int code = file->LastOpenResult(); code != 0) throw Refusal(FileMessage(context, path, code));
    const uint64_t size = context.readFiles.StampOf(path).size;
    if (size > kLargestDocument) throw Refusal(path + " is larger than a document of tarvel; nothing written.");
    text.resize(size_t(size));
    OnFile(context, path, [&] {
        file->Read({reinterpret_cast<uint8_t*>(text.data()), text.size()});
        file->Close();
    });
    return text;
}

// Notes each key of the object that is not one of the names, with the nearest one when it is near.
void CheckKeys(Mistakes& mistakes, const JsonNode& object, const std::string& place,
               const std::vector<std::string>& names) {
    for (const std::string& key : object.keys)
        if (std::find(names.begin(), names.end(), key) == names.end()) {
            const std::string near = NearestName(key, names);
            mistakes.Note(Join(place, key),
                          "an unknown key" + (near.empty() ? std::string() : " (did you mean " + near + "?)"));
        }
}

const JsonNode& Required(const JsonNode& object, const std::string& place, const std::string& key) {
    const JsonNode* node = object.Find(key);
    if (node == nullptr) RefuseAt(place.empty() ? key : place, "the document has no \"" + key + "\"");
    return *node;
}

void ExpectKind(const JsonNode& node, JsonNode::Kind kind, const std::string& place) {
    if (node.kind != kind) RefuseAt(place, KindName(node.kind) + " where " + KindName(kind) + " belongs");
}

// A whole number of the document, within [low, high]. One of more digits than any field takes is beyond
// the range all the same.
int64_t WholeAt(const JsonNode& node, const std::string& place, int64_t low, int64_t high) {
    ExpectKind(node, JsonNode::Kind::Number, place);
    const std::optional<int64_t> v = WholeNumber(node.text);
    if (!v && node.text.find_first_not_of("-0123456789") == std::string::npos)
        RefuseAt(place, node.text + (node.text[0] == '-' ? " is below " + std::to_string(low)
                                                         : " is above " + std::to_string(high)));
    if (!v) RefuseAt(place, node.text + " is not a whole number");
    if (*v < low) RefuseAt(place, node.text + " is below " + std::to_string(low));
    if (*v > high) RefuseAt(place, node.text + " is above " + std::to_string(high));
    return *v;
}

// A value shown but not stored: it must be what the save holds.
void MustBe(const JsonNode& node, const FieldValue& held, const std::string& place, const std::string& why) {
    const bool same = held.number ? node.kind == JsonNode::Kind::Number && WholeNumber(node.text) &&
                                        WholeNumber(held.text) == WholeNumber(node.text)
                                  : node.kind == JsonNode::Kind::String && node.text == held.text;
    if (!same)
        RefuseAt(place,
                 (node.kind == JsonNode::Kind::Number || node.kind == JsonNode::Kind::String ? node.text
                                                                                             : KindName(node.kind)) +
                     " is not what the save holds (" + held.text + "): " + why);
}

// ---- The document's head ---------------------------------------------------------------------------------

// format: a document of this format.
void CheckFormat(const JsonNode& doc) {
    const JsonNode& format = Required(doc, "", "format");
    if (format.kind != JsonNode::Kind::Number || format.text != "1")
        RefuseAt("format", (format.kind == JsonNode::Kind::Number ? format.text : KindName(format.kind)) +
                               " is not the format this tarvel reads (1)");
}

// Slot: a document of this slot, checked before the save is opened.
void CheckSlot(const JsonNode& doc, int slot) {
    const JsonNode& slotNode = Required(doc, "", "Slot");
    if (slotNode.kind != JsonNode::Kind::Number || WholeNumber(slotNode.text) != std::optional<int64_t>(slot))
        RefuseAt("Slot", "the document is of slot " + slotNode.text + ", not of slot " + std::to_string(slot));
}

// SaveFile: a document of the slot's save.
void CheckSaveFile(const JsonNode& doc, const OpenSave& save) {
    const JsonNode& saveFile = Required(doc, "", "SaveFile");
    ExpectKind(saveFile, JsonNode::Kind::String, "SaveFile");
    if (UpperAscii(saveFile.text) != UpperAscii(save.saveName))
        RefuseAt("SaveFile", "the document is of " + saveFile.text + ", and slot " + std::to_string(save.slot) +
                                 "'s save is " + save.saveName);
}

// ---- Heroes -------------------------------------------------------------------------------------------------

// The changes of one hero that its object asks for, applied to hero as hero --set applies them.
void ApplyHero(Mistakes& mistakes, const JsonNode& object, const std::string& place, HeroRecord& hero) {
    const HeroRecord before = hero;
    const FieldValues held = HeroFieldsOf(before);
    std::vector<std::string> names = {"Hero"};
    for (const FieldValue& f : held) names.push_back(f.name);
    CheckKeys(mistakes, object, place, names);
    auto heldValue = [&](const std::string& name) -> const FieldValue& {
        return *std::find_if(held.begin(), held.end(), [&](const FieldValue& f) { return f.name == name; });
    };

    // The class by its number or by its name; both may be given, and must then agree.
    std::optional<uint8_t> classId;
    if (const JsonNode* name = object.Find(kClassNameField)) {
        mistakes.Try([&] {
            const std::string at = Join(place, kClassNameField);
            ExpectKind(*name, JsonNode::Kind::String, at);
            if (name->text != heldValue(kClassNameField).text) {
                const uint8_t id = ClassOfName(name->text);
                if (id == 0) RefuseAt(at, "no class is named \"" + name->text + "\" (" + ClassList() + ")");
                if (id != before.ClassID) classId = id;
            }
        });
    }
    for (const HeroField* f : ShownHeroFields(true)) {
        const JsonNode* node = object.Find(f->name);
        if (node == nullptr) continue;
        mistakes.Try([&] {
            const std::string at = Join(place, std::string(f->name));
            const FieldValue& now = heldValue(std::string(f->name));
            if (f->edit == HeroEdit::None) {
                MustBe(*node, now, at, "it moves with " + std::string(BaseOfSecond(f->name)->name));
                return;
            }
            // A scaled field as the save holds it: unchanged, or with a fraction the save can hold exactly.
            if (f->raw) {
                ExpectKind(*node, JsonNode::Kind::Number, at);
                if (ScaledNumber(node->text, f->scale) == StoredValue(*f, before)) return;
                if (!WholeNumber(node->text)) {
                    const std::optional<uint32_t> stored = ScaledValue(*f, node->text);
                    if (!stored) RefuseAt(at, ScaledProblem(*f, node->text).substr(f->name.size() + 2));
                    SetStoredValue(*f, hero, *stored);
                    return;
                }
            }
            const auto [low, high] = NumbersTakenAsTheyAre(*f);
            const int64_t v = WholeAt(*node, at, low, high);
            if (std::to_string(v) == now.text) return;
            if (f->edit == HeroEdit::ClassName) {
                if (classId && *classId != v)
                    RefuseAt(at, std::to_string(v) + " is another class than " + kClassNameField + " names (" +
                                     std::to_string(*classId) + ")");
                classId = uint8_t(v);
                return;
            }
            EditField(*f, hero, int32_t(v));
        });
    }
    if (classId) HeroFieldNamed("ClassID").member.Set(hero, *classId);
    // The save's own hundredths and sixteenths: the scaled field sets them.
    for (const HeroField& f : kHeroFields) {
        if (!f.raw) continue;
        const std::string name = std::string(f.name) + std::string(kRawSuffix);
        if (const JsonNode* node = object.Find(name))
            mistakes.Try([&] {
                MustBe(*node, heldValue(name), Join(place, name),
                       "the save's own value, which " + std::string(f.name) + " sets");
            });
    }
}

SaveWrite HeroesApplied(Mistakes& mistakes, const JsonNode& doc, OpenSave& save) {
    CheckKeys(mistakes, doc, "", {"format", "Slot", "SaveFile", "HeroCount", "CutShort", "Heroes"});
    if (const JsonNode* count = doc.Find("HeroCount"))
        mistakes.Try([&] {
            MustBe(*count, {"HeroCount", std::to_string(save.count)}, "HeroCount", "the heroes in use");
        });
    const HeroTable before = save.heroes;
    mistakes.Try([&] {
        const JsonNode& heroes = Required(doc, "", "Heroes");
        ExpectKind(heroes, JsonNode::Kind::Array, "Heroes");
        std::set<int64_t> seen;
        for (size_t i = 0; i < heroes.items.size(); ++i) {
            mistakes.Try([&] {
                const std::string place = Index("Heroes", i);
                const JsonNode& object = heroes.items[i];
                ExpectKind(object, JsonNode::Kind::Object, place);
                const int64_t n = WholeAt(Required(object, place, "Hero"), Join(place, "Hero"), 1, save.count);
                if (!seen.insert(n).second) RefuseAt(Join(place, "Hero"), "hero " + std::to_string(n) + " comes twice");
                mistakes.Name(place, "hero " + std::to_string(n));
                ApplyHero(mistakes, object, place, save.heroes[size_t(n)]);
            });
        }
    });
    mistakes.RefuseAny();
    SaveWrite write = HeroesWrite("apply", save);
    for (int n = 1; n <= save.count; ++n)
        AddHeroChanges(write.changes, n, HeroFieldsOf(before[size_t(n)]), HeroFieldsOf(save.heroes[size_t(n)]));
    return write;
}

// ---- Items --------------------------------------------------------------------------------------------------

// The changes of one item that its object asks for.
ItemRecord ApplyItem(Mistakes& mistakes, const JsonNode& object, const std::string& place, const RowRef& row,
                     const ItemRecord& before) {
    std::vector<std::string> names = {"Row", kFileOffsetField, "HoldsItem", "Kind"};
    for (const ItemField& f : kItemFields) names.emplace_back(f.name);
    CheckKeys(mistakes, object, place, names);
    const ValueKind kindBefore = KindOfRow(row.slot, before);
    const FieldValues held = ItemFieldsOf(before, kindBefore);
    if (const JsonNode* offset = object.Find(kFileOffsetField))
        mistakes.Try([&] {
            MustBe(*offset, ValueNamed(held, kFileOffsetField), Join(place, kFileOffsetField),
                   "the place of " + row.name + "'s record in the save");
        });
    if (const JsonNode* holds = object.Find("HoldsItem")) {
        mistakes.Try([&] {
            const std::string at = Join(place, "HoldsItem");
            ExpectKind(*holds, JsonNode::Kind::Bool, at);
            if (holds->boolean != HoldsItem(before.FileOffset))
                RefuseAt(at, std::string(holds->boolean ? "true" : "false") +
                                 " is not what the save holds: it follows " + kFileOffsetField);
        });
    }

    // The fields that differ from the save, taken as item --set takes them: the type code first, then the
    // values by the row's new kind.
    std::vector<FieldTake> given;
    auto take = [&](const ItemField& f, const JsonNode* node) {
        const std::string at = Join(place, std::string(f.name));
        const FieldValue& now = ValueNamed(held, f.name);
        if (!IsValue(f)) {
            const int64_t v = WholeAt(*node, at, 0, HighestOfWidth(f.width));
            if (std::to_string(v) != now.text)
                given.push_back({&f, [&f, v](ItemRecord& item, ValueKind) { f.member.Set(item, uint32_t(v)); }});
            return;
        }
        // A value as the kind before showed it: a float that is no number as its name.
        if (node->kind == JsonNode::Kind::String) {
            if (node->text != now.text) RefuseAt(at, "\"" + node->text + "\" is not a number");
            return;
        }
        ExpectKind(*node, JsonNode::Kind::Number, at);
        const ValueReading value = ReadValue(node->text);
        if (value.Bits(kindBefore) == f.member.Get(before)) return;
        given.push_back({&f, [&f, at, text = node->text, value](ItemRecord& item, ValueKind kind) {
                             const std::optional<uint32_t> taken = value.Bits(kind);
                             if (!taken)
                                 RefuseAt(at, text + " is not " + std::string(RuleOf(kind).one) +
                                                  ", as the values of type code " + std::to_string(item.Byte1) +
                                                  " are");
                             f.member.Set(item, *taken);
                         }});
    };
    for (const ItemField& f : kItemFields)
        if (const JsonNode* node = object.Find(f.name)) mistakes.Try([&] { take(f, node); });
    ItemRecord after = before;
    // A value that the row's new kind does not take is told by its own refusal.
    mistakes.Try([&] { EditRow(after, row.slot, given); });
    if (const JsonNode* kind = object.Find("Kind")) {
        mistakes.Try([&] {
            const std::string at = Join(place, "Kind");
            ExpectKind(*kind, JsonNode::Kind::String, at);
            const ValueKind kindAfter = KindOfRow(row.slot, after);
            const std::optional<ValueKind> named = ValueKindNamed(kind->text);
            if (named != kindBefore && named != kindAfter)
                RefuseAt(at, "\"" + kind->text + "\" is not the kind of " + row.name + " (\"" +
                                 std::string(RuleOf(kindAfter).name) + "\"): it follows the slot or Byte1");
        });
    }
    return after;
}

SaveWrite ItemsApplied(Mistakes& mistakes, const Context& context, const JsonNode& doc, OpenSave& save) {
    CheckKeys(mistakes, doc, "",
              {"format", "Slot", "SaveFile", "CutShort", "Hero", "InventoryMax", "Equipment", "Inventory"});
    int hero = 0;
    mistakes.Try([&] { hero = int(WholeAt(Required(doc, "", "Hero"), "Hero", 1, kHeroCount)); });
    // The rows are of no hero without it.
    mistakes.RefuseAny();
    CheckHero(save, hero);
    HeroItems items{.save = std::move(save), .hero = hero};
    items.model = ItemsOf(context, items.save, hero);
    ItemModel& m = items.model;
    if (const JsonNode* max = doc.Find("InventoryMax"))
        mistakes.Try([&] {
            MustBe(*max, {"InventoryMax", std::to_string(m.inventoryMax)}, "InventoryMax", "the entries in use");
        });

    const ItemModel before = m;
    std::map<std::string, std::string> placeOfRow;
    for (const char* list : {"Equipment", "Inventory"}) {
        const JsonNode* rows = doc.Find(list);
        if (rows == nullptr) continue;
        const bool equipment = std::string_view(list) == "Equipment";
        mistakes.Try([&] {
            ExpectKind(*rows, JsonNode::Kind::Array, list);
            for (size_t i = 0; i < rows->items.size(); ++i) {
                mistakes.Try([&] {
                    const std::string place = Index(list, i);
                    const JsonNode& object = rows->items[i];
                    ExpectKind(object, JsonNode::Kind::Object, place);
                    const JsonNode& rowName = Required(object, place, "Row");
                    ExpectKind(rowName, JsonNode::Kind::String, Join(place, "Row"));
                    RowRef row;
                    try {
                        row = RowOperand(rowName.text);
                    } catch (const UsageError& e) {
                        RefuseAt(Join(place, "Row"), e.Text());
                    }
                    if (row.slot.has_value() != equipment)
                        RefuseAt(Join(place, "Row"), "\"" + row.name + "\" is no row of " + list);
                    if (!placeOfRow.emplace(row.name, place).second)
                        RefuseAt(Join(place, "Row"), "\"" + row.name + "\" comes twice");
                    mistakes.Name(place, "hero " + std::to_string(hero) + " " + row.name);
                    if (row.entry > m.inventoryMax)
                        RefuseAt(Join(place, "Row"), "hero " + std::to_string(hero) + " has inventory entries 1 to " +
                                                         std::to_string(m.inventoryMax) + ", not " + row.name);
                    ItemRecord& record = RecordOf(items, row);
                    record = ApplyItem(mistakes, object, place, row, record);
                });
            }
        });
    }
    // As the item editor's Save: a change of a row without an item of its own has no place in the save.
    for (const UnsavedRow& lost : RowsNotSaved(m, m.inventoryMax)) {
        const std::string lostRow = RowRefOf({.slot = lost.slot, .entry = lost.entry}).name;
        mistakes.Note(placeOfRow.count(lostRow) ? placeOfRow[lostRow] : lostRow, NoPlaceForChange(lostRow, hero, ""));
    }
    mistakes.RefuseAny();
    SaveWrite write = HeroItemsWrite("apply", items);
    AddItemChanges(write.changes, hero, before, m, {kFileOffsetField});
    save = std::move(items.save);
    return write;
}

}  // namespace

int RunApply(const Context& context) {
    const CommandLine& line = context.line;
    const int slot = SlotOperand(line.operands[0]);
    const std::string& path = line.operands[1];
    if (path == "-" && context.inIsTerminal)
        throw UsageError(
            "apply from - reads the document from standard input, and standard input is a terminal: "
            "pipe it in (tarvel heroes 1 --json | tarvel apply 1 -) or give a FILE");
    const std::string shown = path == "-" ? "standard input" : path;
    // The document is read and parsed before the save is opened: a document that is no JSON takes no lock.
    JsonNode doc;
    try {
        doc = ReadJson(DocumentText(context, path));
    } catch (const JsonError& e) {
        throw Refusal(shown + " is not a JSON document: " + e.what() + "; nothing written.");
    }
    if (doc.kind != JsonNode::Kind::Object)
        throw Refusal(shown + " holds " + KindName(doc.kind) +
                      ", not the document of tarvel heroes --json or tarvel items --json; nothing written.");
    // A document of another format, slot or save is read no further: its fields are not this save's.
    Mistakes mistakes;
    mistakes.Try([&] { CheckFormat(doc); });
    mistakes.RefuseAny();
    if (doc.Find("Heroes") == nullptr && doc.Find("Equipment") == nullptr && doc.Find("Inventory") == nullptr)
        throw Refusal(shown +
                      " is neither a document of tarvel heroes SLOT --json (with \"Heroes\") nor of tarvel "
                      "items SLOT HERO --json (with \"Equipment\" or \"Inventory\"); nothing written.");

    mistakes.Try([&] { CheckSlot(doc, slot); });
    mistakes.RefuseAny();
    OpenSave save = Open(context, slot, SaveFiles(context), true);
    mistakes.Try([&] { CheckSaveFile(doc, save); });
    mistakes.RefuseAny();
    SaveWrite write =
        doc.Find("Heroes") != nullptr ? HeroesApplied(mistakes, doc, save) : ItemsApplied(mistakes, context, doc, save);
    // A document that asks for no change writes nothing, not even the bytes the editors' Save clears.
    if (write.changes.empty()) write.write = [](RecordFile&) {};
    return FinishSaveWrite(context, save, write);
}

}  // namespace tarvel::cli
