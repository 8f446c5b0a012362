// The helps of the command line, made from its table of options and commands.

#include "cli/Help.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <utility>
#include <vector>

#include "cli/ShownFields.h"
#include "cli/TextTables.h"
#include "cli/Texts.h"

namespace tarvel::cli {
namespace {

// The exit statuses in the order the general help prints them. A '\n' in a meaning starts a
// further line, which GeneralHelp indents under the meaning's first line.
constexpr std::array kExitStatuses = std::to_array<ExitStatus>({
    {kExitOk, "done"},
    {kExitDiffers, "diff --exit-code: the two differ; never a failure"},
    {kExitUsage, "a wrong command line, found before any file was touched"},
    {kExitFailed,
     "a file could not be read or written, or the files refused the command (nothing was written,\n"
     "unless the message says the save may be partly written: it then names the backup)"},
    {kExitCutShort, "a reading command found a save cut short; what it read is still printed"},
    {kExitBusy,
     "busy: another writer held the lock past the wait, or the save changed while the command read it;\n"
     "try again"},
});

// ---- The fields in the help texts -------------------------------------------------------------------------

// The names joined by ", ", the last by last.
std::string NameList(const std::vector<std::string>& names, std::string_view last = ", ") {
    // Only the last name takes last: {"A", "B", "C"} with " and " gives "A, B and C", one name
    // gives "A", and none gives an empty text.
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? std::string(last) : ", ") + names[i];
    return text;
}

// The item fields of one width: "Byte1..Byte4" for more than two that follow each other in the record,
// else "Word7, Word8".
std::string ItemFieldNames(uint32_t width) {
    // first and last are the indices in kItemFields of the width's first and last field. When
    // their span equals the count, no field of another width lies between them. Fields at 4, 5, 6
    // and 7 give a span of 4 and the ranged form; two fields, or a gap, give the list.
    std::vector<std::string> names;
    size_t first = 0, last = 0;
    for (size_t i = 0; i < kItemFields.size(); ++i) {
        if (kItemFields[i].width != width) continue;
        if (names.empty()) first = i;
        last = i;
        names.emplace_back(kItemFields[i].name);
    }
    if (names.size() > 2 && last - first + 1 == names.size()) return names.front() + ".." + names.back();
    return NameList(names);
}

// "FencingRaw, AccuracyRaw and DamageRaw": the save's own values of the scaled fields.
std::string RawFieldNames() {
    std::vector<std::string> names;
    for (const HeroField& f : kHeroFields)
        if (f.raw) names.push_back(std::string(f.name) + std::string(kRawSuffix));
    return NameList(names, " and ");
}

// The hero fields that hero --set takes, with their numbers, one line each of two spaces and groups: the
// class first, then the others gathered by the numbers they take in the order they are shown, as many
// groups to a line as fit in 100 columns.
std::string HeroFieldsHelp() {
    // Fields share a group only when both the pairing and the range match, so two fields with one
    // range but different pairing stay apart.
    struct Group {
        bool paired;
        std::pair<int64_t, int64_t> range;
        std::vector<std::string> names;
    };
    std::string help;
    std::vector<Group> groups;
    for (const HeroField* f : ShownHeroFields(false)) {
        const std::pair<int64_t, int64_t> range = NumbersTakenAsTheyAre(*f);
        // The class is written into help at once, so it comes before every group whatever its
        // place among the shown fields.
        if (f->edit == HeroEdit::ClassName) {
            help += "  " + std::string(f->name) + " " + std::to_string(range.first) + ".." +
                    std::to_string(range.second) + ", or " + kClassNameField + "=NAME (" + ClassList() +
                    "; any case)\n";
            continue;
        }
        const bool paired = f->edit == HeroEdit::Paired;
        // Groups keep the order in which their first field is shown, and each group's names keep
        // the shown order.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& g) { return g.paired == paired && g.range == range; });
        if (group == groups.end()) {
            groups.push_back({paired, range, {std::string(f->name)}});
        } else {
            group->names.emplace_back(f->name);
        }
    }
    std::string line;
    for (const Group& g : groups) {
        std::string text =
            NameList(g.names) + " " + std::to_string(g.range.first) + ".." + std::to_string(g.range.second);
        if (g.paired) text += " (the second value moves by as much)";
        if (!line.empty() && Width(line) + 2 + Width(text) > 100) {
            help += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "  " : "; ") + text;
    }
    // The loop writes a line only when it wraps, so the last line is added here.
    return help + line + "\n";
}

}  // namespace

std::span<const ExitStatus> ExitStatuses() { return kExitStatuses; }

std::string UsageOf(const Command& command) {
    // Options come in OptionRows' order. --help and the options the command does not take are left
    // out, and an option whose long name already appears in the operands is not repeated as a
    // bracket.
    std::vector<std::string> words = {"Usage: tarvel " + std::string(command.name)};
    if (!command.operands.empty()) words.back().append(" ").append(command.operands);
    for (const OptionRow& o : OptionRows()) {
        if (o.option == Option::Help || !Takes(command).Has(o.option)) continue;
        if (command.operands.find(o.name) != std::string_view::npos) continue;
        std::string word = std::string(o.shortName.empty() ? o.name : o.shortName);
        if (!o.value.empty()) word.append(" ").append(o.value);
        words.push_back("[" + word + "]");
    }
    std::string usage, line;
    for (const std::string& w : words) {
        // Wraps by bytes at 100 columns. A continued line starts with six spaces plus the joining
        // space, seven in all, so its words stand under "tarvel" of "Usage: tarvel".
        if (!line.empty() && line.size() + 1 + w.size() > 100) {
            usage += line + "\n";
            line = "      ";
        }
        line += (line.empty() ? "" : " ") + w;
    }
    return usage + line + "\n";
}

std::string DescriptionOf(const Command& command) {
    std::string help(command.help);
    const std::pair<std::string_view, std::string> marks[] = {
        {"{hero fields}", HeroFieldsHelp()}, {"{raw fields}", RawFieldNames()}, {"{bytes}", ItemFieldNames(1)},
        {"{words}", ItemFieldNames(2)},      {"{values}", ItemFieldNames(4)},
    };
    // Replaces every occurrence of each mark, searching again after the inserted text, so a text
    // that contains its own mark cannot make the loop run for ever.
    for (const auto& [mark, text] : marks)
        for (size_t at = help.find(mark); at != std::string::npos; at = help.find(mark, at + text.size()))
            help.replace(at, mark.size(), text);
    return help;
}

std::string HelpOf(const Command& command) { return UsageOf(command) + DescriptionOf(command); }

std::string CommandWithOperands(const Command& command) {
    return std::string(command.name) + (command.operands.empty() ? "" : " ") + std::string(command.operands);
}

std::string OptionLabel(const OptionRow& option) {
    std::string label = option.shortName.empty() ? "" : std::string(option.shortName) + ", ";
    label += option.name;
    if (!option.value.empty()) label.append(" ").append(option.value);
    return label;
}

std::string OptionHelp(const OptionRow& option, std::string_view gameFolder) {
    std::string help(option.help);
    constexpr std::string_view kMark = "{game folder}";
    // Only the first "{game folder}" is replaced.
    if (const size_t at = help.find(kMark); at != std::string::npos) help.replace(at, kMark.size(), gameFolder);
    return help;
}

std::string GeneralHelp() {
    // Two columns: the names, then the descriptions, a description's further lines under its first.
    auto column = [](std::string& text, const std::string& name, const std::string& description, size_t width) {
        text += "  " + name;
        std::istringstream lines(description);
        bool first = true;
        for (std::string line; std::getline(lines, line); first = false) {
            if (!first || name.size() + 1 > width) text += "\n  ";
            text.append((first && name.size() + 1 <= width ? width - name.size() : width), ' ');
            text += line;
        }
        text += '\n';
    };
    std::string help =
        "Usage: tarvel COMMAND [OPTIONS]\n"
        "Lists and changes the heroes and items of Tarvel's saved games, in place.\n"
        "\n"
        "Commands:\n";
    for (const Command& c : CommandRows()) column(help, CommandWithOperands(c), std::string(c.summary), 35);
    help += "\nOptions:\n";
    size_t width = 0;
    // The widest label plus 2, so the longest label is followed by two spaces and every
    // description lines up.
    for (const OptionRow& o : OptionRows()) width = std::max(width, OptionLabel(o).size() + 2);
    for (const OptionRow& o : OptionRows()) column(help, OptionLabel(o), OptionHelp(o, DefaultGameFolder()), width);
    column(help, "--", "ends the options: what follows is the command and its operands", width);
    help +=
        "\n"
        "SLOT is 1 to 10, HERO 1 to the save's hero count. FILE - is standard output for export and standard\n"
        "input for import and apply. A write prints each field it changes and the backup it took into the game\n"
        "folder's Backup folder.\n"
        "Exit status:\n";
    // With width 4, a two-digit code such as 75 gets two spaces before its meaning.
    for (const ExitStatus& s : ExitStatuses()) column(help, std::to_string(s.code), std::string(s.meaning), 4);
    return help + "With --json a failure is also one JSON document on standard output.\n";
}

std::string ShortUsage() {
    std::string names;
    for (const std::string& name : CommandNames()) names += " " + name;
    return "Usage: tarvel COMMAND [OPTIONS]\nCommands:" + names +
           "\nSee: tarvel help (every command and option), tarvel help COMMAND (one command)\n";
}

std::string HelpAsked(const CommandLine& line) {
    // Only the first operand is looked at. Without one the general help is given, and an unknown
    // name is a UsageError that names the nearest command or lists them all.
    if (line.operands.empty()) return GeneralHelp();
    const Command* command = CommandNamed(line.operands[0]);
    if (command == nullptr) throw UsageError(UnknownName("command", line.operands[0], CommandNames(), "commands", " "));
    return HelpOf(*command);
}
}  // namespace tarvel::cli
