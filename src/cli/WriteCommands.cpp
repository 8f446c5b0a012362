// The write commands: hero, item, import, and export, which writes an exchange file.

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>

#include "app/Dialogs.h"
#include "cli/Commands.h"
#include "cli/Values.h"
#include "exchange/format/ItemExchange.h"
#include "hero/format/HeroBlock.h"
#include "items/format/ItemTable.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"
#include "platform/text/ReportText.h"

namespace tarvel::cli {
namespace {

// How a hero field takes a number, by the hero editor's rule for it. The command line is strict: a number
// outside the field's range is refused instead of being brought into it.
enum class HeroRule { Class, Level, Whole32, Paired, Capped, Plain16 };

struct HeroField {
    const char* name;
    HeroRule rule;
    int32_t HeroRecord::*whole32 = nullptr;
    uint16_t HeroRecord::*value16 = nullptr;
    uint16_t HeroRecord::*second = nullptr;  // a paired field's second value
    uint16_t cap = 0;
};

const std::array<HeroField, 19> kHeroFields = {{
    {"ClassID", HeroRule::Class},
    {"Level", HeroRule::Level},
    {"Money", HeroRule::Whole32, &HeroRecord::Money},
    {"XP", HeroRule::Whole32, &HeroRecord::XP},
    {"FreeXP", HeroRule::Whole32, &HeroRecord::FreeXP},
    {"Charisma", HeroRule::Paired, nullptr, &HeroRecord::Charisma, &HeroRecord::Charisma2},
    {"Strength", HeroRule::Paired, nullptr, &HeroRecord::Strength, &HeroRecord::Strength2},
    {"Dexterity", HeroRule::Paired, nullptr, &HeroRecord::Dexterity, &HeroRecord::Dexterity2},
    {"Endurance", HeroRule::Paired, nullptr, &HeroRecord::Endurance, &HeroRecord::Endurance2},
    {"Accuracy", HeroRule::Capped, nullptr, &HeroRecord::Accuracy, nullptr, kScaledCap},
    {"Fencing", HeroRule::Capped, nullptr, &HeroRecord::Fencing, nullptr, kScaledCap},
    {"Identification", HeroRule::Capped, nullptr, &HeroRecord::Identification, nullptr, kValueCap},
    {"Bargain", HeroRule::Capped, nullptr, &HeroRecord::Bargain, nullptr, kValueCap},
    {"Sorcery", HeroRule::Plain16, nullptr, &HeroRecord::Sorcery},
    {"Smithy", HeroRule::Plain16, nullptr, &HeroRecord::Smithy},
    {"Construction", HeroRule::Plain16, nullptr, &HeroRecord::Construction},
    {"BaseSH", HeroRule::Plain16, nullptr, &HeroRecord::BaseSH},
    {"Poisoning", HeroRule::Plain16, nullptr, &HeroRecord::Poisoning},
    {"Damage", HeroRule::Capped, nullptr, &HeroRecord::Damage, nullptr, kValueCap},
}};

// One checked change of a hero: applying it is the hero editor's change handler for the field.
using HeroChange = std::function<void(HeroRecord&)>;


std::string ClassList() {
    std::string list;
    for (int k = 1; k <= 5; ++k) list += (k > 1 ? ", " : "") + U8(HeroClassNames()[size_t(k)]);
    return list;
}

HeroChange HeroChangeOf(const std::string& set) {
    // Named references rather than a structured binding: the lambdas below capture them.
    const std::pair<std::string, std::string> split = SplitSet(set);
    const std::string& name = split.first;
    const std::string& value = split.second;
    if (name == "ClassName") {
        const std::string win = W(value);
        const uint8_t id = ClassByName(win, 0);
        if (id == 0) throw UsageError("ClassName: no class is named \"" + value + "\" (" + ClassList() + ")");
        return [id](HeroRecord& h) { h.ClassID = id; };
    }
    if (name == "Charisma2" || name == "Strength2" || name == "Dexterity2" || name == "Endurance2")
        throw UsageError(name + " is not set: it moves with " + name.substr(0, name.size() - 1));
    auto field =
        std::find_if(kHeroFields.begin(), kHeroFields.end(), [&](const HeroField& f) { return f.name == name; });
    if (field == kHeroFields.end()) {
        std::string known = "ClassName";
        for (const HeroField& f : kHeroFields) known += std::string(", ") + f.name;
        throw UsageError("unknown hero field \"" + name + "\" (fields: " + known + ")");
    }
    const HeroField f = *field;
    auto number = [&](int64_t low, int64_t high) {
        std::optional<int64_t> v = WholeNumberIn(value, low, high);
        if (!v)
            throw UsageError(name + ": \"" + value + "\" is not a whole number from " + std::to_string(low) + " to " +
                             std::to_string(high));
        return int32_t(*v);
    };
    switch (f.rule) {
        case HeroRule::Class: {
            const int32_t v = number(1, 5);
            return [v](HeroRecord& h) { h.ClassID = uint8_t(v); };
        }
        case HeroRule::Level: {
            const int32_t v = number(0, kLevelCap);
            return [v](HeroRecord& h) { h.Level = LevelOf(v); };
        }
        case HeroRule::Whole32: {
            const int32_t v = number(INT32_MIN, INT32_MAX);
            return [v, f](HeroRecord& h) { h.*f.whole32 = v; };
        }
        case HeroRule::Paired: {
            const int32_t v = number(0, 65535);
            return [v, f](HeroRecord& h) { MovePaired(h.*f.value16, h.*f.second, v); };
        }
        case HeroRule::Capped: {
            const int32_t v = number(0, f.cap);
            return [v, f](HeroRecord& h) { h.*f.value16 = Capped16(v, f.cap); };
        }
        case HeroRule::Plain16: {
            const int32_t v = number(0, 65535);
            return [v, f](HeroRecord& h) { h.*f.value16 = Low16(v); };
        }
    }
    throw std::logic_error("hero rule");
}

// The fields of an item by name; Value5 and Value6 are taken by the row's kind.
enum class ItemField { Byte1, Byte2, Byte3, Byte4, Value5, Value6, Word7, Word8 };

ItemField ItemFieldOf(const std::string& name) {
    static const std::array<std::pair<const char*, ItemField>, 8> kFields = {{
        {"Byte1", ItemField::Byte1},
        {"Byte2", ItemField::Byte2},
        {"Byte3", ItemField::Byte3},
        {"Byte4", ItemField::Byte4},
        {"Value5", ItemField::Value5},
        {"Value6", ItemField::Value6},
        {"Word7", ItemField::Word7},
        {"Word8", ItemField::Word8},
    }};
    for (auto [n, f] : kFields)
        if (name == n) return f;
    throw UsageError("unknown item field \"" + name + "\" (fields: Byte1 Byte2 Byte3 Byte4 Value5 Value6 Word7 Word8)");
}


// The format half tells and asks through this: its texts go to standard error, and the question whether
// to overwrite an exchange file is answered by --overwrite.
class ConsoleDialogs : public Dialogs {
public:
    ConsoleDialogs(std::ostream& err, bool overwrite) : err_(err), overwrite_(overwrite) {}
    void ShowInfo(std::string_view text) override {
        err_ << U8(text) << '\n';
        told_ = true;
    }
    bool AskYesNo(std::string_view text) override {
        err_ << U8(text) << (overwrite_ ? " Yes" : " No (--overwrite replaces it)") << '\n';
        refused_ = refused_ || !overwrite_;
        return overwrite_;
    }
    bool Told() const { return told_; }
    bool Refused() const { return refused_; }

private:
    std::ostream& err_;
    bool overwrite_;
    bool told_ = false;
    bool refused_ = false;
};

}  // namespace

int RunHero(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream&) {
    const int slot = SlotOperand(line.operands[0]);
    const int hero = HeroOperand(line.operands[1]);
    if (line.sets.empty()) throw UsageError("hero needs at least one --set FIELD=VALUE");
    std::vector<HeroChange> changes;
    for (const std::string& set : line.sets) changes.push_back(HeroChangeOf(set));

    OpenSave save = Open(gameFolder, slot);
    CheckHero(save, hero);
    for (const HeroChange& change : changes) change(save.heroes[size_t(hero)]);
    // As the hero editor's Save: every hero of the save goes back, each with the save opened anew.
    BackUp(gameFolder, save);
    for (int n = 1; n <= save.count; ++n) SaveCharacter(*save.file, n, save.heroes[size_t(n)]);
    out << "Saved heroes 1 to " << save.count << " of slot " << slot << " (" << save.saveName << ").\n";
    return kExitOk;
}

int RunItem(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream&) {
    SlotOperand(line.operands[0]);
    HeroOperand(line.operands[1]);
    const RowRef row = RowOperand(line.operands[2]);
    if (line.sets.empty()) throw UsageError("item needs at least one --set FIELD=VALUE");
    struct Set {
        std::string name, value;
        ItemField field;
    };
    // Bytes and words are checked before the save is read; the values once the row's kind is known.
    std::vector<Set> sets;
    for (const std::string& s : line.sets) {
        auto [name, value] = SplitSet(s);
        const ItemField field = ItemFieldOf(name);
        if (field != ItemField::Value5 && field != ItemField::Value6)
            CheckedWhole(name, value, 0, field == ItemField::Word7 || field == ItemField::Word8 ? 65535 : 255);
        sets.push_back({name, value, field});
    }

    HeroItems items = OpenItems(gameFolder, line);
    ItemRecord changed = RecordOf(items, row);
    // An inventory entry's type code, taken first, decides how its values are read, as in the item editor.
    for (const Set& s : sets) {
        auto byte = [&s] { return uint8_t(CheckedWhole(s.name, s.value, 0, 255)); };
        switch (s.field) {
            case ItemField::Byte1:
                changed.Byte1 = byte();
                break;
            case ItemField::Byte2:
                changed.Byte2 = byte();
                break;
            case ItemField::Byte3:
                changed.Byte3 = byte();
                break;
            case ItemField::Byte4:
                changed.Byte4 = byte();
                break;
            default:
                break;
        }
    }
    // A new type code that changes the kind makes the values left alone be read again as the new kind, from
    // the texts that showed them, as the item editor does with the texts still in its edits.
    const ValueKind kind = KindOf(row, changed);
    const ValueKind before = KindOf(row, RecordOf(items, row));
    if (kind != before) {
        for (uint32_t* bits : {&changed.Value5, &changed.Value6}) {
            const std::string shown = ValueText(*bits, before);
            if (shown != ValueText(*bits, kind)) *bits = ValueFromText(shown, kind);
        }
    }
    for (const Set& s : sets) {
        uint32_t bits = 0;
        switch (s.field) {
            case ItemField::Value5:
            case ItemField::Value6:
                if (kind == ValueKind::Float) {
                    std::optional<uint32_t> f = DecimalFloatBits(s.value);
                    if (!f)
                        throw UsageError(s.name + ": \"" + s.value + "\" is not a decimal number within the floats");
                    bits = *f;
                } else {
                    bits = CheckedWhole(s.name, s.value, INT32_MIN, INT32_MAX);
                }
                (s.field == ItemField::Value5 ? changed.Value5 : changed.Value6) = bits;
                break;
            case ItemField::Word7:
                changed.Word7 = uint16_t(CheckedWhole(s.name, s.value, 0, 65535));
                break;
            case ItemField::Word8:
                changed.Word8 = uint16_t(CheckedWhole(s.name, s.value, 0, 65535));
                break;
            default:
                break;
        }
    }
    // The item editor's Save writes no equipment slot without an item: its fields have no place in the save.
    if (row.slot && !HoldsItem(changed.FileOffset))
        throw Refusal(U8(W("Пустые слоты не сохранены: ") + W(LabelOf(*row.slot))) + " (" + row.name +
                      " holds no item; nothing written)");
    RecordOf(items, row) = changed;
    SaveBack(gameFolder, items);
    out << "Saved the items of hero " << items.hero << " of slot " << items.save.slot << " (" << row.name << " at "
        << changed.FileOffset << ").\n";
    return kExitOk;
}

int RunExport(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream& err) {
    SlotOperand(line.operands[0]);
    HeroOperand(line.operands[1]);
    const RowRef row = RowOperand(line.operands[2]);
    const std::string& path = line.operands[3];
    HeroItems items = OpenItems(gameFolder, line);
    const ItemRecord& record = RecordOf(items, row);
    // A slot writes its own kind; an inventory entry the kind of its type code, and nothing without one.
    std::optional<std::string> kind = row.slot ? std::string(KindNameOfSlot(*row.slot)) : KindOfTypeCode(record.Byte1);
    if (!kind)
        throw Refusal(row.name + ": type code " + std::to_string(record.Byte1) +
                      " has no exchange kind; nothing written.");
    ConsoleDialogs dialogs(err, line.overwrite);
    WriteItemFile(Files(), dialogs, record, *kind, path);
    if (dialogs.Refused() || dialogs.Told()) return kExitFailed;
    out << "Exported " << row.name << " of hero " << items.hero << " as " << *kind << " to " << path << ".\n";
    return kExitOk;
}

int RunImport(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream& err) {
    SlotOperand(line.operands[0]);
    HeroOperand(line.operands[1]);
    const RowRef row = RowOperand(line.operands[2]);
    const std::string& path = line.operands[3];
    HeroItems items = OpenItems(gameFolder, line);
    ItemRecord& record = RecordOf(items, row);
    if (row.slot && !HoldsItem(record.FileOffset)) throw Refusal("Слот пуст: сюда нельзя импортировать предмет");

    // The format half passes over a file that does not open without a word; the command line says why.
    {
        auto probe = Files().NewFile();
        probe->Assign(path);
        probe->Reset(kExchangeRecordSize);
        if (int code = probe->LastOpenResult(); code != 0)
            throw Refusal(path + ": " + U8(ReportText(IoErrorText(code))));
        probe->Close();
    }
    ConsoleDialogs dialogs(err, false);
    const std::string_view wanted = row.slot ? KindNameOfSlot(*row.slot) : kAnyKind;
    ItemRecord taken = ReadItemFile(Files(), dialogs, wanted, path, record.FileOffset);
    if (dialogs.Told()) return kExitFailed;
    // As the item editor: a record without a type or any of its first bytes brings no item.
    if (taken.Byte1 == 0 && taken.Byte2 == 0 && taken.Byte3 == 0 && taken.Byte4 == 0)
        throw Refusal(path + " holds an empty item (its first four bytes are 0); nothing imported.");
    record = taken;
    SaveBack(gameFolder, items);
    out << "Imported " << path << " into " << row.name << " of hero " << items.hero << " (at " << record.FileOffset
        << ") and saved the hero's items.\n";
    return kExitOk;
}

}  // namespace tarvel::cli
