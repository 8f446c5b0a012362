// Writes the bash completion tarvel.bash from its template, with the words the command line's own tables
// give: the commands, the options, each command's options, the item rows and the fields --set takes. Run
// by the build, so that a new command, option or field is completed without a word typed twice.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandTable.h"
#include "cli/ShownFields.h"
#include "hero/format/HeroFields.h"
#include "items/format/ItemEdit.h"
#include "items/format/ItemFields.h"

namespace {

using namespace tarvel;
using namespace tarvel::cli;

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// The long names of the options of a set.
std::vector<std::string> LongNames(Options options) {
    std::vector<std::string> names;
    for (const OptionRow& o : OptionRows())
        if (options.Has(o.option)) names.emplace_back(o.name);
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tarvel-completion-writer TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    if (!in && !in.eof()) {
        std::cerr << "tarvel-completion-writer: cannot read " << argv[1] << "\n";
        return 1;
    }

    std::string commandOptions;
    for (const Command& c : CommandRows()) {
        if (!commandOptions.empty()) commandOptions += '\n';
        commandOptions.append(8, ' ').append("[").append(c.name).append("]=\"");
        commandOptions.append(Joined(LongNames(Takes(c)))).append("\"");
    }
    // The options with a value, but --game, whose value the script reads for the game folder.
    std::vector<std::string> valueOptions;
    for (const OptionRow& o : OptionRows())
        if (!o.value.empty() && o.option != Option::Game) valueOptions.emplace_back(o.name);
    std::vector<std::string> rows;
    for (const ItemRow& r : kEquipmentRows) rows.emplace_back(r.name);
    rows.push_back(std::string(kInventoryRow.name) + ":");  // inventory:N
    std::vector<std::string> heroFields = {kClassNameField};
    for (const HeroField* f : ShownHeroFields(false))
        if (f->edit != HeroEdit::None) heroFields.emplace_back(f->name);
    std::vector<std::string> itemFields;
    itemFields.reserve(kItemFields.size());
    for (const ItemField& f : kItemFields) itemFields.emplace_back(f.name);

    std::string valueCases;
    for (const std::string& o : valueOptions) valueCases += (valueCases.empty() ? "" : " | ") + o;
    const std::pair<std::string, std::string> marks[] = {
        {"@COMMANDS@", Joined(CommandNames())},
        {"@OPTIONS@", Joined(LongNames(AllOptions()))},
        {"@COMMAND_OPTIONS@", commandOptions},
        {"@VALUE_OPTIONS@", valueCases},
        {"@ROWS@", Joined(rows)},
        {"@HERO_FIELDS@", Joined(heroFields)},
        {"@ITEM_FIELDS@", Joined(itemFields)},
    };
    for (const auto& [mark, words] : marks) {
        const size_t at = script.find(mark);
        if (at == std::string::npos) {
            std::cerr << "tarvel-completion-writer: " << argv[1] << " has no " << mark << "\n";
            return 1;
        }
        script.replace(at, mark.size(), words);
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << script;
    return out ? 0 : 1;
}
