// The bash completion lists what bash cannot ask the program for: its commands, its options and the fields
// of hero --set and item --set, which the build writes into it from the program's tables. The lists are
// checked against the program's help and the field tables, and the script is run by bash for what it
// offers.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "CliRun.h"
#include "SaveFile.h"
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

// The script's words are written in by the build from the program's tables: its template types none of
// them, and the built script has every mark filled and passes shellcheck.
TEST(Completion, TheWordsAreWrittenInFromTheProgramsTables) {
    std::ifstream in(TARVEL_COMPLETION_TEMPLATE);
    ASSERT_TRUE(in) << TARVEL_COMPLETION_TEMPLATE;
    std::stringstream text;
    text << in.rdbuf();
    const std::string templateText = text.str();
    for (const char* list : {"commands", "options", "rows", "heroFields", "itemFields"}) {
        SCOPED_TRACE(list);
        const std::set<std::string> words = CompletionWords(templateText, list);
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(words.begin()->front(), '@') << "a mark, not words";
    }
    EXPECT_EQ(templateText.find("[restore]="), std::string::npos);
    const std::string script = CompletionScript();
    EXPECT_FALSE(std::regex_search(script, std::regex("@[A-Z_]+@")));
    if (std::system("shellcheck --version >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("shellcheck '" + std::string(TARVEL_COMPLETION) + "'").c_str()), 0);
    }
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

// A word in single quotes for the shell.
std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What bash offers for the last word of the line, the script sourced and its function run as bash runs it;
// env holds the variables it runs with besides, as "NAME=VALUE ..." for the shell.
std::string Offered(const std::vector<std::string>& words, const std::string& env = "") {
    std::string array;
    for (const std::string& w : words) array += " " + ShellQuoted(w);
    // Without --game the script looks into the Wine prefix's game folder: one that holds nothing, so that what
    // this machine's own prefix holds is not offered.
    const std::string command = "TARVEL_GAME= WINEPREFIX=/nonexistent/tarvel-prefix " + env +
                                " bash -c 'source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
                                "_tarvel; "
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

// The options of `[command]="..."` in the script's table of each command's own options.
std::set<std::string> CommandOptions(const std::string& script, const std::string& command) {
    const std::string start = "[" + command + "]=\"";
    const size_t at = script.find(start);
    if (at == std::string::npos) return {};
    const size_t end = script.find('"', at + start.size());
    std::istringstream words(script.substr(at + start.size(), end - at - start.size()));
    std::set<std::string> found;
    for (std::string w; words >> w;) found.insert(w);
    return found;
}

// Each command completes the options its usage line names, and those are the options it takes: one more
// is refused as an option of no use to it.
TEST(Completion, EachCommandCompletesItsOwnOptions) {
    const std::string script = CompletionScript();
    const std::set<std::string> all = CompletionWords(script, "options");
    for (const std::string& command : CompletionWords(script, "commands")) {
        SCOPED_TRACE(command);
        const std::string help = RunCli({command, "--help"}).out;
        // The usage line and the lines that go on with it.
        std::string usage;
        std::istringstream lines(help);
        for (std::string line;
             std::getline(lines, line) && (line.rfind("Usage:", 0) == 0 || line.rfind("      ", 0) == 0);)
            usage += line + "\n";
        ASSERT_FALSE(usage.empty());
        std::set<std::string> named = {"--help"};
        const std::regex option("(^|[ \\[|])(--?[a-z][a-z-]*)");
        for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it)
            named.insert((*it)[2].str() == "-q" ? "--quiet" : (*it)[2].str());
        EXPECT_EQ(CommandOptions(script, command), named);
        for (const std::string& o : all) {
            // The options that take a value are refused for the value they lack first.
            if (o == "--version" || o == "--game" || o == "--set" || o == "--wait" || o == "--help") continue;
            const CliResult r = RunCli({command, o});
            const bool refused = r.err.find(std::string("tarvel: ").append(command).append(" has no ").append(o)) == 0;
            EXPECT_EQ(refused, named.count(o) == 0) << o << ": " << r.err;
        }
    }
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
        {{"tarvel", "restore", "1", "--o"}, "--original"},
        {{"tarvel", "heroes", "--"}, "--wide --quiet --json --game --help"},
        {{"tarvel", "slots", "--"}, "--quiet --json --game --help"},
        {{"tarvel", "-"},
         "--set --original --overwrite --dry-run --force --exit-code --wide --quiet --json --game --wait --help "
         "--version"},
        {{"tarvel", "ap"}, "apply"},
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

// restore SLOT and diff SLOT complete the copies of the slot's save in the game folder's Backup folder.
TEST(Completion, RestoreAndDiffOfferTheCopies) {
    fixtures::TempFolder game;
    std::filesystem::create_directory(std::filesystem::path(game / "Backup"));
    fixtures::WriteAll(game / "Backup/TARVEL.SA1.original-20261216-093015", {1});
    fixtures::WriteAll(game / "Backup/TARVEL.SA1.0002-20261217-100000", {1});
    fixtures::WriteAll(game / "Backup/TARVEL.SA1.0002-20261217-100000.writing", {});
    fixtures::WriteAll(game / "Backup/TARVEL.SA0.0001-20261216-093015", {1});
    const std::string& folder = game.Path();
    EXPECT_EQ(Offered({"tarvel", "--game", folder, "restore", "2", "TARVEL.SA1."}),
              "TARVEL.SA1.0002-20261217-100000 TARVEL.SA1.original-20261216-093015");
    EXPECT_EQ(Offered({"tarvel", "--game=" + folder, "diff", "1", "TAR"}), "TARVEL.SA0.0001-20261216-093015");
    EXPECT_EQ(Offered({"tarvel", "--game", folder, "restore", "3", ""}), "") << "slot 3 has no copies";
}

// The words that depend on the game folder: the heroes that the save holds, as the program reads them, and
// the copies in Backup by name and number; the folder given quoted, escaped, with a ~, after --game= or by
// TARVEL_GAME, as a user types it.
TEST(Completion, KnowsTheWordsOfTheGameFolder) {
    fixtures::TempFolder home;
    const std::string game = home / "my game's folder";
    std::filesystem::create_directories(std::filesystem::path(game + "/Backup"));
    fixtures::WriteAll(game + "/TARVEL.SAV", fixtures::IndexOf({"Один", "Два"}));
    fixtures::WriteAll(game + "/TARVEL.SA0", fixtures::SaveWithHeroes(2, 1));
    fixtures::WriteAll(game + "/TARVEL.SA1", fixtures::SaveWithHeroes(4, 2));
    for (const char* copy :
         {"TARVEL.SA0.original-20261216-093015", "TARVEL.SA0.0001-20261217-100000", "TARVEL.SA0.0012-20261217-110000"})
        fixtures::WriteAll(game + "/Backup/" + copy, {1});
    const std::string escaped = home.Path() + "my\\ game\\'s\\ folder";
    const std::string tilde = "~/my\\ game\\'s\\ folder";
    const std::string homeEnv = "HOME=" + ShellQuoted(home.Path());
    const std::string program = TARVEL_EXE;
    const std::string copies = "TARVEL.SA0.0001-20261217-100000 TARVEL.SA0.0012-20261217-110000";
    struct Case {
        std::vector<std::string> words;
        std::string env;
        std::string offered;
    };
    const Case cases[] = {
        {{program, "--game", "\"" + game + "\"", "hero", "1", ""}, "", "1 2"},
        {{program, "--game", escaped, "items", "2", ""}, "", "1 2 3 4"},
        {{program, "--game", tilde, "item", "2", ""}, homeEnv, "1 2 3 4"},
        {{program, "--game=" + escaped, "export", "1", ""}, "", "1 2"},
        {{program, "hero", "2", ""}, "TARVEL_GAME=" + ShellQuoted(game), "1 2 3 4"},
        {{program, "--game", escaped, "hero", "3", ""}, "", ""},                       // slot 3 holds no save
        {{"tarvel", "--game", escaped, "hero", "1", ""}, "", "1 2 3 4 5 6 7 8 9 10"},  // no program to ask
        {{program, "--game", "'" + home.Path() + "my game'\\''s folder'", "restore", "1", "TARVEL.SA0.00"}, "", copies},
        {{program, "--game", escaped, "restore", "1", "1"}, "", "1 12"},
        {{program, "--game", tilde, "diff", "1", "1"}, homeEnv, "1 12"},
        {{program, "restore", "1", "TARVEL.SA0.0"}, "TARVEL_GAME=" + ShellQuoted(game), copies},
        {{program, "--game", escaped, "diff", "1", "--original", ""}, "", ""},
        {{program, "--game", escaped, "restore", "1", "--original", ""}, "", ""},
        {{program, "--game", escaped, "diff", "--original", "1", ""}, "", ""},
        {{program, "help", ""},
         "",
         "slots heroes hero items item apply export import diff backups restore schema help"},
        {{program, "help", "ap"}, "", "apply"},
        {{program, "help", "apply", ""}, "", ""},
        {{program, "hero", "1", "1", "--wait", ""}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words) + " " + c.env);
        EXPECT_EQ(Offered(c.words, c.env), c.offered);
    }
}

#endif

}  // namespace
}  // namespace tarvel
