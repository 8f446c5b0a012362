// The manual page that the build writes from the command line's table: written as a manual page, with
// the sections a reader looks for, the date of the version, whole under any locale, and compressed as it
// is installed.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "CliRun.h"
#include "cli/Commands.h"
#include "hero/format/HeroBlock.h"

namespace tarvel {
namespace {

#ifdef TARVEL_MAN

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a shell command prints on standard output; its standard error goes to errors when asked for.
std::string Output(const std::string& command, int* status = nullptr) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    std::string out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    const int s = pclose(pipe);
    if (status != nullptr) *status = s;
    return out;
}

bool HaveMan() { return std::system("man --version >/dev/null 2>&1") == 0; }

// man's rendering of the page under a locale, and its warnings.
struct Rendered {
    std::string text, warnings;
};
Rendered Render(const std::string& page, const std::string& locale) {
    const std::string man = "LC_ALL=" + locale + " MANWIDTH=100 man --warnings -l '" + page + "'";
    return {Output(man + " 2>/dev/null"), Output(man + " 2>&1 >/dev/null")};
}

TEST(ManPage, HasTheSectionsOfAManualPageAndTheVersionsDate) {
    const std::string page = FileText(TARVEL_MAN);
    // The date of the version, the changelog's: "Thu, 17 Dec 2026 12:00:00 +0000" is 2026-12-17.
    const std::string changelog = FileText(TARVEL_CHANGELOG);
    std::smatch entry;
    ASSERT_TRUE(
        std::regex_search(changelog, entry, std::regex(" -- .*  [A-Z][a-z][a-z], (\\d+) ([A-Z][a-z][a-z]) (\\d{4})")));
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    char date[16];
    std::snprintf(date, sizeof date, "%s-%02d-%02d", entry[3].str().c_str(), int(months.find(entry[2].str()) / 3 + 1),
                  std::stoi(entry[1].str()));
    EXPECT_EQ(page.rfind(std::string(".TH TARVEL 1 \"") + date + "\" ", 0), 0u) << page.substr(0, 80);

    std::vector<size_t> at;
    for (const char* section :
         {".SH NAME\n", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n", ".SH COMMANDS\n", ".SH OPTIONS\n", ".SH JSON\n",
          ".SH \"EXIT STATUS\"\n", ".SH ENVIRONMENT\n", ".SH FILES\n", ".SH EXAMPLES\n"}) {
        SCOPED_TRACE(section);
        at.push_back(page.find(section));
        EXPECT_NE(at.back(), std::string::npos);
        if (at.size() > 1) {
            EXPECT_GT(at.back(), at[at.size() - 2]) << "in their order";
        }
    }
    EXPECT_EQ(page.find("Usage:"), std::string::npos) << "a synopsis, not the help's usage lines";
    EXPECT_EQ(page.find(".nf\n.fi"), std::string::npos);
    for (const char* command :
         {"slots", "heroes", "hero", "items", "item", "apply", "export", "import", "diff", "backups", "restore"}) {
        SCOPED_TRACE(command);
        EXPECT_NE(page.find(std::string(".SS ") + command + "\n"), std::string::npos);
        EXPECT_NE(page.find(std::string(".br\n\\fBtarvel ") + command + "\\fR"), std::string::npos)
            << "in the synopsis";
    }
    const char* home = std::getenv("HOME");
    EXPECT_EQ(page.find(home != nullptr && *home != '\0' ? home : "/nonexistent/"), std::string::npos)
        << "no folder of the machine that built it";
    for (unsigned char c : page) EXPECT_LT(c, 0x80) << "every character beyond ASCII by its code point";
}

TEST(ManPage, TellsTheExitStatusesTheEnvironmentAndTheFiles) {
    if (!HaveMan()) GTEST_SKIP() << "no man here";
    const Rendered shown = Render(TARVEL_MAN, "C.UTF-8");
    EXPECT_EQ(shown.warnings, "");
    const std::string& t = shown.text;
    const auto section = [&](const std::string& name) {
        const size_t from = t.find("\n" + name + "\n");
        EXPECT_NE(from, std::string::npos) << name;
        // Up to the next heading, which starts in the first column.
        const std::regex heading("\n[A-Z][A-Z ]+\n");
        std::smatch next;
        std::string rest = t.substr(from + name.size() + 1);
        if (std::regex_search(rest, next, heading)) return rest.substr(0, size_t(next.position()));
        return rest;
    };
    const std::string status = section("EXIT STATUS");
    for (const std::string code : {"0", "1", "2", "3", "4", "75"})
        EXPECT_TRUE(std::regex_search(status, std::regex("\n       " + code + " +[a-z]"))) << code << "\n" << status;
    EXPECT_NE(status.find("diff --exit-code"), std::string::npos) << status;
    const std::string environment = section("ENVIRONMENT");
    for (const char* variable : {"TARVEL_GAME", "WINEPREFIX", "HOME"})
        EXPECT_NE(environment.find(std::string("\n       ") + variable), std::string::npos) << variable;
    const std::string files = section("FILES");
    for (const char* file : {"TARVEL.SAV", "Backup/", "tarvel.lock", "tarvel.schema.json"})
        EXPECT_NE(files.find(file), std::string::npos) << file;
    EXPECT_NE(section("EXAMPLES").find("tarvel apply 2 -"), std::string::npos);
    EXPECT_NE(t.find("tarvel apply SLOT FILE [--dry-run] [--force] [-q] [--json] [--game DIR]"), std::string::npos)
        << t;
}

// Under a locale without the Cyrillic letters the class names still show, spelt in Latin letters; under
// UTF-8 they show as they are.
TEST(ManPage, IsWholeUnderAnyLocale) {
    if (!HaveMan()) GTEST_SKIP() << "no man here";
    const std::regex classes("ClassName=NAME \\(([^)]*); any case\\)");
    for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
        SCOPED_TRACE(locale);
        const Rendered shown = Render(TARVEL_MAN, locale);
        EXPECT_EQ(shown.warnings, "");
        std::smatch list;
        ASSERT_TRUE(std::regex_search(shown.text, list, classes)) << shown.text;
        std::vector<std::string> names;
        std::istringstream parts(list[1].str());
        for (std::string name; std::getline(parts, name, ',');) names.push_back(name.substr(name[0] == ' ' ? 1 : 0));
        ASSERT_EQ(names.size(), HeroClassNames().size() - 1) << list[1];
        for (size_t k = 0; k < names.size(); ++k) {
            EXPECT_GE(names[k].size(), 3u) << list[1];
            if (std::string(locale) == "C.UTF-8") {
                EXPECT_EQ(names[k], cli::U8(HeroClassNames()[k + 1]));
            }
        }
        EXPECT_NE(shown.text.find(std::string(locale) == "C.UTF-8" ? "\"- пусто -\"" : "\"- pusto -\""),
                  std::string::npos);
    }
}

// The page is installed compressed, as Debian's own are: gzip without a name or a time in its header.
TEST(ManPage, IsCompressedWithoutANameOrATime) {
    const std::string gz = FileText(TARVEL_MAN ".gz");
    ASSERT_GE(gz.size(), 10u);
    EXPECT_EQ(uint8_t(gz[0]), 0x1F);
    EXPECT_EQ(uint8_t(gz[1]), 0x8B);
    EXPECT_EQ(uint8_t(gz[3]) & 0x08, 0) << "no file name";
    EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0')) << "no time";
    EXPECT_EQ(Output("gzip -dc '" TARVEL_MAN ".gz'"), FileText(TARVEL_MAN));
}

#endif

}  // namespace
}  // namespace tarvel
