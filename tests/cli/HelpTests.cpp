// The general help lists each command as its own help's usage line gives it, and every option that a
// command's usage line names, with what it does.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "CliRun.h"

namespace tarvel {
namespace {

// The lines of the general help's part that starts with heading ("Commands:"), up to the blank line.
std::vector<std::string> PartOf(const std::string& help, const std::string& heading) {
    const size_t from = help.find("\n" + heading + "\n");
    EXPECT_NE(from, std::string::npos) << heading;
    if (from == std::string::npos) return {};
    std::istringstream lines(help.substr(from + heading.size() + 2));
    std::vector<std::string> part;
    for (std::string line; std::getline(lines, line) && !line.empty();) part.push_back(line);
    return part;
}

// A line's first column: what stands between the two spaces in front and the two spaces before the
// description (or the line's end, when the description goes on the next line).
std::string FirstColumn(const std::string& line) {
    const size_t end = line.find("  ", 2);
    return line.substr(2, end == std::string::npos ? std::string::npos : end - 2);
}

TEST(Help, TheGeneralHelpListsEachCommandAsItsUsageLineGivesIt) {
    const CliResult general = RunCli({"--help"});
    ASSERT_EQ(general.status, 0);
    std::set<std::string> listed;
    for (const std::string& line : PartOf(general.out, "Commands:")) {
        if (line.compare(0, 3, "   ") == 0) continue;  // a description of its own line
        const std::string entry = FirstColumn(line);
        const std::string name = entry.substr(0, entry.find(' '));
        SCOPED_TRACE(entry);
        listed.insert(name);
        const CliResult own = RunCli({name, "--help"});
        ASSERT_EQ(own.status, 0) << own.err;
        const std::string usage = own.out.substr(0, own.out.find('\n'));
        // The usage line goes on with the options the command takes besides.
        EXPECT_TRUE(usage == "Usage: tarvel " + entry || usage.rfind("Usage: tarvel " + entry + " [", 0) == 0) << usage;
    }
    const std::set<std::string> commands = {"slots",  "heroes", "hero",    "items",   "item",   "apply", "export",
                                            "import", "diff",   "backups", "restore", "schema", "help"};
    EXPECT_EQ(listed, commands);
}

TEST(Help, TheGeneralHelpTellsEveryOptionThatACommandTakes) {
    const CliResult general = RunCli({"--help"});
    std::set<std::string> told;
    for (const std::string& line : PartOf(general.out, "Options:")) {
        if (line.compare(0, 3, "   ") == 0) continue;
        const std::string entry = FirstColumn(line);
        EXPECT_NE(line.size(), entry.size() + 2) << "what it does: " << line;
        std::istringstream names(entry);
        for (std::string name; names >> name;)
            if (name[0] == '-') told.insert(name.back() == ',' ? name.substr(0, name.size() - 1) : name);
    }
    const std::regex option("(^|[ \\[|])(--?[a-zA-Z][a-z-]*)");
    for (const char* command : {"slots", "heroes", "hero", "items", "item", "apply", "export", "import", "diff",
                                "backups", "restore", "schema", "help"}) {
        const std::string help = RunCli({command, "--help"}).out;
        const std::string usage = help.substr(0, help.find('\n', help.find('\n') + 1));
        for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it)
            EXPECT_EQ(told.count((*it)[2].str()), 1u) << command << ": " << (*it)[2].str();
    }
    for (const char* name : {"--help", "-h", "--version", "-V", "--quiet", "-q", "--"})
        EXPECT_EQ(told.count(name), 1u) << name;
}

}  // namespace
}  // namespace tarvel
