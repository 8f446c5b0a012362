// The command line as a script uses it: exit codes and messages that name the file, the report of every
// write and its dry run, JSON documents read back by an independent parser, read-only and lower-case game
// files, safe output, diff, one hero shown, and "-" for standard input and output.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "CliRun.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "TarvelVersion.h"
#include "app/SaveGuard.h"
#include "cli/Texts.h"
#include "hero/format/HeroFields.h"
#include "items/format/ItemTable.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using nlohmann::json;

// A save of three heroes with items in every kind of slot (hero 2's helm empty).
Bytes ThreeHeroes() {
    // Built afresh on each SetUp and kept in the fixture's save member, so ExpectUntouched
    // compares the slot 1 file against exactly these bytes; any change to how it is built moves
    // the baseline of every untouched check.
    Bytes save = fixtures::SaveWithHeroes(3, 31);
    fixtures::EquipHeroes(save, 3);
    return save;
}

// The fixture lays out a game folder: an index naming slots 1 and 3 with slot 2 left empty, a
// three-hero save in slot 1 and a hero-less save in slot 3. Some tests call SetUp again to start
// each case from these files; it rewrites them but leaves the Backup folder, so those tests clear
// Backup themselves.
class Scripting : public ::testing::Test {
protected:
    void SetUp() override {
        // The empty second name is what makes "heroes 2" fail with "Slot 2 is empty", and the
        // third name gives slot 3 the save that holds no heroes.
        index = fixtures::IndexOf({"Один", "", "Три"});
        save = ThreeHeroes();
        fixtures::WriteAll(game / "TARVEL.SAV", index);
        fixtures::WriteAll(SaveOf(game, 1), save);
        // A save with zero heroes, which "hero 3 1" must report as holding no heroes rather than
        // as a hero number out of range.
        fixtures::WriteAll(SaveOf(game, 3), fixtures::SaveWithHeroes(0, 3));
    }
    // RunCliOn supplies the game folder; RunWith instead puts "--game DIR" in front itself,
    // because RunCliWithInput runs the line exactly as given.
    CliResult Run(std::vector<std::string> args) { return RunCliOn(game.Path(), std::move(args)); }
    CliResult RunWith(const std::string& input, std::vector<std::string> args) {
        // Inserted at the start so the global option comes before the command, as in the cases
        // that spell out --game.
        args.insert(args.begin(), {"--game", game.Path()});
        return RunCliWithInput(args, input);
    }
    // The path of slot 1's save under its upper-case name; a test that renames the file on disk
    // must not rely on it for reading.
    std::string SavePath() const { return SaveOf(game, 1); }
    // Whether the game's files are as SetUp wrote them, and no backup was taken.
    void ExpectUntouched() {
        // save and index hold what was written last; a test that rewrites the save on purpose
        // reassigns save first, so the baseline follows it.
        EXPECT_EQ(fixtures::ReadAll(SavePath()), save);
        EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SAV"), index);
        EXPECT_TRUE(Backups().empty()) << "no backup for what wrote nothing";
    }
    std::vector<std::string> Backups() {
        std::vector<std::string> names;
        // The Backup folder does not exist until the first write, and directory_iterator throws on
        // a missing folder, hence the check.
        if (fs::exists(fs::path(game / "Backup")))
            for (const auto& e : fs::directory_iterator(fs::path(game / "Backup")))
                // The writers' lock lies there too; it is no copy.
                if (e.path().filename() != kLockFileName) names.push_back(e.path().string());
        // Full paths in directory order, which is unspecified; tests that tell two copies apart
        // compare against a name they already know instead of relying on the order.
        return names;
    }
    // Static, so it can check a result from any run. The status check is an EXPECT so parsing
    // still happens; a parse failure throws and fails the test with the output shown.
    static json Parsed(const CliResult& r) {
        EXPECT_EQ(r.status, 0) << r.err;
        json doc = json::parse(r.out);  // throws on anything that is not JSON in valid UTF-8
        // at() throws when the member is missing, so a document without "format" fails here
        // instead of comparing a null.
        EXPECT_EQ(doc.at("format"), 1);
        return doc;
    }

    fixtures::TempFolder game;
    Bytes index, save;
};

// find gives npos when there is no newline, and substr(0, npos) takes the whole text; an empty
// stderr therefore yields "", which is what the cases expect on success.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// ---- Conventions ----------------------------------------------------------------------------------------

TEST_F(Scripting, CommandLinesEndWithTheExitCodeTheHelpPromises) {
    // A path inside the temp folder that is never created, for the "does not exist" message.
    const std::string missing = game / "no-such-folder";
    const std::string aFile = game / "TARVEL.SAV";
    // Each case pairs a command line with the status and the start of both streams; the outputs
    // are compared only up to the expected length.
    struct Case {
        std::vector<std::string> args;  // run as they are; "GAME" stands for the game folder
        int status;
        std::string out;  // the start of standard output
        std::string err;  // the first line of standard error
    };
    const Case cases[] = {
        {{"--version"}, 0, std::string("tarvel ") + TARVEL_VERSION + "\n", ""},
        {{"-V"}, 0, std::string("tarvel ") + TARVEL_VERSION + "\n", ""},
        {{"-h"}, 0, "Usage: tarvel COMMAND [OPTIONS]\n", ""},
        {{"heroes", "-h"}, 0, "Usage: tarvel heroes SLOT", ""},
        {{"--game", "GAME", "heroes", "--", "1"}, 0, "Hero  ClassName", ""},
        {{"--game", "GAME", "hero", "1", "2"}, 0, "Slot 1 (" + SavePath() + "), hero 2 of 3:\n", ""},
        {{"--", "--json"},
         2,
         "",
         "tarvel: unknown command \"--json\" (commands: slots heroes hero items item apply export "
         "import diff backups restore schema help)"},
        {{"slot"}, 2, "", "tarvel: unknown command \"slot\" (did you mean slots?)"},
        {{"slots", "--jsn"}, 2, "", "tarvel: unknown option \"--jsn\" (did you mean --json?)"},
        {{"restore", "1", "--orignal"}, 2, "", "tarvel: unknown option \"--orignal\" (did you mean --original?)"},
        {{"hero", "1", "1", "--forse"}, 2, "", "tarvel: unknown option \"--forse\" (did you mean --force?)"},
        {{"--game", "", "slots"}, 2, "", "tarvel: --game needs a folder, not an empty text"},
        {{"--game=", "slots"}, 2, "", "tarvel: --game needs a folder, not an empty text"},
        {{"--game", missing, "slots"},
         cli::kExitFailed,
         "",
         "tarvel: " + missing + ": the game folder does not exist."},
        {{"--game", missing, "heroes", "1"},
         cli::kExitFailed,
         "",
         "tarvel: " + missing + ": the game folder does not exist."},
        {{"--game", aFile, "heroes", "1"},
         cli::kExitFailed,
         "",
         "tarvel: " + aFile + ": the game folder is not a folder."},
        {{"--game", "GAME", "heroes", "2"},
         cli::kExitFailed,
         "",
         "tarvel: Slot 2 is empty: " + (game / "TARVEL.SAV") + " names no save there."},
        {{"--game", "GAME", "hero", "3", "1"},
         cli::kExitFailed,
         "",
         "tarvel: " + SaveOf(game, 3) + " holds no heroes."},
        {{"--game", "GAME", "hero", "1", "4", "--set", "Money=1"},
         cli::kExitFailed,
         "",
         "tarvel: " + SavePath() + " holds heroes 1 to 3, not hero 4."},
        {{"--game", "GAME", "hero", "1", "1", "--set", "Money=\xc0\xb1"},
         2,
         "",
         "tarvel: argument 7 holds an overlong or surrogate UTF-8 form; give the characters themselves"},
        {{"--game", "GAME", "heroes", "1", "--dry-run"}, 2, "", "tarvel: heroes has no --dry-run: it writes nothing"},
        {{"--game", "GAME", "diff", "1", "a", "b"}, 2, "", "tarvel: diff takes 1 or 2 operands, not 3"},
        {{"--game", "GAME", "export", "1", "1", "sword", "-", "--json"},
         2,
         "",
         "tarvel: export to - has no --json: standard output takes the file"},
        {{"--game", "GAME", "item", "1", "1", "sword", "--set", "Byte2=1", "--set", "Byte2=x"},
         2,
         "",
         "tarvel: Byte2: \"x\" is not a whole number from 0 to 255"},
    };
    // Every case must also leave the game untouched, including the successful reads and the
    // failures after partial parsing.
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The placeholder is swapped for the fixture's folder only here, so the table can stay a
        // plain list of command lines.
        for (std::string& a : args)
            if (a == "GAME") a = game.Path();
        SCOPED_TRACE(testing::PrintToString(args));
        // RunCli adds no --game, so a case without --game exercises the folder lookup or a command
        // that needs no folder.
        CliResult r = RunCli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Only a prefix is compared: for "hero 1 2" the header line is checked and the fields
        // after it are left to other tests.
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
        if (c.status != 0) {
            // A failure must print nothing on standard output, so a script reading stdout never
            // takes an error for a result.
            EXPECT_EQ(r.out, "") << "a failed command prints no result";
        }
        EXPECT_EQ(FirstLine(r.err), c.err);
        // The check runs for every case, so even a usage error after "--set" must not have touched
        // the save, the index or the Backup folder.
        ExpectUntouched();
    }
}

TEST_F(Scripting, MessagesAboutAFileSayWhatToDo) {
    // Without --game the folder is derived from WINEPREFIX; the variable is cleared right after
    // the run so no other test inherits it.
    setenv("WINEPREFIX", (game / "prefix").c_str(), 1);
    CliResult r = RunCli({"heroes", "1"});
    unsetenv("WINEPREFIX");
    // The folder the tool is expected to derive from the prefix; it is never created, so the run
    // fails with the hint about --game.
    const std::string folder = game / "prefix/drive_c/Program Files/Ulmarc/Tarvel";
    EXPECT_EQ(r.status, cli::kExitFailed);
    EXPECT_EQ(r.err, "tarvel: " + folder +
                         ": the game folder does not exist.\nWithout --game the game folder is looked for in "
                         "the Wine prefix $WINEPREFIX (" +
                         (game / "prefix") + "); give the folder with --game DIR.\n");

    // With the index still present, a missing save is reported as a missing save, pointing at
    // backups and restore.
    fixtures::Remove(SavePath());
    r = Run({"items", "1", "1"});
    EXPECT_EQ(r.status, cli::kExitFailed);
    EXPECT_EQ(r.err, "tarvel: " + SavePath() +
                         ": File not found.\nThe save is missing: the slot index names the slot, but the game folder "
                         "holds no TARVEL.SA0. tarvel backups lists the copies that tarvel restore puts back.\n");
    // Without the index the folder may be the wrong one.
    fixtures::Remove(game / "TARVEL.SAV");
    // Once the index is gone as well, the first line names the index file and the rest asks
    // whether the folder is the game folder at all.
    r = Run({"hero", "1", "1", "--set", "Money=5"});
    EXPECT_EQ(r.status, cli::kExitFailed);
    EXPECT_EQ(FirstLine(r.err), "tarvel: " + game / "TARVEL.SAV" + ": File not found.");
    EXPECT_NE(r.err.find("Is it the game folder?"), std::string::npos) << r.err;
}

#ifndef _WIN32
// What stands at a file's name is named, with what is wrong with it: a folder or a pipe in place of the
// save, a link or a folder in place of the lock file.
TEST_F(Scripting, AFileThatIsNoFileIsToldAsSuch) {
    // lay builds the thing that stands at the name before the run; each case starts from both
    // names removed.
    struct Case {
        const char* what;
        std::function<void()> lay;
        std::vector<std::string> args;
        std::string err;  // the message's first line
    };
    // The lock file lives inside the Backup folder, so that folder must exist before a link or
    // folder can be laid at its name.
    const std::string lock = game / ("Backup/" + std::string(kLockFileName));
    const std::string notAFile = ": not a regular file (a folder, a pipe or a device stands at its name).";
    // The first three put something other than a file at the save's name; the last two do the same
    // at the lock's name and expect the write to stop before anything is written.
    std::vector<Case> cases = {
        {"a folder as the save",
         [&] { fs::create_directory(fs::path(SavePath())); },
         {"heroes", "1"},
         SavePath() + notAFile},
        {"a pipe as the save",
         [&] { ASSERT_EQ(mkfifo(SavePath().c_str(), 0600), 0); },
         {"hero", "1", "1", "--set", "Money=5"},
         SavePath() + notAFile},
        {"a folder as the save, restored",
         [&] { fs::create_directory(fs::path(SavePath())); },
         {"restore", "1", "--original"},
         SavePath() + notAFile},
        {"a link as the lock file",
         [&] { fs::create_symlink(fs::path(game / "elsewhere"), fs::path(lock)); },
         {"hero", "1", "1", "--set", "Money=5"},
         "TARVEL.SA0: the lock file " + lock +
             " cannot be taken (it is a link, not a file: remove it); nothing written."},
        {"a folder as the lock file",
         [&] { fs::create_directory(fs::path(lock)); },
         {"restore", "1", "--original"},
         "TARVEL.SA0: the lock file " + lock +
             " cannot be taken (it is not a regular file: remove it); nothing written."},
    };
    // This write creates the Backup folder with the original copy, which both the restore cases
    // and the lock cases need.
    ASSERT_EQ(Run({"hero", "1", "1", "--set", "Money=6"}).status, 0);  // the original copy, for restore
    // The written save is put back after each case, so every case starts from the same bytes and
    // the restore cases still find a copy to restore from.
    const Bytes written = fixtures::ReadAll(SavePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // fs::remove returns false without throwing when the name is absent, and it removes an
        // empty folder or a fifo just as it removes a file.
        fs::remove(fs::path(SavePath()));
        fs::remove(fs::path(lock));
        c.lay();
        CliResult r = Run(c.args);
        EXPECT_EQ(r.status, cli::kExitFailed);
        EXPECT_EQ(FirstLine(r.err), "tarvel: " + c.err) << r.err;
        fs::remove(fs::path(SavePath()));
        fs::remove(fs::path(lock));
        // The save is rewritten after cleanup so the next case's lay removes a regular file.
        fixtures::WriteAll(SavePath(), written);
    }
    // The link points at a name that is never created; the lock attempt must refuse the link and
    // not create its target.
    EXPECT_FALSE(fs::exists(fs::path(game / "elsewhere"))) << "nothing is made through the link";
}
#endif

// ---- What changed, and the dry run ----------------------------------------------------------------------

struct WriteCase {
    // A write scenario shared by the report test: its arguments, the change lines expected in
    // order, and the closing line's description of what was saved.
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> changes;  // the report's first lines
    std::string what;                  // what the closing line says was saved
};

// Takes the ring file's path because the import case reads it; the file itself is written by the
// test before each run.
std::vector<WriteCase> WriteCases(const std::string& ringFile) {
    // The sample values of hero 2, which the expected "before" numbers come from.
    const fixtures::HeroBytes h2 = fixtures::SampleHero(2);
    return {
        {"a hero's gold",
         {"hero", "1", "2", "--set", "Money=5000"},
         {"slot 1 hero 2: Money " + std::to_string(h2.money) + " -> 5000"},
         "heroes 1 to 3"},
        {"a hero's class by name, and a paired attribute",
         {"hero", "1", "2", "--set", "ClassName=воин", "--set", "Charisma=" + std::to_string(h2.charisma + 5)},
         {"slot 1 hero 2: ClassName Купец -> Воин", "slot 1 hero 2: ClassID 2 -> 5",
          "slot 1 hero 2: Charisma " + std::to_string(h2.charisma) + " -> " + std::to_string(h2.charisma + 5),
          "slot 1 hero 2: Charisma2 " + std::to_string(h2.charisma2) + " -> " + std::to_string(h2.charisma2 + 5)},
         "heroes 1 to 3"},
        // Hero 1's sword is item 3: type 2, bytes 1, 3, 3, values 12.5 and 2.75, words 1001 and 9.
        {"an item's byte and float",
         {"item", "1", "1", "sword", "--set", "Byte2=77", "--set", "Value6=-0.5"},
         {"slot 1 hero 1 sword: Byte2 1 -> 77", "slot 1 hero 1 sword: Value6 2.75 -> -0.5"},
         "the items of hero 1"},
        {"an import",
         {"import", "1", "1", "ring1", ringFile},
         {"slot 1 hero 1 ring1: Byte2 1 -> 9"},
         "the items of hero 1"},
    };
}

// Each case runs as a dry run first and then for real, both from a fresh save and an empty Backup
// folder.
TEST_F(Scripting, EveryWriteTellsWhatItChangedAndItsBackup) {
    const std::string ring = game / "ring.tvx";
    for (const WriteCase& c : WriteCases(ring)) {
        SCOPED_TRACE(c.name);
        // A second SetUp rewrites the save that an earlier case changed; the Backup folder it
        // leaves is cleared on the next line so the count of one below holds.
        SetUp();
        fs::remove_all(fs::path(game / "Backup"));
        // Hero 1's first ring (item 10) with its type and bytes, but for Byte2.
        Bytes record = fixtures::ReadAll(SavePath());
        const size_t at = fixtures::ItemStart(10);
        Bytes file(40, 0);
        file[0] = 4;
        for (size_t i = 0; i < 20; ++i) file[1 + i] = i < 4 ? uint8_t("Ring"[i]) : ' ';
        for (size_t i = 0; i < 4; ++i) file[21 + i] = record[at + i];
        // File byte 22 is record byte 1, the Byte2 the pills case reads at save[pills + 1];
        // setting it to 9 gives the single change "Byte2 1 -> 9" the import case expects.
        file[22] = 9;
        for (size_t i = 0; i < 12; ++i) file[28 + i] = record[at + 4 + i];
        fixtures::WriteAll(ring, file);

        // The lambda copies the case's arguments and appends --dry-run, leaving c.args unchanged
        // for the real run.
        CliResult dry = Run([&] {
            auto a = c.args;
            a.push_back("--dry-run");
            return a;
        }());
        ASSERT_EQ(dry.status, 0) << dry.err;
        ExpectUntouched();
        std::string lines;
        for (const std::string& l : c.changes) lines += l + "\n";
        // The dry run prints the same change lines as the write, then one closing line that names
        // the slot's save and says no backup was taken.
        EXPECT_EQ(dry.out,
                  lines + "Dry run: " + c.what + " of slot 1 (" + SavePath() + ") not saved; no backup taken.\n");

        CliResult real = Run(c.args);
        ASSERT_EQ(real.status, 0) << real.err;
        // One write after an emptied Backup folder, so exactly one copy; its path is the one the
        // report must print.
        const std::vector<std::string> backups = Backups();
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(real.out,
                  lines + "Backup: " + backups[0] + "\nSaved " + c.what + " of slot 1 (" + SavePath() + ").\n");
        // The copy must hold the save as SetUp wrote it, that is, from before the write.
        EXPECT_EQ(fixtures::ReadAll(backups[0]), save) << "the copy is the save as it was";
        EXPECT_NE(fixtures::ReadAll(SavePath()), save);
    }
}

TEST_F(Scripting, AWriteThatLeavesTheBytesSaysSo) {
    // Hero 1's inventory entries 1 and 2 on one record (item 13, pills): the later entry decides its bytes.
    fixtures::PutSlot(save, 1, fixtures::InventoryEntry(2), 13);
    fixtures::WriteAll(SavePath(), save);
    // A save as the editor leaves it: its Save writes zeros into a word of every hero record and the empty
    // record where the empty entries point, which this builder's background fills.
    ASSERT_EQ(Run({"hero", "1", "1", "--set", "Level=1"}).status, 0);
    ASSERT_EQ(Run({"item", "1", "1", "sword", "--set", "Byte2=1"}).status, 0);
    save = fixtures::ReadAll(SavePath());
    fs::remove_all(fs::path(game / "Backup"));
    const size_t pills = fixtures::ItemStart(13);
    // Byte2 is the record's second byte; its current value is read from the save so the expected
    // report line holds whatever the fixtures put there.
    const std::string byte2 = std::to_string(save[pills + 1]);
    const fixtures::HeroBytes h1 = fixtures::SampleHero(1);
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The first case sets Money to its present value, so no field changes. In the second the
    // record is at 4424 + 16 * 13 = 4424 + 208 = 4632, which is the offset the message names.
    const Case cases[] = {
        {{"hero", "1", "1", "--set", "Money=" + std::to_string(h1.money)},
         "Nothing saved: the bytes of " + SavePath() + " stay as they were (no field changes).\n"},
        {{"item", "1", "1", "inventory:1", "--set", "Byte2=200"},
         "slot 1 hero 1 inventory:1: Byte2 " + byte2 + " -> 200\nNothing saved: the bytes of " + SavePath() +
             " stay as they were (inventory:1 shares its record at " + std::to_string(4424 + 16 * 13) +
             " with inventory:2, which is written after it).\n"},
    };
    // Both cases succeed with status 0 yet must write nothing and take no backup, as
    // ExpectUntouched checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        CliResult r = Run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        ExpectUntouched();
    }
    // Through the later entry the same change survives, as it is the one written last.
    CliResult later = Run({"item", "1", "1", "inventory:2", "--set", "Byte2=200"});
    EXPECT_EQ(later.status, 0);
    EXPECT_EQ(fixtures::ReadAll(SavePath())[pills + 1], 200) << "the later entry's change is saved";
}

TEST_F(Scripting, ADryRunOfAnExportWritesNoFile) {
    const std::string file = game / "sword.tvx";
    CliResult dry = Run({"export", "1", "1", "sword", file, "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "Dry run: slot 1 hero 1 sword would be exported as Sword to " + file + "; nothing written.\n");
    EXPECT_FALSE(fixtures::Exists(file));
    // A file now stands at the name, so the second dry run must fail just as the real export would
    // without --overwrite.
    fixtures::WriteAll(file, {1, 2});
    CliResult kept = Run({"export", "1", "1", "sword", file, "--dry-run"});
    EXPECT_EQ(kept.status, cli::kExitFailed) << "as the real export: an existing file is kept without --overwrite";
    EXPECT_EQ(fixtures::ReadAll(file), (Bytes{1, 2}));
    ExpectUntouched();
}

// ---- JSON documents -------------------------------------------------------------------------------------

TEST_F(Scripting, EveryJsonDocumentReadsBackWithItsFormat) {
    // The slots document lists ten slots although SetUp named only three.
    json slots = Parsed(Run({"slots", "--json"}));
    EXPECT_EQ(slots["Slots"].size(), 10u);
    EXPECT_EQ(slots["Slots"][0]["Name"], "Один");

    json heroes = Parsed(Run({"heroes", "1", "--json"}));
    EXPECT_EQ(heroes["HeroCount"], 3);

    json hero = Parsed(Run({"hero", "1", "2", "--json"}));
    EXPECT_EQ(hero["Hero"], 2);
    EXPECT_EQ(hero["ClassName"], "Купец");
    EXPECT_EQ(hero["Money"], fixtures::SampleHero(2).money);

    json items = Parsed(Run({"items", "1", "1", "--json"}));
    // Equipment row 4 is the sword, whose first float the item-write comment gives as 12.5.
    EXPECT_EQ(items["Equipment"][4]["Row"], "sword");
    EXPECT_EQ(items["Equipment"][4]["Value5"], 12.5);

    // A dry-run write document: DryRun true, nothing saved, a null Backup, and one change that
    // carries the row and field with both values.
    json dry = Parsed(Run({"item", "1", "1", "sword", "--set", "Value5=40", "--dry-run", "--json"}));
    EXPECT_EQ(dry["Command"], "item");
    EXPECT_EQ(dry["DryRun"], true);
    EXPECT_EQ(dry["Saved"], false);
    EXPECT_TRUE(dry["Backup"].is_null());
    ASSERT_EQ(dry["Changes"].size(), 1u);
    EXPECT_EQ(dry["Changes"][0], json::parse(R"({"Hero": 1, "Row": "sword", "Field": "Value5", "Before": 12.5,
                                                 "After": 40})"));
    ExpectUntouched();

    // A real write of hero 3's Level, whose sample value is 3.
    json write = Parsed(Run({"hero", "1", "3", "--set", "Level=0", "--json"}));
    EXPECT_EQ(write["Command"], "hero");
    EXPECT_EQ(write["SavePath"], SavePath());
    EXPECT_EQ(write["BytesChange"], true);
    EXPECT_EQ(write["Saved"], true);
    ASSERT_TRUE(write["Backup"].is_string());
    // The Backup path in the document must read back as the save from before the write.
    EXPECT_EQ(fixtures::ReadAll(write["Backup"].get<std::string>()), save);
    EXPECT_EQ(write["Changes"][0], json::parse(R"({"Hero": 3, "Field": "Level", "Before": 3, "After": 0})"));

    // With no operand diff compares against the newest copy, here the one the write above just
    // took, so Against equals that write's Backup.
    json diff = Parsed(Run({"diff", "1", "--json"}));
    EXPECT_EQ(diff["Against"], write["Backup"]);
    EXPECT_EQ(diff["Differences"], json::parse(R"([{"Hero": 3, "Field": "Level", "Before": 3, "After": 0}])"));

    json exported = Parsed(Run({"export", "1", "1", "ring1", game / "r.tvx", "--json"}));
    EXPECT_EQ(exported["Kind"], "Ring");
    EXPECT_EQ(exported["Written"], true);
    // The import is a dry run, so its changes are reported without writing into hero 2's items.
    json imported = Parsed(Run({"import", "1", "2", "ring2", game / "r.tvx", "--json", "--dry-run"}));
    EXPECT_EQ(imported["Command"], "import");
    EXPECT_FALSE(imported["Changes"].empty());
}

// ---- Reading needs no write access; the game's names in any case ----------------------------------------

TEST_F(Scripting, ReadingNeedsNoWriteAccess) {
    // Sets or clears the immutable attribute with chattr; this needs the right privileges and file
    // system, so a failure to set it skips the test.
    auto lock = [](const std::string& path, bool on) {
        return std::system(("chattr " + std::string(on ? "+i" : "-i") + " '" + path + "' 2>/dev/null").c_str()) == 0;
    };
    if (!lock(SavePath(), true)) GTEST_SKIP() << "this file system has no immutable files";
    lock(game / "TARVEL.SAV", true);
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"slots"}, 0},
        {{"heroes", "1"}, 0},
        {{"hero", "1", "1"}, 0},
        {{"items", "1", "2"}, 0},
        {{"export", "1", "1", "sword", game / "s.tvx"}, 0},
        {{"hero", "1", "1", "--set", "Money=1", "--dry-run"}, 0},
        {{"hero", "1", "1", "--set", "Money=1"}, cli::kExitFailed},
    };
    // All runs happen first and the flags are cleared before any check, so a failed expectation
    // never leaves immutable files that the temp folder could not remove.
    std::vector<CliResult> results;
    for (const Case& c : cases) results.push_back(Run(c.args));
    lock(SavePath(), false);
    lock(game / "TARVEL.SAV", false);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::PrintToString(cases[i].args));
        EXPECT_EQ(results[i].status, cases[i].status) << results[i].err;
    }
    // The last case is the real write, the only one that needs write access; its message tells
    // reads apart from writes.
    EXPECT_EQ(results.back().err, "tarvel: " + SavePath() +
                                      ": File access denied.\nCheck the file's rights: the read commands need "
                                      "only read access, the others also write access.\n");
    // The slots listing must still show the save as present while it cannot be written.
    EXPECT_NE(results[0].out.find("TARVEL.SA0  yes"), std::string::npos) << results[0].out;
    ExpectUntouched();
}

#ifndef _WIN32
TEST_F(Scripting, TheGamesFilesAreFoundWhateverTheirCase) {
    // Both the index and the save get other letter cases; the slot listing still names the save in
    // upper case as the index gives it.
    fs::rename(fs::path(game / "TARVEL.SAV"), fs::path(game / "tarvel.sav"));
    fs::rename(fs::path(SavePath()), fs::path(game / "Tarvel.Sa0"));
    CliResult slots = Run({"slots"});
    EXPECT_NE(slots.out.find("1     TARVEL.SA0  yes    Один\n"), std::string::npos) << slots.out;
    CliResult heroes = Run({"heroes", "1", "--json"});
    EXPECT_EQ(Parsed(heroes)["HeroCount"], 3);
    CliResult write = Run({"hero", "1", "1", "--set", "Money=77"});
    ASSERT_EQ(write.status, 0) << write.err;
    // The write report names the file as it stands on disk, not the upper-case name.
    EXPECT_NE(write.out.find("Saved heroes 1 to 3 of slot 1 (" + (game / "Tarvel.Sa0") + ")"), std::string::npos);
    EXPECT_NE(fixtures::ReadAll(game / "Tarvel.Sa0"), save);
    // The write goes into the existing file and creates no second file under the upper-case name.
    EXPECT_FALSE(fixtures::Exists(SavePath())) << "no second save beside it";
    ASSERT_EQ(Backups().size(), 1u);
    // rfind with position 0 tests for a prefix: the copy is named after the file's case on disk.
    EXPECT_EQ(fs::path(Backups()[0]).filename().string().rfind("Tarvel.Sa0.", 0), 0u);
}
#endif

// ---- Safe output ----------------------------------------------------------------------------------------

TEST_F(Scripting, NamesReachTheTerminalEscapedAndJsonStaysUtf8) {
    // An index of ten slot names; the first name is then overwritten byte by byte with the escape
    // sequence.
    Bytes names = fixtures::IndexOf({"a", "b", "c", "", "", "", "", "", "", ""});
    // The text holds an ESC, a BEL and a newline, each of which would act on a terminal or break a
    // line if printed raw.
    const std::string evil = "\x1b]0;owned\x07\nrow";
    for (size_t i = 0; i < evil.size(); ++i) names[i] = uint8_t(evil[i]);
    fixtures::WriteAll(game / "TARVEL.SAV", names);
    CliResult text = Run({"slots"});
    ASSERT_EQ(text.status, 0);
    // Eleven newlines are a header and ten slot lines; the newline inside the name must be escaped
    // rather than start a line of its own.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 11) << "a header and one line a slot";
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    // Control bytes come out as \x escapes, the newline among them as \x0a.
    EXPECT_NE(text.out.find("1     TARVEL.SA0  yes    \\x1b]0;owned\\x07\\x0arow\n"), std::string::npos) << text.out;
    // JSON keeps the name as it is, leaving its escaping to JSON itself.
    EXPECT_EQ(Parsed(Run({"slots", "--json"}))["Slots"][0]["Name"], evil);

    // A folder whose name is not UTF-8, as Linux allows.
    const std::string odd = game / "odd\xff";
    fs::create_directory(fs::path(odd));
    fixtures::WriteAll(odd + "/TARVEL.SAV", index);
    CliResult r = RunCliOn(odd, {"slots", "--json"});
    // In JSON the invalid 0xff byte becomes EF BF BD, the UTF-8 form of U+FFFD, so the document
    // stays valid UTF-8.
    EXPECT_EQ(Parsed(r)["GameFolder"], (game / "odd") + "\xef\xbf\xbd/");
    // Standard error shows the same byte as a \xff escape instead.
    EXPECT_EQ(r.err, "Game folder: " + (game / "odd") + "\\xff/\n");
}

// ---- diff -----------------------------------------------------------------------------------------------

TEST_F(Scripting, DiffComparesASaveWithItsBackupsOrAnotherSave) {
    // Before any write there is no copy, so diff without an operand fails and names the Backup
    // folder it searched.
    CliResult none = Run({"diff", "1"});
    EXPECT_EQ(none.status, cli::kExitFailed);
    EXPECT_EQ(FirstLine(none.err), "tarvel: No copy of " + SavePath() + " in " + (game / "Backup") + ".");

    const fixtures::HeroBytes h2 = fixtures::SampleHero(2);
    ASSERT_EQ(Run({"hero", "1", "2", "--set", "Money=1"}).status, 0);
    // Only one copy exists at this point, the original taken before the Money write.
    const std::string first = Backups().at(0);
    ASSERT_EQ(Run({"item", "1", "3", "bow", "--set", "Word8=4"}).status, 0);
    const Bytes changed = fixtures::ReadAll(SavePath());

    // The item write took a second copy holding the Money change, so the newest copy differs from
    // the save only in the bow.
    CliResult newest = Run({"diff", "1"});
    ASSERT_EQ(newest.status, 0) << newest.err;
    // Each run took its copy before its write: the newest holds the first change already.
    ASSERT_EQ(Backups().size(), 2u);
    // The first copy is the save's original; the second one, numbered, is the newest.
    const std::string second = Backups().at(0) == first ? Backups().at(1) : Backups().at(0);
    // The numbered copy's name starts with the save's name followed by 0001.
    EXPECT_NE(fs::path(second).filename().string().find("TARVEL.SA0.0001-"), std::string::npos);
    EXPECT_EQ(newest.out,
              "Slot 1: " + SavePath() + " against " + second + "\nslot 1 hero 3 bow: Word8 22 -> 4\n1 difference.\n");

    // A copy can be named by its file name alone; against the original both changes show.
    CliResult byName = Run({"diff", "1", fs::path(first).filename().string()});
    EXPECT_EQ(byName.out, "Slot 1: " + SavePath() + " against " + first + "\nslot 1 hero 2: Money " +
                              std::to_string(h2.money) + " -> 1\nslot 1 hero 3 bow: Word8 22 -> 4\n2 differences.\n");

    // Another save, with a fourth hero.
    Bytes four = fixtures::SaveWithHeroes(4, 31);
    fixtures::EquipHeroes(four, 4);
    fixtures::WriteAll(game / "four.sav", four);
    CliResult other = Run({"diff", "1", game / "four.sav"});
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NE(other.out.find("slot 1 hero 2: Money " + std::to_string(h2.money) + " -> 1\n"), std::string::npos);
    EXPECT_NE(other.out.find("slot 1 hero 4: only in " + (game / "four.sav") + "\n"), std::string::npos) << other.out;
    // A save compared with itself yields "No differences."
    EXPECT_EQ(Run({"diff", "1", SavePath()}).out,
              "Slot 1: " + SavePath() + " against " + SavePath() + "\nNo differences.\n");
    CliResult missing = Run({"diff", "1", game / "nothing.sav"});
    EXPECT_EQ(missing.status, cli::kExitFailed);
    // A missing other file is reported by its path with the file error.
    EXPECT_EQ(FirstLine(missing.err), "tarvel: " + (game / "nothing.sav") + ": File not found.");
    // None of the diff runs may change the save.
    EXPECT_EQ(fixtures::ReadAll(SavePath()), changed) << "diff only reads";
}

// ---- hero without --set -----------------------------------------------------------------------------------

TEST_F(Scripting, OneHeroIsShownAFieldALine) {
    // Without --set the command prints a header line, then one "name value" line per field.
    CliResult r = Run({"hero", "1", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fixtures::HeroBytes h = fixtures::SampleHero(2);
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Slot 1 (" + SavePath() + "), hero 2 of 3:");
    std::map<std::string, std::string> fields;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, value, rest;
        words >> name >> value;
        // Each line must hold exactly two words; a third word would mean a value with a space or a
        // line printed in another form.
        EXPECT_FALSE(words >> rest) << line;
        fields[name] = value;
    }
    // 27 is ClassName, the 23 fields and the three raw values, as the message says.
    EXPECT_EQ(fields.size(), 27u) << "ClassName, the 23 fields and the three raw values";
    EXPECT_EQ(fields["ClassName"], "Купец");
    EXPECT_EQ(fields["Money"], std::to_string(h.money));
    // Fencing is shown at scale 100 and Damage at scale 16 by Exact, with FencingRaw giving the
    // stored number.
    EXPECT_EQ(fields["Fencing"], Exact(h.fencing, 100));
    EXPECT_EQ(fields["FencingRaw"], std::to_string(h.fencing));
    EXPECT_EQ(fields["Damage"], Exact(h.damage, 16));
    ExpectUntouched();
}

// ---- "-" for standard output and input ------------------------------------------------------------------

TEST_F(Scripting, ExportToStandardOutputAndImportFromStandardInput) {
    // The ring exported to a file is the reference that the export to standard output must equal
    // byte for byte.
    ASSERT_EQ(Run({"export", "1", "1", "ring1", game / "ring.tvx"}).status, 0);
    const Bytes file = fixtures::ReadAll(game / "ring.tvx");
    CliResult out = Run({"export", "1", "1", "ring1", "-"});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(Bytes(out.out.begin(), out.out.end()), file);
    // With "-" standard output carries only the file, so the confirmation goes to standard error.
    EXPECT_EQ(out.err, "Exported slot 1 hero 1 ring1 as Ring to standard output.\n");

    // RunWith feeds the exported bytes as standard input.
    CliResult in = RunWith(std::string(file.begin(), file.end()), {"import", "1", "2", "ring2", "-"});
    ASSERT_EQ(in.status, 0) << in.err;
    const Bytes viaInput = fixtures::ReadAll(SavePath());
    // The save is reset and the same import run from the file, so the two results can be compared.
    fixtures::WriteAll(SavePath(), save);
    ASSERT_EQ(Run({"import", "1", "2", "ring2", game / "ring.tvx"}).status, 0);
    EXPECT_EQ(viaInput, fixtures::ReadAll(SavePath()));
    EXPECT_NE(viaInput, save);

    // Three bytes are short of the 40-byte ring file, so reading fails at its end.
    CliResult shortInput = RunWith("abc", {"import", "1", "2", "ring2", "-"});
    EXPECT_EQ(shortInput.status, cli::kExitFailed);
    EXPECT_EQ(FirstLine(shortInput.err), "tarvel: standard input: Read beyond end of file.");
}

}  // namespace
}  // namespace tarvel

namespace tarvel {
namespace {

// ---- -q, diff's selectors and --exit-code, restore --dry-run, standard input from a terminal -------------

// Each write with -q or --quiet prints nothing when it succeeds and still writes; its errors still go to
// standard error; -q with --json, or on a command that only reads, is a wrong command line.
TEST_F(Scripting, QuietWritesPrintNothing) {
    // Exports a ring first so that the import case has a file to read.
    ASSERT_EQ(Run({"export", "1", "1", "ring1", game / "ring.tvx"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // the first line
        bool writes;      // into the save
    };
    const Case cases[] = {
        {{"hero", "1", "1", "--set", "Money=5", "-q"}, 0, "", true},
        {{"item", "1", "1", "sword", "--set", "Byte2=5", "--quiet"}, 0, "", true},
        {{"import", "1", "2", "ring1", game / "ring.tvx", "-q"}, 0, "", true},
        {{"export", "1", "1", "sword", game / "sword.tvx", "-q"}, 0, "", false},
        {{"export", "1", "1", "sword", "-", "-q"}, 0, "", false},
        {{"hero", "1", "1", "--set", "Money=5", "-q", "--dry-run"}, 0, "", false},
        {{"hero", "1", "4", "--set", "Money=5", "-q"},
         cli::kExitFailed,
         "tarvel: " + SavePath() + " holds heroes 1 to 3, not hero 4.",
         false},
        {{"hero", "1", "1", "--set", "Money=5", "-q", "--json"},
         2,
         "tarvel: --quiet and --json do not go together: --quiet prints nothing",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Each case starts from the SetUp save with an empty Backup folder, so "writes" can be
        // checked by comparing bytes and counting copies.
        SetUp();
        fs::remove_all(fs::path(game / "Backup"));
        CliResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // export to - gives standard output the file; a failure under --json is a document there.
        if (c.args.back() == "--json") {
            EXPECT_EQ(json::parse(r.out).at("Outcome"), "usage");
        } else if (c.args.size() < 5 || c.args[4] != "-") {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(FirstLine(r.err), c.err);
        // A case writes exactly when the save changed and one backup was taken; the export,
        // dry-run and failing cases must do neither.
        EXPECT_EQ(fixtures::ReadAll(SavePath()) != save, c.writes);
        EXPECT_EQ(Backups().size(), c.writes ? 1u : 0u);
    }
    // The quiet export's file survives the later SetUp calls, which rewrite only the save files.
    EXPECT_TRUE(fixtures::Exists(game / "sword.tvx")) << "the quiet export wrote its file";
}

TEST_F(Scripting, DiffTakesTheCopiesAsRestoreDoesAndTellsDifferencesByItsExitCode) {
    // Two writes give two copies: the original from before the Money write and copy 1 from before
    // the Level write, which already holds the Money change.
    ASSERT_EQ(Run({"hero", "1", "2", "--set", "Money=1"}).status, 0);
    ASSERT_EQ(Run({"hero", "1", "3", "--set", "Level=0"}).status, 0);
    const fixtures::HeroBytes h2 = fixtures::SampleHero(2);
    // Against the original both changes show; against copy 1 only the Level change does.
    const std::string both =
        "slot 1 hero 2: Money " + std::to_string(h2.money) + " -> 1\nslot 1 hero 3: Level 3 -> 0\n2 differences.\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string tail;  // the end of standard output, or the first line of standard error
    };
    const Case cases[] = {
        {{"diff", "1", "--original"}, 0, both},
        {{"diff", "1", "--original", "--exit-code"}, cli::kExitDiffers, both},
        {{"diff", "1", "1"}, 0, "slot 1 hero 3: Level 3 -> 0\n1 difference.\n"},
        {{"diff", "1", "1", "--exit-code"}, cli::kExitDiffers, "slot 1 hero 3: Level 3 -> 0\n1 difference.\n"},
        {{"diff", "1", SavePath(), "--exit-code"}, 0, "No differences.\n"},
        {{"diff", "1", "7"}, cli::kExitFailed, "tarvel: Slot 1 has no copy 7 in Backup (tarvel backups 1 lists them)"},
        {{"diff", "1", "1", "--original"}, 2, "tarvel: diff takes 1 operand, not 2"},
        {{"diff", "1", "--dry-run"}, 2, "tarvel: diff has no --dry-run: it writes nothing"},
    };
    // Every diff case must leave the save as these two writes left it.
    const Bytes now = fixtures::ReadAll(SavePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        CliResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // An expected text starting with "tarvel: " is an error message: it is compared with
        // stderr's first line, and stdout must be empty.
        if (c.tail.rfind("tarvel: ", 0) == 0) {
            EXPECT_EQ(FirstLine(r.err), c.tail);
            EXPECT_EQ(r.out, "");
        } else {
            // Checked first because substr throws when its start lies beyond the string, which
            // would happen for output shorter than the tail.
            ASSERT_GE(r.out.size(), c.tail.size()) << r.out;
            EXPECT_EQ(r.out.substr(r.out.size() - c.tail.size()), c.tail);
        }
        EXPECT_EQ(fixtures::ReadAll(SavePath()), now) << "diff only reads";
    }
}

// diff tells what a player can change: no row without an item (every one shows the record at 4424, which
// is no hero's item), and a scaled field on one line with what the save stores of it.
TEST_F(Scripting, DiffShowsWhatAPlayerCanChangeOneLineAField) {
    // The offset of hero 1's Fencing; the next line reads its two stored bytes little-endian.
    const size_t fencingAt = fixtures::HeroStart(1) + HeroFieldNamed("Fencing").offset;
    const uint32_t raw = save[fencingAt] | uint32_t(save[fencingAt + 1]) << 8;
    // With raw % 100 below 99, adding one hundredth stays in the same whole unit: 1234 becomes
    // 1235, that is 12.34 becomes 12.35, so the case changes only the fraction.
    ASSERT_LT(raw % 100, 99u) << "a fraction that one more hundredth keeps in the same whole unit";
    auto fencing = [](uint32_t stored) { return Exact(stored, 100); };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;  // of the other save
        std::string lines;                   // between the heading and the count
    };
    // Flipping a byte in the record at kNoItem must not be reported, as that record belongs to no
    // hero's item.
    const Case cases[] = {
        {"the record that every row without an item shows", [](Bytes& b) { b.at(size_t(kNoItem) + 1) ^= 0x5A; }, ""},
        // Hero 1 carries entries 1, 2 and 4; in the other save entry 6 too, so entry 5 is in use there, empty.
        {"entries in use in one save alone",
         [](Bytes& b) {
             // Reads the record number in hero 1's entry 4 and puts the same record into entry 6
             // of the other save.
             const size_t fourth = fixtures::HeroStart(1) + fixtures::InventoryEntry(4);
             fixtures::PutSlot(b, 1, fixtures::InventoryEntry(6), uint16_t(b[fourth] | b[fourth + 1] << 8));
         },
         "slot 1 hero 1 inventory:6: only in " + (game / "other.sav") + "\n"},
        {"a scaled field's fraction alone", [&](Bytes& b) { fixtures::PutLe(b, fencingAt, raw + 1, 2); },
         "slot 1 hero 1: Fencing " + fencing(raw + 1) + " -> " + fencing(raw) + " (stored " + std::to_string(raw + 1) +
             " -> " + std::to_string(raw) + ")\n"},
        {"a scaled field's whole units", [&](Bytes& b) { fixtures::PutLe(b, fencingAt, raw + 100, 2); },
         "slot 1 hero 1: Fencing " + fencing(raw + 100) + " -> " + fencing(raw) + " (stored " +
             std::to_string(raw + 100) + " -> " + std::to_string(raw) + ")\n"},
    };
    // Each case starts from a fresh copy of the save, so the changes do not pile up in other.sav.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes other = save;
        c.change(other);
        fixtures::WriteAll(game / "other.sav", other);
        CliResult r = Run({"diff", "1", game / "other.sav"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Slot 1: " + SavePath() + " against " + (game / "other.sav") + "\n" + c.lines +
                             (c.lines.empty() ? "No differences.\n" : "1 difference.\n"));
    }
    // other.sav still holds the last case, so the document shows the single Fencing difference
    // with raw + 100 and raw as the stored values.
    const json doc = Parsed(Run({"diff", "1", game / "other.sav", "--json"}));
    ASSERT_EQ(doc["Differences"].size(), 1u);
    EXPECT_EQ(doc["Differences"][0]["Field"], "Fencing");
    EXPECT_EQ(doc["Differences"][0]["StoredBefore"], raw + 100);
    EXPECT_EQ(doc["Differences"][0]["StoredAfter"], raw);
    ExpectUntouched();
}

// A scaled field is shown and taken as its exact value: a fraction that the save holds exactly goes into
// the save as it is, by --set and by apply, and the report names what is stored.
TEST_F(Scripting, AScaledFieldTakesAFractionTheSaveHolds) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;  // apply's document
        const char* field;
        uint32_t stored;  // what the save holds of hero 2's field after
    };
    // Builds an apply document from the hero's own SaveFile that carries only hero 2's number and
    // one field; json::parse makes the value a JSON number, not a string.
    auto doc = [&](const std::string& field, const std::string& value) {
        json d = Parsed(Run({"hero", "1", "2", "--json"}));
        json changed = {{"format", 1}, {"Slot", 1}, {"SaveFile", d["SaveFile"]}, {"Heroes", json::array()}};
        changed["Heroes"].push_back({{"Hero", 2}, {field, json::parse(value)}});
        return changed.dump();
    };
    const Case cases[] = {
        {"hundredths by --set", {"hero", "1", "2", "--set", "Fencing=11.5"}, "", "Fencing", 1150},
        {"one hundredth", {"hero", "1", "2", "--set", "Accuracy=0.01"}, "", "Accuracy", 1},
        {"sixteenths by --set", {"hero", "1", "2", "--set", "Damage=41.5625"}, "", "Damage", 665},
        {"hundredths by apply", {"apply", "1", "-"}, doc("Fencing", "600.25"), "Fencing", 60025},
        {"sixteenths by apply", {"apply", "1", "-"}, doc("Damage", "0.0625"), "Damage", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The save is reset before each case so "before" is always the sample value.
        fixtures::WriteAll(SavePath(), save);
        const HeroField& field = c.field == std::string("Fencing")    ? HeroFieldNamed("Fencing")
                                 : c.field == std::string("Accuracy") ? HeroFieldNamed("Accuracy")
                                                                      : HeroFieldNamed("Damage");
        const size_t at = fixtures::HeroStart(2) + field.offset;
        // The field's stored value before the write, read little-endian from the baseline save.
        const uint32_t before = save[at] | uint32_t(save[at + 1]) << 8;
        CliResult r = c.input.empty() ? Run(c.args) : RunWith(c.input, c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Bytes after = fixtures::ReadAll(SavePath());
        EXPECT_EQ(after[at] | uint32_t(after[at + 1]) << 8, c.stored);
        // The report's first line names the exact values and, in brackets, the numbers stored.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
                  "slot 1 hero 2: " + std::string(c.field) + " " + Exact(before, field.scale) + " -> " +
                      Exact(c.stored, field.scale) + " (stored " + std::to_string(before) + " -> " +
                      std::to_string(c.stored) + ")");
        // Read back, the hero document holds the exact value as a JSON number equal to the one
        // Exact gives.
        EXPECT_EQ(Parsed(Run({"hero", "1", "2", "--json"}))[c.field], json::parse(Exact(c.stored, field.scale)));
    }
}

TEST_F(Scripting, RestoreDryRunTellsWhatWouldBePutBack) {
    // This write leaves the original copy as the only copy.
    ASSERT_EQ(Run({"hero", "1", "2", "--set", "Money=1"}).status, 0);
    const Bytes now = fixtures::ReadAll(SavePath());
    const std::vector<std::string> before = Backups();
    CliResult dry = Run({"restore", "1", "--original", "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    // The dry run takes no copy, so at(0) is still the original.
    const std::string original = Backups().at(0);
    // Read as the restore would change the save: from the value it holds now to the copy's.
    EXPECT_EQ(dry.out, "Slot 1: what " + original + " would change in " + SavePath() + "\nslot 1 hero 2: Money 1 -> " +
                           std::to_string(fixtures::SampleHero(2).money) +
                           "\n1 difference.\nDry run: " + fs::path(original).filename().string() +
                           " would be put back as " + SavePath() + " (slot 1); nothing written.\n");
    EXPECT_EQ(dry.err, "");
    EXPECT_EQ(fixtures::ReadAll(SavePath()), now);
    EXPECT_EQ(Backups(), before) << "no copy of the save taken";

    const json doc = Parsed(Run({"restore", "1", "--original", "--dry-run", "--json"}));
    EXPECT_EQ(doc["Against"], original);
    ASSERT_EQ(doc["Differences"].size(), 1u);
    // Before is the save's present value, After the copy's, so the dry run reads as the change the
    // restore would make.
    EXPECT_EQ(doc["Differences"][0]["Before"], 1) << "the save's value now";
    EXPECT_EQ(doc["Differences"][0]["After"], fixtures::SampleHero(2).money)
        << "the copy's, which the restore puts back";
    CliResult quiet = Run({"restore", "1", "--original", "-q"});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    // Without --dry-run the quiet restore writes the original back and prints nothing.
    EXPECT_EQ(fixtures::ReadAll(SavePath()), save) << "the quiet restore put the original back";
}

// RunTarvel is called directly so the run can claim a terminal on standard input; both commands
// that read "-" must refuse it with status 2.
TEST_F(Scripting, StandardInputFromATerminalIsRefused) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"import", "1", "1", "ring1", "-"}, std::vector<std::string>{"apply", "1", "-"}}) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> line = {"--game", game.Path()};
        line.insert(line.end(), args.begin(), args.end());
        std::istringstream in;
        std::ostringstream out, err;
        // Standard input is empty here; the run must refuse before reading from it.
        EXPECT_EQ(cli::RunTarvel(line, in, out, err, false, /*inIsTerminal=*/true), 2);
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find("standard input is a terminal"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("or give a FILE"), std::string::npos) << err.str();
        ExpectUntouched();
    }
}

// Every usage line names every option its command takes: --force among them where it writes into a save.
TEST_F(Scripting, UsageLinesAreComplete) {
    // Each usage text is compared as a prefix of the command's --help output, continuation line
    // included for hero.
    const std::pair<const char*, const char*> cases[] = {
        {"hero",
         "Usage: tarvel hero SLOT HERO [--set FIELD=VALUE ...] [--dry-run] [--force] [-q] [--json]\n"
         "       [--game DIR] [--wait SECONDS]\n"},
        {"apply", "Usage: tarvel apply SLOT FILE [--dry-run] [--force] [-q] [--json] [--game DIR] [--wait SECONDS]\n"},
        {"restore",
         "Usage: tarvel restore SLOT COPY|--original [--dry-run] [-q] [--json] [--game DIR] [--wait SECONDS]\n"},
        {"diff", "Usage: tarvel diff SLOT [COPY|--original|FILE] [--exit-code] [-q] [--json] [--game DIR]\n"},
        {"heroes", "Usage: tarvel heroes SLOT [--wide] [-q] [--json] [--game DIR]\n"},
        {"export", "Usage: tarvel export SLOT HERO ROW FILE [--overwrite] [--dry-run] [-q] [--json] [--game DIR]\n"},
        {"help", "Usage: tarvel help [COMMAND]\n"},
    };
    for (const auto& [command, usage] : cases) {
        // The help goes to standard output; only its start is compared.
        const std::string help = RunCli({command, "--help"}).out;
        EXPECT_EQ(help.substr(0, std::string(usage).size()), usage);
    }
}

}  // namespace
}  // namespace tarvel
