// The bash completion lists what bash cannot ask the program for: its commands, its options and the fields
// of hero --set and item --set. The lists are checked against the program's help and the field tables, and
// the script is run by bash for what it offers.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "CliRun.h"
#include "hero/format/HeroFields.h"
#include "items/format/ItemFields.h"

namespace tarvel {
namespace {

#ifdef TARVEL_COMPLETION

std::string CompletionScript() {
    std::ifstream in(TARVEL_COMPLETION);
    EXPECT_TRUE(in) << TARVEL_COMPLETION;
    std::stringstream script;
    script << in.rdbuf();
    return script.str();
}

// The words of `local NAME="..."` in the script, which may run over several lines.
std::set<std::string> CompletionWords(const std::string& script, const std::string& name) {
    const std::string start = "local " + name + "=\"";
    const size_t at = script.find(start);
    if (at == std::string::npos) return {};
    const size_t end = script.find('"', at + start.size());
    std::istringstream words(script.substr(at + start.size(), end - at - start.size()));
    std::set<std::string> found;
    for (std::string w; words >> w;) found.insert(w);
    return found;
}

TEST(Completion, ListsTheFieldsTheSetsTake) {
    const std::string script = CompletionScript();
    std::set<std::string> heroFields = {"ClassName"};
    for (const HeroField& f : kHeroFields)
        if (f.edit != HeroEdit::None) heroFields.emplace(f.name);
    std::set<std::string> itemFields;
    for (const ItemField& f : kItemFields) itemFields.emplace(f.name);

    EXPECT_EQ(CompletionWords(script, "heroFields"), heroFields);
    EXPECT_EQ(CompletionWords(script, "itemFields"), itemFields);
}

// The commands of the general help, and the options that it and the commands' helps name.
TEST(Completion, ListsTheCommandsAndOptionsTheHelpNames) {
    const CliResult general = RunCli({"--help"});
    ASSERT_EQ(general.status, 0);
    const size_t from = general.out.find("Commands:\n");
    const size_t to = general.out.find("\n\n", from);
    ASSERT_NE(from, std::string::npos);
    std::set<std::string> commands;
    std::istringstream lines(general.out.substr(from, to - from));
    std::string line;
    std::getline(lines, line);  // "Commands:"
    for (; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        // A line that goes on with the one before it starts with the description, further in.
        if (line.compare(0, 3, "   ") != 0 && words >> first) commands.insert(first);
    }

    std::set<std::string> options;
    std::string helps = general.out;
    for (const std::string& c : commands) helps += RunCli({c, "--help"}).out;
    const std::regex option("--[a-z][a-z-]*");
    for (std::sregex_iterator it(helps.begin(), helps.end(), option), end; it != end; ++it) options.insert(it->str());

    const std::string script = CompletionScript();
    EXPECT_EQ(CompletionWords(script, "commands"), commands);
    EXPECT_EQ(CompletionWords(script, "options"), options);
}

// What bash offers for the last word of the line, the script sourced and its function run as bash runs it.
std::string Offered(const std::vector<std::string>& words) {
    std::string array;
    for (const std::string& w : words) array += " '" + w + "'";
    const std::string command =
        "bash -c 'source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _tarvel; "
        "echo \"${COMPREPLY[*]}\"' '" TARVEL_COMPLETION "'" +
        array;
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    EXPECT_EQ(pclose(pipe), 0);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST(Completion, OffersWhatTheWordBeforeAsksFor) {
    struct Case {
        std::vector<std::string> words;
        std::string offered;
    };
    const Case cases[] = {
        {{"tarvel", "back"}, "backups"},
        {{"tarvel", "re"}, "restore"},
        {{"tarvel", "hero", "--f"}, "--force"},
        {{"tarvel", "restore", "1", "--o"}, "--overwrite --original"},
        {{"tarvel", "backups", ""}, "1 2 3 4 5 6 7 8 9 10"},
        {{"tarvel", "backups", "1", ""}, ""},
        {{"tarvel", "restore", "1", ""}, ""},
        {{"tarvel", "hero", "1", "1", "--set", "Mon"}, "Money="},
        {{"tarvel", "item", "1", "1", "sword", "--set", "Wo"}, "Word7= Word8="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        EXPECT_EQ(Offered(c.words), c.offered);
    }
}

#endif

}  // namespace
}  // namespace tarvel
