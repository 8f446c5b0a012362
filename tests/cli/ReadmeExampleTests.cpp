// The README's examples of tarvel, read from its code blocks so that they cannot drift from it, run by bash
// in a home of their own whose Wine prefix holds the demo game folder; and the demo folder's builder, which
// takes --help.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "CliRun.h"

namespace tarvel {
namespace {

#if defined(TARVEL_README) && defined(TARVEL_DEMO_FOLDER)

namespace fs = std::filesystem;

struct ShellResult {
    int status = -1;
    std::string out, err;
};

std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The command line run by bash in the folder cwd, with its standard error apart.
ShellResult Shell(const std::string& command, const std::string& cwd) {
    const std::string errPath = cwd + "/.stderr";
    const std::string line = "cd " + ShellQuoted(cwd) + " && bash -o pipefail -c " + ShellQuoted(command) + " 2>" +
                             ShellQuoted(errPath) + " </dev/null";
    ShellResult r;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = Text(errPath);
    fs::remove(fs::path(errPath));
    return r;
}

// The commands of tarvel in the README's code blocks (the lines indented by four spaces), each without its
// comment: those whose first word, after any VARIABLE=VALUE, is tarvel.
std::vector<std::string> ReadmeExamples() {
    std::vector<std::string> examples;
    std::istringstream lines(Text(TARVEL_README));
    const std::regex command("^    ((?:[A-Z_]+=\\S+ )*tarvel .*)$");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, command)) continue;
        std::string example = m[1];
        // The comment begins at a "#" after blanks, outside quotes.
        bool quoted = false;
        for (size_t i = 0; i < example.size(); ++i) {
            if (example[i] == '\'') quoted = !quoted;
            if (!quoted && example[i] == '#' && i > 0 && example[i - 1] == ' ') {
                example.resize(i);
                break;
            }
        }
        while (!example.empty() && example.back() == ' ') example.pop_back();
        examples.push_back(example);
    }
    return examples;
}

TEST(ReadmeExamples, EveryExampleOfTarvelRunsOnTheDemoFolder) {
    const std::vector<std::string> examples = ReadmeExamples();
    ASSERT_GE(examples.size(), 25u) << "the README's examples are found";
    fixtures::TempFolder home;
    const std::string game = home / ".wine/drive_c/Program Files/Ulmarc/Tarvel";
    for (const std::string& folder : {game, home / "games/Tarvel"}) {
        const ShellResult built = Shell(ShellQuoted(TARVEL_DEMO_FOLDER) + " " + ShellQuoted(folder), home.Path());
        ASSERT_EQ(built.status, 0) << built.err;
    }
    // The tarvel of this build first on the path, in a home whose default Wine prefix holds the game.
    const std::string env = "unset WINEPREFIX TARVEL_GAME; export HOME=" + ShellQuoted(home.Path()) +
                            " PATH=" + ShellQuoted(fs::path(TARVEL_EXE).parent_path().string()) + ":\"$PATH\"; ";
    // Copies up to 7 of slots 1 and 2, which the examples name: a write into a save makes its next copy.
    for (int slot : {1, 2})
        for (int money = 1; money <= 8; ++money) {
            const ShellResult r =
                Shell(env + "tarvel -q hero " + std::to_string(slot) + " 1 --set Money=" + std::to_string(money),
                      home.Path());
            ASSERT_EQ(r.status, 0) << r.err;
        }
    // A copy's name holds the time it was taken, which the README cannot know: a name there stands for the
    // copy of that save and number.
    const std::regex copyName("TARVEL\\.SA([0-9])\\.([0-9]{4})-[0-9]{8}-[0-9]{6}");
    for (std::string example : examples) {
        SCOPED_TRACE(example);
        std::smatch m;
        if (std::regex_search(example, m, copyName)) {
            const std::string prefix = "TARVEL.SA" + m[1].str() + "." + m[2].str() + "-";
            std::string name;
            for (const auto& e : fs::directory_iterator(fs::path(game + "/Backup")))
                if (e.path().filename().string().rfind(prefix, 0) == 0) name = e.path().filename().string();
            ASSERT_FALSE(name.empty()) << prefix;
            example.replace(size_t(m.position(0)), size_t(m.length(0)), name);
        }
        const ShellResult r = Shell(env + example, home.Path());
        // diff --exit-code tells a difference by its exit status.
        const bool differs = example.find("--exit-code") != std::string::npos && r.status == 1;
        EXPECT_TRUE(r.status == 0 || differs) << r.status << "\n" << r.err << r.out;
        EXPECT_EQ(r.err.find("tarvel: "), std::string::npos) << r.err;
    }
}

TEST(DemoFolderBuilder, TakesHelpAndRefusesOtherOptions) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;  // their first lines
        std::string made;      // the folder it builds, in the working folder; empty for none
    };
    const std::string usage = "Usage: tarvel-demo-folder FOLDER";
    const Case cases[] = {
        {{"--help"}, 0, usage, "", ""},
        {{"-h"}, 0, usage, "", ""},
        {{"demo", "--help"}, 0, usage, "", ""},
        {{"--frob"}, 2, "", "tarvel-demo-folder: unknown option \"--frob\"", ""},
        {{}, 2, "", usage, ""},
        {{"a", "b"}, 2, "", usage, ""},
        {{"demo"}, 0, "demo game folder written to demo/", "", "demo"},
        {{"--", "--help"}, 0, "demo game folder written to --help/", "", "--help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        fixtures::TempFolder cwd;
        std::string command = ShellQuoted(TARVEL_DEMO_FOLDER);
        for (const std::string& a : c.args) command += " " + ShellQuoted(a);
        const ShellResult r = Shell(command, cwd.Path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.out);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
        std::vector<std::string> made;
        for (const auto& e : fs::directory_iterator(fs::path(cwd.Path()))) made.push_back(e.path().filename());
        EXPECT_EQ(made, c.made.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.made});
        if (!c.made.empty()) {
            EXPECT_TRUE(fs::exists(fs::path(cwd / (c.made + "/TARVEL.SAV"))));
        }
    }
}

#endif

}  // namespace
}  // namespace tarvel
