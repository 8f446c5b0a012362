// The settings a script gives tarvel besides the command: the game folder from TARVEL_GAME, the wait for
// another writer's lock, the help of one command, the short usage of a command line without a command, and
// -q on every command.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "CliRun.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "app/SaveGuard.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// An environment variable set, or unset, for the life of the object, and put back as it was after.
class EnvironmentSet {
public:
    // The variable's current value is read before Put changes it, so the destructor can restore
    // it; if the variable was unset, was_ stays empty and the destructor unsets it again.
    EnvironmentSet(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* was = std::getenv(name)) was_ = was;
        Put(value);
    }
    ~EnvironmentSet() { Put(was_); }
    // Copying is deleted because two objects would each put back the same old value when
    // destroyed.
    EnvironmentSet(const EnvironmentSet&) = delete;
    EnvironmentSet& operator=(const EnvironmentSet&) = delete;

private:
    // On Windows, _putenv_s with an empty value removes the variable, so an empty string and
    // nullopt both leave it unset there; on POSIX an empty string sets it to an empty value.
    void Put(const std::optional<std::string>& value) {
#ifdef _WIN32
        _putenv_s(name_, value ? value->c_str() : "");
#else
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
#endif
    }
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> was_;
};

// A game folder with a save of two heroes in slot 1.
void MakeGameFolder(const std::string& folder) {
    // create_directories also makes the nested drive_c path under the Wine prefix.
    fs::create_directories(fs::path(folder));
    fixtures::WriteAll(folder + "/TARVEL.SAV", fixtures::IndexOf({"Один"}));
    fixtures::Bytes save = fixtures::SaveWithHeroes(2, 5);
    fixtures::EquipHeroes(save, 2);
    fixtures::WriteAll(folder + "/TARVEL.SA0", save);
}

// When there is no newline, find returns npos and substr keeps the whole text, so an empty error
// stays "".
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(Settings, TheGameFolderIsGameElseTarvelGameElseTheOneInTheWinePrefix) {
    fixtures::TempFolder root;
    const std::string given = root / "given", set = root / "set", prefix = root / "prefix";
    // This path already ends in a slash, so its expected GameFolder is the path itself, while the
    // other two get "/" appended.
    const std::string inPrefix = prefix + "/drive_c/Program Files/Ulmarc/Tarvel/";
    for (const std::string& folder : {given, set, inPrefix}) MakeGameFolder(folder);
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> tarvelGame;
        std::string folder;  // the game folder the command works in
        std::string err;     // the first line of standard error
    };
    // Each row shows one step of the precedence: --game beats TARVEL_GAME, TARVEL_GAME beats the
    // prefix, -q empties the first error line, an empty or unset TARVEL_GAME falls back to the
    // prefix, and a missing folder fails. In that last row an empty folder marks the expected
    // failure.
    const Case cases[] = {
        {{"--game", given, "slots", "--json"}, set, given + "/", "Game folder: " + given + "/"},
        {{"slots", "--json"}, set, set + "/", "Game folder: " + set + "/"},
        {{"slots", "--json", "-q"}, set, set + "/", ""},
        {{"slots", "--json"}, std::string(), inPrefix, ""},
        {{"slots", "--json"}, std::nullopt, inPrefix, ""},
        {{"slots", "--json"}, root / "none", "", "tarvel: " + root / "none" + ": the game folder does not exist."},
    };
    // WINEPREFIX is set once for every case and restored when the test ends.
    const EnvironmentSet wine("WINEPREFIX", prefix);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " TARVEL_GAME=" + c.tarvelGame.value_or("(unset)"));
        // This is built inside the loop, so each case sets TARVEL_GAME and restores it before the
        // next case.
        const EnvironmentSet game("TARVEL_GAME", c.tarvelGame);
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(FirstLine(r.err), c.err);
        if (c.folder.empty()) {
            EXPECT_EQ(r.status, cli::kExitFailed);
            continue;
        }
        // ASSERT stops here, so json::parse never runs on the output of a failed run.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(json::parse(r.out)["GameFolder"], c.folder);
    }
    // A write goes where the reads go.
    const EnvironmentSet game("TARVEL_GAME", set);
    // This write has no --game, so it lands in TARVEL_GAME's folder, and the read below confirms
    // it there through --game.
    ASSERT_EQ(RunCli({"hero", "1", "1", "--set", "Money=77"}).status, 0);
    EXPECT_EQ(json::parse(RunCli({"--game", set, "hero", "1", "1", "--json"}).out)["Money"], 77);
    // Only the set folder changed; the given and prefix copies still match each other.
    EXPECT_NE(fixtures::ReadAll(set + "/TARVEL.SA0"), fixtures::ReadAll(given + "/TARVEL.SA0"));
    EXPECT_EQ(fixtures::ReadAll(given + "/TARVEL.SA0"), fixtures::ReadAll(inPrefix + "TARVEL.SA0"));
}

// --wait SECONDS is how long a write waits for the writer that holds the lock; 0 tries once.
TEST(Settings, AWriteWaitsForTheLockAsLongAsWaitSays) {
    fixtures::TempFolder game;
    MakeGameFolder(game.Path());
    // These are the bytes first written, before any command ran.
    const fixtures::Bytes save = fixtures::ReadAll(game / "TARVEL.SA0");
    // "apply 1 -" takes its document from standard input, which RunCliWithInput supplies below.
    const std::vector<std::string> writes[] = {
        {"hero", "1", "1", "--set", "Money=5"},
        {"item", "1", "1", "sword", "--set", "Byte2=5"},
        {"apply", "1", "-"},
        {"restore", "1", "--original"},
    };
    // A copy for the restore to put back.
    ASSERT_EQ(RunCliOn(game.Path(), {"hero", "1", "2", "--set", "Money=6"}).status, 0);
    // After the hero 2 write, the file differs from the first save, so restore --original has
    // something to change.
    const fixtures::Bytes written = fixtures::ReadAll(game / "TARVEL.SA0");
    const std::string document = RunCliOn(game.Path(), {"heroes", "1", "--json"}).out;
    {
        // The lock is held only inside this block and is released when the block ends.
        WriteLock held(PlatformFiles(), game.Path(), "TARVEL.SA0");
        for (std::vector<std::string> args : writes) {
            SCOPED_TRACE(testing::PrintToString(args));
            // The global options go in front of the command, and --wait 0 makes each write try the
            // lock only once.
            args.insert(args.begin(), {"--game", game.Path(), "--wait", "0"});
            const auto start = std::chrono::steady_clock::now();
            const CliResult r = RunCliWithInput(args, document);
            EXPECT_EQ(r.status, cli::kExitBusy);
            EXPECT_NE(r.err.find("another program is writing the saves"), std::string::npos) << r.err;
            // Finishing in under half of kLockWait shows the command gave up at once instead of
            // waiting.
            EXPECT_LT(std::chrono::steady_clock::now() - start, kLockWait / 2) << "it did not wait";
            // A refused write must leave the save byte for byte as it was.
            EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0"), written);
        }
    }
    // A writer that lets go while the command waits: the write is made.
    std::optional<WriteLock> held;
    held.emplace(PlatformFiles(), game.Path(), "TARVEL.SA0");
    // The lock is let go after about 300 ms, well inside the 60-second wait, so the command should
    // get it.
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.reset();
    });
    const CliResult r = RunCliOn(game.Path(), {"hero", "1", "1", "--set", "Money=5", "--wait", "60"});
    // The join comes before the checks, and the lambda captures held by reference, so held must
    // outlive the thread.
    letGo.join();
    EXPECT_EQ(r.status, 0) << r.err;
    // The file now differs from both the state before the write and the first save.
    EXPECT_NE(fixtures::ReadAll(game / "TARVEL.SA0"), written);
    EXPECT_NE(fixtures::ReadAll(game / "TARVEL.SA0"), save);
}

TEST(Settings, WaitTakesWholeSecondsOnTheCommandsThatWrite) {
    struct Case {
        std::vector<std::string> args;
        std::string err;  // the first line
    };
    // 86400 is 24 × 60 × 60, so 86401 is the first value refused as too large. "--wait=" gives an
    // empty value, which is not the same as the missing value in the bare "--wait" row.
    const Case cases[] = {
        {{"hero", "1", "1", "--set", "Money=5", "--wait", "-1"},
         "tarvel: --wait takes whole seconds from 0 to 86400, not \"-1\""},
        {{"hero", "1", "1", "--set", "Money=5", "--wait=1.5"},
         "tarvel: --wait takes whole seconds from 0 to 86400, not \"1.5\""},
        {{"hero", "1", "1", "--set", "Money=5", "--wait="},
         "tarvel: --wait takes whole seconds from 0 to 86400, not \"\""},
        {{"hero", "1", "1", "--set", "Money=5", "--wait", "86401"},
         "tarvel: --wait takes whole seconds from 0 to 86400, not \"86401\""},
        {{"hero", "1", "1", "--set", "Money=5", "--wait"}, "tarvel: --wait needs a value"},
        {{"heroes", "1", "--wait", "3"}, "tarvel: heroes has no --wait"},
        {{"export", "1", "1", "sword", "x.tvx", "--wait", "3"}, "tarvel: export has no --wait"},
    };
    fixtures::TempFolder game;
    MakeGameFolder(game.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = RunCliOn(game.Path(), c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(FirstLine(r.err), c.err);
        // No Backup folder may appear, so each refusal happens before the command touches any
        // file.
        EXPECT_FALSE(fs::exists(fs::path(game / "Backup"))) << "refused before any file was touched";
    }
}

TEST(Settings, HelpTellsTheProgramOrOneCommand) {
    const std::string general = RunCli({"--help"}).out;
    const std::string apply = RunCli({"apply", "--help"}).out;
    // rfind at position 0 returns 0 only when apply's help begins with this usage line.
    ASSERT_EQ(apply.rfind("Usage: tarvel apply SLOT FILE", 0), 0u);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    // help and help COMMAND must print exactly what --help prints. "--" ends the options, so apply
    // is still read as the operand. Bad operands get status 2 and a hint.
    const Case cases[] = {
        {{"help"}, 0, general, ""},
        {{"help", "apply"}, 0, apply, ""},
        {{"help", "--", "apply"}, 0, apply, ""},
        {{"help", "help"}, 0, RunCli({"help", "--help"}).out, ""},
        {{"help", "aply"}, 2, "", "tarvel: unknown command \"aply\" (did you mean apply?)\nSee: tarvel --help\n"},
        {{"help", "apply", "diff"}, 2, "", "tarvel: help takes 0 or 1 operand, not 2\nSee: tarvel help --help\n"},
        {{"help", "--json"}, 2, "", "tarvel: help has no --json\nSee: tarvel help --help\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_NE(general.find("\n  help [COMMAND] "), std::string::npos) << "the help names the help command";
}

// A command line without a command is a slip: a few lines that say where the help is, not the whole help.
TEST(Settings, WithoutACommandAShortUsageAndAHint) {
    const std::string usage =
        "Usage: tarvel COMMAND [OPTIONS]\n"
        "Commands: slots heroes hero items item apply export import diff backups restore schema help\n"
        "See: tarvel help (every command and option), tarvel help COMMAND (one command)\n";
    fixtures::TempFolder game;
    MakeGameFolder(game.Path());
    // Options alone still count as having no command, even when --game names a real folder or -q
    // is given.
    const std::vector<std::string> lines[] = {{}, {"--json"}, {"--game", game.Path(), "--json"}, {"-q"}};
    for (const std::vector<std::string>& args : lines) {
        SCOPED_TRACE(testing::PrintToString(args));
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, usage);
    }
}

// -q leaves what a command was asked for and takes away the rest: the game folder's line of a reading
// command, the report of a write.
TEST(Settings, QuietSilencesTheGameFolderOfEveryCommand) {
    fixtures::TempFolder game;
    MakeGameFolder(game.Path());
    // This write comes first so diff and backups have a change and a backup to report.
    ASSERT_EQ(RunCliOn(game.Path(), {"hero", "1", "1", "--set", "Money=5"}).status, 0);
    const std::vector<std::string> reads[] = {
        {"slots"},          {"slots", "--json"},        {"heroes", "1"}, {"heroes", "1", "--json"},
        {"hero", "1", "2"}, {"items", "1", "1"},        {"diff", "1"},   {"diff", "1", "--original", "--json"},
        {"backups", "1"},   {"backups", "1", "--json"},
    };
    for (const std::vector<std::string>& read : reads) {
        SCOPED_TRACE(testing::PrintToString(read));
        const CliResult loud = RunCliOn(game.Path(), read);
        std::vector<std::string> quietly = read;
        quietly.emplace_back("-q");
        const CliResult quiet = RunCliOn(game.Path(), quietly);
        EXPECT_EQ(quiet.status, 0) << quiet.err;
        EXPECT_EQ(quiet.status, loud.status);
        // Standard output must match byte for byte; -q may only empty standard error.
        EXPECT_EQ(quiet.out, loud.out) << "what was asked for is all there";
        EXPECT_EQ(quiet.err, "");
    }
    // This control check shows the game folder line that -q removed really appears without it.
    const CliResult slots = RunCliOn(game.Path(), {"slots"});
    EXPECT_EQ(FirstLine(slots.err), "Game folder: " + game.Path()) << "without -q the line is there";
}

}  // namespace
}  // namespace tarvel
