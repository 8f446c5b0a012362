// The write commands: hero with --set, item, import, and export, which writes an exchange file. Each one
// checks its command line before it touches a file, tells what it changes, and with --dry-run stops short
// of the write.

#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "app/Dialogs.h"
#include "app/ItemExport.h"
#include "app/SaveGuard.h"
#include "cli/Commands.h"
#include "cli/ItemRows.h"
#include "cli/Json.h"
#include "cli/SaveOpen.h"
#include "cli/ShownFields.h"
#include "cli/TextTables.h"
#include "cli/Texts.h"
#include "cli/Values.h"
#include "cli/WriteReport.h"
#include "exchange/format/ItemExchange.h"
#include "hero/format/HeroBlock.h"
#include "hero/format/HeroFields.h"
#include "items/format/ItemFields.h"
#include "items/format/ItemTable.h"
#include "platform/files/IoError.h"
#include "platform/files/MemoryFiles.h"
#include "platform/text/CodePage.h"
#include "platform/text/ReportText.h"

namespace tarvel::cli {
namespace {

// ---- hero ---------------------------------------------------------------------------------------------------

// One checked change of a hero: applying it is the hero editor's change handler for the field.
using HeroChange = std::function<void(HeroRecord&)>;

HeroChange HeroChangeOf(const std::string& set) {
    // Named references rather than a structured binding: the lambdas below capture them.
    const std::pair<std::string, std::string> split = SplitSet(set);
    const std::string& name = split.first;
    const std::string& value = split.second;
    if (name == kClassNameField) {
        const uint8_t id = ClassOfName(value);
        if (id == 0) throw UsageError(name + ": no class is named \"" + value + "\" (" + ClassList() + ")");
        return [id](HeroRecord& h) { h.ClassID = id; };
    }
    if (const HeroField* base = BaseOfSecond(name))
        throw UsageError(name + " is not set: it moves with " + std::string(base->name));
    const std::vector<const HeroField*>& fields = ShownHeroFields(false);
    auto found = std::find_if(fields.begin(), fields.end(), [&](const HeroField* f) { return f->name == name; });
    if (found == fields.end()) {
        std::vector<std::string> known = {kClassNameField};
        for (const HeroField* f : fields) known.emplace_back(f->name);
        throw UsageError(UnknownName("hero field", name, known, "fields", ", "));
    }
    // The command line is strict: a number outside the numbers the field's rule takes as they are is refused
    // instead of being brought into the field's range. One inside is taken by the hero editor's rule.
    const HeroField& field = **found;
    // A scaled field takes a fraction that the save can hold; a whole number goes by the editor's rule.
    if (field.raw && value.find('.') != std::string::npos) {
        const std::optional<uint32_t> stored = ScaledValue(field, value);
        if (!stored) throw UsageError(ScaledProblem(field, value));
        return [s = *stored, &field](HeroRecord& h) { SetStoredValue(field, h, s); };
    }
    const auto [low, high] = NumbersTakenAsTheyAre(field);
    const int32_t v = int32_t(CheckedWhole(name, value, low, high));
    return [v, &field](HeroRecord& h) { EditField(field, h, v); };
}

// ---- item ---------------------------------------------------------------------------------------------------

const ItemField& ItemFieldOf(const std::string& name) {
    for (const ItemField& f : kItemFields)
        if (f.name == name) return f;
    std::vector<std::string> names;
    names.reserve(kItemFields.size());
    for (const ItemField& f : kItemFields) names.emplace_back(f.name);
    throw UsageError(UnknownName("item field", name, names, "fields", " "));
}

// The type code, which decides an inventory entry's kind.
bool IsTypeCode(const ItemField& field) { return &field == &ItemFieldNamed("Byte1"); }
// A byte or a word as the command line takes it.
uint32_t CheckedNumber(const ItemField& field, const std::string& value) {
    return CheckedWhole(std::string(field.name), value, 0, HighestOfWidth(field.width));
}

// The write of the hero's items, as the item editor's Save does it, after a change of row from the items
// before.
SaveWrite ItemsWrite(const std::string& command, HeroItems& items, const ItemModel& before, const RowRef& row) {
    SaveWrite write = HeroItemsWrite(command, items);
    AddItemChanges(write.changes, items.hero, before, items.model, {kFileOffsetField});
    const int32_t offset = RecordOf(items, row).FileOffset;
    if (const std::string later = LaterRowOnRecord(items.model, row, offset); !later.empty())
        write.unchangedWhy = row.name + " shares its record at " + std::to_string(offset) + " with " + later +
                             ", which is written after it";
    return write;
}

// The format half tells and asks through this. The command line says nothing through it: the question
// whether to overwrite an exchange file is answered by --overwrite, and what went wrong is told in the
// command line's own words.
class ConsoleDialogs : public Dialogs {
public:
    explicit ConsoleDialogs(bool overwrite) : overwrite_(overwrite) {}
    void ShowInfo(std::string_view) override { told_ = true; }
    bool AskYesNo(std::string_view) override {
        asked_ = true;
        return overwrite_;
    }
    bool Told() const { return told_; }
    bool Asked() const { return asked_; }

private:
    bool overwrite_;
    bool told_ = false;
    bool asked_ = false;
};

// The refusal of an export onto a game file, or through a link or a redirection onto one.
std::string GameFileRefused(const std::string& what) {
    return what +
           " is one of the game's files or a copy of one in Backup, and an export never goes over them; nothing "
           "written.";
}

// Standard output is a file whose identity the system does not give.
std::string OutputUnknown() {
    return "standard output is a file that cannot be told apart from the game's files and their copies in "
           "Backup (the system gives no identity for it), and an export never goes over them; nothing written. "
           "Give the FILE instead of -.";
}

// "-" as the FILE of export and import: standard output and standard input.
bool IsStandardStream(const std::string& path) { return path == "-"; }

}  // namespace

int RunHero(const Context& context) {
    const CommandLine& line = context.line;
    const int slot = SlotOperand(line.operands[0]);
    const int hero = HeroOperand(line.operands[1]);
    if (line.sets.empty()) {
        if (line.dryRun) throw UsageError("--dry-run goes with --set: hero without --set only shows the hero");
        return RunShowHero(context);
    }
    std::vector<HeroChange> changes;
    for (const std::string& set : line.sets) changes.push_back(HeroChangeOf(set));

    OpenSave save = Open(context, slot, SaveFiles(context), true);
    CheckHero(save, hero);
    const HeroRecord before = save.heroes[size_t(hero)];
    for (const HeroChange& change : changes) change(save.heroes[size_t(hero)]);

    SaveWrite write = HeroesWrite("hero", save);
    AddHeroChanges(write.changes, hero, HeroFieldsOf(before), HeroFieldsOf(save.heroes[size_t(hero)]));
    return FinishSaveWrite(context, save, write);
}

int RunItem(const Context& context) {
    const CommandLine& line = context.line;
    SlotOperand(line.operands[0]);
    HeroOperand(line.operands[1]);
    const RowRef row = RowOperand(line.operands[2]);
    if (line.sets.empty()) throw UsageError("item needs at least one --set FIELD=VALUE");
    struct Set {
        std::string name, value;
        const ItemField* field;
        ValueReading reading;  // a value's, read once
    };
    // Everything is checked before the save is read. A value's kind is the slot's, or an inventory entry's
    // by its type code: when the command sets that code, by the new one; else only the file knows it, and a
    // value that is a number of neither kind is refused now, one of the other kind once the file is read.
    std::vector<Set> sets;
    std::optional<uint8_t> newByte1;
    for (const std::string& s : line.sets) {
        auto split = SplitSet(s);
        const ItemField& field = ItemFieldOf(split.first);
        if (!IsValue(field)) {
            const uint32_t v = CheckedNumber(field, split.second);
            if (IsTypeCode(field)) newByte1 = uint8_t(v);
        }
        sets.push_back({split.first, split.second, &field, IsValue(field) ? ReadValue(split.second) : ValueReading{}});
    }
    for (const Set& s : sets) {
        if (!IsValue(*s.field)) continue;
        if (row.slot || newByte1) {
            const ValueKind kind = KindOfRow(row.slot, {.Byte1 = newByte1.value_or(0)});
            if (!s.reading.Bits(kind)) throw UsageError(ValueProblem(s.name, s.value, kind));
        } else if (!s.reading.AnyKind()) {
            throw UsageError(s.name + ": \"" + s.value + "\" is neither a whole number nor a decimal number");
        }
    }

    HeroItems items = OpenItems(context, SaveFiles(context), true);
    const ItemModel before = items.model;
    ItemRecord changed = RecordOf(items, row);
    // As the item editor takes its edits: the type code first, then the values by the row's new kind.
    std::vector<FieldTake> given;
    given.reserve(sets.size());
    for (const Set& s : sets) {
        given.push_back({s.field, [&s, &items, &row](ItemRecord& item, ValueKind kind) {
                             if (!IsValue(*s.field)) {
                                 s.field->member.Set(item, CheckedNumber(*s.field, s.value));
                                 return;
                             }
                             const std::optional<uint32_t> bits = s.reading.Bits(kind);
                             if (!bits)
                                 throw Refusal(ValueProblem(s.name, s.value, kind) + ": " + row.name + " of hero " +
                                               std::to_string(items.hero) + " in " + items.save.path +
                                               " holds type code " + std::to_string(item.Byte1) +
                                               ", whose values are " + std::string(RuleOf(kind).values) +
                                               ". Nothing written.");
                             s.field->member.Set(item, *bits);
                         }});
    }
    EditRow(changed, row.slot, given);
    // As the item editor's Save: a change of a row without an item of its own (an empty slot, or an empty
    // inventory entry, which shares the record at 4424 with all others) has no place in the save.
    RecordOf(items, row) = changed;
    if (const std::optional<std::string> lost = RowWithoutItem(items.model))
        throw Refusal(NoPlaceForChange(*lost, items.hero, items.save.path) + "; nothing written.");
    return FinishSaveWrite(context, items.save, ItemsWrite("item", items, before, row));
}

int RunExport(const Context& context) {
    const CommandLine& line = context.line;
    SlotOperand(line.operands[0]);
    HeroOperand(line.operands[1]);
    const RowRef row = RowOperand(line.operands[2]);
    const std::string& path = line.operands[3];
    const bool toOutput = IsStandardStream(path);
    if (toOutput && line.json) throw UsageError("export to - has no --json: standard output takes the file");
    // The record's bytes are binary: on a terminal they would show as garbage, or as its control sequences.
    if (toOutput && !line.dryRun && context.outIsTerminal)
        throw UsageError(
            "export to - writes the exchange file's binary bytes, and standard output is a terminal: "
            "redirect it (tarvel export ... - > item.tvx) or give a FILE");
    HeroItems items = OpenItems(context, context.readFiles);
    const ItemRecord& record = RecordOf(items, row);
    // A slot writes its own kind; an inventory entry the kind of its type code, and nothing without one.
    std::optional<std::string> kind = KindWrittenBy(row.slot, record);
    if (!kind)
        throw Refusal(row.name + ": type code " + std::to_string(record.Byte1) + " of hero " +
                      std::to_string(items.hero) + " in " + items.save.path +
                      " has no exchange kind; nothing written.");
    // Never over the game's own files, not even with --overwrite: not by their names, nor through a link,
    // a second name or a shell's redirection of standard output. The file that opens is checked again
    // before its first byte, should a link be laid in between.
    // The write itself refuses them as it goes (ExportItem); a dry run here.
    const std::vector<FileId> gameFiles = GameFileIds(context.readFiles, context.gameFolder);
    if (!toOutput && line.dryRun && IsGameFile(context.readFiles, context.gameFolder, path, gameFiles))
        throw Refusal(GameFileRefused(path));
    if (toOutput && !line.dryRun && context.out.rdbuf() == std::cout.rdbuf() && StandardOutputIsFile()) {
        const std::optional<FileId> out = StandardOutputId();
        // A file that cannot be told from the game's files is not written: it may be one.
        if (!out) throw Refusal(OutputUnknown());
        if (Holds(gameFiles, *out)) throw Refusal(GameFileRefused("standard output"));
    }

    ConsoleDialogs dialogs(line.overwrite);
    bool written = false;
    if (toOutput || line.dryRun) {
        // Into memory: for standard output, or to see what the write would do.
        bool exists = false;
        if (!toOutput) {
            auto probe = context.readFiles.NewFile();
            probe->Assign(path);
            probe->Reset(kExchangeRecordSize);
            exists = probe->LastOpenResult() == 0;
        }
        MemoryFiles memory;
        if (exists) memory.File(path);
        WriteItemFile(memory, dialogs, record, *kind, path);
        if (toOutput && !line.dryRun) {
            const MemoryFiles::Bytes& bytes = memory.File(path);
            context.out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            context.out.flush();
            if (!context.out) throw Refusal(OutputFailed());
            written = true;
        }
    } else {
        ItemExport done;
        OnFile(context, path, [&] {
            done = ExportItem(context.files, context.readFiles, context.gameFolder, gameFiles, dialogs, record, *kind,
                              path);
        });
        if (done.gameFile || done.refusedAtOpen) throw Refusal(GameFileRefused(path));
        if (dialogs.Told()) throw Refusal(FileMessage(context, path, done.createResult) + "\nNothing written.");
        written = !(dialogs.Asked() && !line.overwrite);
    }
    if (dialogs.Asked() && !line.overwrite) throw Refusal(path + " exists; nothing written (--overwrite replaces it).");

    const std::string shownPath = toOutput ? "standard output" : path;
    if (line.json) {
        JsonWriter json(context.out);
        json.BeginObject();
        FormatKey(json);
        json.Field("Command", "export");
        json.Field("Slot", int64_t(items.save.slot));
        json.Field("SaveFile", items.save.saveName);
        json.Field("Hero", int64_t(items.hero));
        json.Field("Row", row.name);
        json.Field("Kind", *kind);
        json.Field("File", path);
        json.Field("Replaced", dialogs.Asked());
        json.Field("DryRun", line.dryRun);
        json.Field("Written", written);
        json.EndObject();
        json.Finish();
        return kExitOk;
    }
    if (line.quiet) return kExitOk;
    // With standard output taken by the file, the report goes to standard error.
    std::ostream& report = toOutput ? context.err : context.out;
    if (line.dryRun)
        report << "Dry run: " << LabelOf(items.save.slot, items.hero, row.name) << " would be exported as " << *kind
               << " to " << TerminalText(shownPath) << (dialogs.Asked() ? ", replacing it" : "")
               << "; nothing written.\n";
    else
        report << "Exported " << LabelOf(items.save.slot, items.hero, row.name) << " as " << *kind << " to "
               << TerminalText(shownPath) << (dialogs.Asked() ? ", replacing it" : "") << ".\n";
    return kExitOk;
}

int RunImport(const Context& context) {
    const CommandLine& line = context.line;
    SlotOperand(line.operands[0]);
    HeroOperand(line.operands[1]);
    const RowRef row = RowOperand(line.operands[2]);
    const std::string& path = line.operands[3];
    const bool fromInput = IsStandardStream(path);
    // Without a file behind it, standard input would be waited on for bytes no one types.
    if (fromInput && context.inIsTerminal)
        throw UsageError(
            "import from - reads the exchange file's binary bytes, and standard input is a terminal: "
            "redirect it (tarvel import ... - < item.tvx) or give a FILE");
    std::optional<MemoryFiles> input;
    if (fromInput) {
        // An exchange file is one record: a byte more is enough to tell that the input is none.
        std::vector<uint8_t> bytes(kExchangeRecordSize + 1);
        context.in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        bytes.resize(size_t(context.in.gcount()));
        if (bytes.size() > kExchangeRecordSize)
            throw Refusal("standard input: not an exchange file (it holds more than " +
                          std::to_string(kExchangeRecordSize) + " bytes); nothing imported.");
        input.emplace().File(path) = std::move(bytes);
    }
    FileSystem& exchangeFiles = fromInput ? static_cast<FileSystem&>(*input) : context.readFiles;
    const std::string shownPath = fromInput ? "standard input" : path;

    HeroItems items = OpenItems(context, SaveFiles(context), true);
    const ItemModel before = items.model;
    ItemRecord& record = RecordOf(items, row);
    if (!TakesImport(record))
        throw Refusal(row.name + " of hero " + std::to_string(items.hero) + " in " + items.save.path +
                      " holds no item, and an item is imported only where one lies; nothing written.");

    // The record as the format half reads it, with the command line's own words for what is wrong with it.
    ItemExchangeRecord stored;
    OnFile(context, shownPath, [&] {
        auto file = exchangeFiles.NewFile();
        file->Assign(path);
        file->Reset(kExchangeRecordSize);
        if (int code = file->LastOpenResult(); code != 0) throw Refusal(FileMessage(context, path, code));
        ExchangeBytes bytes{};
        file->Read(bytes);
        file->Close();
        stored = DecodeExchangeRecord(bytes);
    });
    const std::string_view wanted = KindWantedBy(row.slot);
    if (!TakesKind(stored, wanted))
        throw Refusal(shownPath + " holds an item for " + U8(StoredKindText(stored)) + ", and " + row.name +
                      " takes only " + std::string(wanted) + "; nothing written.");
    const ItemRecord taken = ItemOf(stored, record.FileOffset);
    // As the item editor: a record without a type or any of its first bytes brings no item.
    if (!BringsItem(taken))
        throw Refusal(shownPath + " holds an empty item (its first four bytes are 0); nothing imported.");
    record = taken;
    return FinishSaveWrite(context, items.save, ItemsWrite("import", items, before, row));
}

}  // namespace tarvel::cli
