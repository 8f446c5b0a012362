// apply: a save changed from the JSON documents that heroes --json and items --json print. A document
// read back unchanged writes nothing; changes of several heroes or items go in one write with one backup
// and give the same bytes as the --set commands that make them; every refusal names its place in the
// document and leaves the files as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "CliRun.h"
#include "ItemTable.h"
#include "JsonReader.h"
#include "SaveFile.h"
#include "app/SaveGuard.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using nlohmann::json;

// Fixture: a game folder whose index names slots 1 and 3 and leaves slot 2 empty. Slot 1's save
// holds three equipped heroes, and slot 3 gets a second save. Tests that loop over cases call
// SetUp again to rewrite these files before each case.
class Apply : public ::testing::Test {
protected:
    void SetUp() override {
        index = fixtures::IndexOf({"Один", "", "Три"});
        save = fixtures::SaveWithHeroes(3, 31);
        fixtures::EquipHeroes(save, 3);
        fixtures::WriteAll(game / "TARVEL.SAV", index);
        fixtures::WriteAll(SaveOf(game, 1), save);
        fixtures::WriteAll(SaveOf(game, 3), fixtures::SaveWithHeroes(2, 3));
    }
    // Run passes the game folder through RunCliOn, while ApplyText names it with --game itself.
    CliResult Run(std::vector<std::string> args) { return RunCliOn(game.Path(), std::move(args)); }
    // apply of the document on standard input.
    CliResult ApplyText(const std::string& document, std::vector<std::string> more = {}) {
        // The file argument "-" makes apply read standard input, which is fed the document text;
        // extra options go after it.
        std::vector<std::string> args = {"--game", game.Path(), "apply", "1", "-"};
        args.insert(args.end(), more.begin(), more.end());
        return RunCliWithInput(args, document);
    }
    // A failing read command is only a non-fatal expectation here; json::parse then throws on
    // output that is no JSON.
    json Document(std::vector<std::string> args) {
        CliResult r = Run(std::move(args));
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out);
    }
    std::string SavePath() const { return SaveOf(game, 1); }
    // The lock file in the Backup folder is left out, so a lock is never counted as a backup; an
    // absent folder gives an empty list.
    std::vector<std::string> Backups() const {
        std::vector<std::string> names;
        if (fs::exists(fs::path(game / "Backup")))
            for (const auto& e : fs::directory_iterator(fs::path(game / "Backup")))
                if (e.path().filename() != kLockFileName) names.push_back(e.path().string());
        return names;
    }
    // The fixture's own bytes are the reference, so this holds only when nothing since SetUp has
    // written.
    void ExpectUntouched() const {
        EXPECT_EQ(fixtures::ReadAll(SavePath()), save);
        EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SAV"), index);
        EXPECT_TRUE(Backups().empty()) << "no backup for what wrote nothing";
    }

    fixtures::TempFolder game;
    Bytes index, save;
};

// Each read's output, fed back unchanged, must be a no-op: status 0, the one "Nothing saved" line,
// an empty error stream and no backup. read[2] is "--json" for the heroes read and the hero number
// for the items reads.
TEST_F(Apply, ADocumentReadBackUnchangedWritesNothing) {
    const std::vector<std::vector<std::string>> reads = {{"heroes", "1", "--json"},
                                                         {"items", "1", "1", "--json"},
                                                         {"items", "1", "2", "--json"},
                                                         {"items", "1", "3", "--json"}};
    for (const auto& read : reads) {
        SCOPED_TRACE(read[0] + " " + read[2]);
        CliResult r = ApplyText(Run(read).out);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Nothing saved: the bytes of " + SavePath() + " stay as they were (no field changes).\n");
        EXPECT_EQ(r.err, "");
        ExpectUntouched();
    }
}

// The document changed as a script changes it, and the --set commands that make the same change one by one.
struct Equivalent {
    // Shown in the scoped trace so that a failure names its case.
    const char* name;
    std::vector<std::string> read;  // the document's command
    // Applied to the parsed document to make the change under test.
    std::function<void(json&)> edit;
    // Each set is one CLI run, replayed on the original save to rebuild the expected bytes.
    std::vector<std::vector<std::string>> sets;
    // An empty list leaves the report unchecked.
    std::vector<std::string> report;  // the lines of apply's report before its backup
};

std::vector<Equivalent> Equivalents() {
    // The fixture's values for each hero, from which the expected "before" numbers in the reports
    // are built.
    const fixtures::HeroBytes h1 = fixtures::SampleHero(1), h2 = fixtures::SampleHero(2), h3 = fixtures::SampleHero(3);
    return {
        {"every hero's gold, as jq '.Heroes[].Money = 10000'",
         {"heroes", "1", "--json"},
         [](json& d) {
             for (json& h : d["Heroes"]) h["Money"] = 10000;
         },
         {{"hero", "1", "1", "--set", "Money=10000"},
          {"hero", "1", "2", "--set", "Money=10000"},
          {"hero", "1", "3", "--set", "Money=10000"}},
         {"slot 1 hero 1: Money " + std::to_string(h1.money) + " -> 10000",
          "slot 1 hero 2: Money " + std::to_string(h2.money) + " -> 10000",
          "slot 1 hero 3: Money " + std::to_string(h3.money) + " -> 10000"}},
        {"a class by name, a paired attribute and a scaled field of one hero, a level of another",
         {"heroes", "1", "--json"},
         [](json& d) {
             // The lower-case name still matches the class Воин: the report gives it capitalised,
             // and ClassID follows from 2 to 5.
             d["Heroes"][1]["ClassName"] = "воин";
             // Charisma2 moves with Charisma, so both rise by 5 in the report.
             d["Heroes"][1]["Charisma"] = d["Heroes"][1]["Charisma"].get<int>() + 5;
             // Fencing is scaled by 100: the document's 600 is stored as 60000, and the old value
             // is shown as the stored one divided by 100.
             d["Heroes"][1]["Fencing"] = 600;
             d["Heroes"][2]["Level"] = 13;
         },
         {{"hero", "1", "2", "--set", "ClassName=воин", "--set", "Charisma=" + std::to_string(h2.charisma + 5), "--set",
           "Fencing=600"},
          {"hero", "1", "3", "--set", "Level=13"}},
         {"slot 1 hero 2: ClassName Купец -> Воин", "slot 1 hero 2: ClassID 2 -> 5",
          "slot 1 hero 2: Charisma " + std::to_string(h2.charisma) + " -> " + std::to_string(h2.charisma + 5),
          "slot 1 hero 2: Charisma2 " + std::to_string(h2.charisma2) + " -> " + std::to_string(h2.charisma2 + 5),
          "slot 1 hero 2: Fencing " + Exact(h2.fencing, 100) + " -> 600 (stored " + std::to_string(h2.fencing) +
              " -> 60000)",
          "slot 1 hero 3: Level 3 -> 13"}},
        {"a hero with only the fields that change, the others left out",
         {"heroes", "1", "--json"},
         [](json& d) { d["Heroes"] = json::parse(R"([{"Hero": 1, "ClassID": 3}])"); },
         {{"hero", "1", "1", "--set", "ClassID=3"}},
         {"slot 1 hero 1: ClassName Храбрец -> Охотник", "slot 1 hero 1: ClassID 1 -> 3"}},
        // Hero 1's sword is item 3: type 2, bytes 1, 3, 3, values 12.5 and 2.75, words 1001 and 9.
        {"items of several rows: a float, a word, a carried entry's byte",
         {"items", "1", "1", "--json"},
         [](json& d) {
             // Equipment[4] is the sword row; JSON arrays count from 0 and row names from 1, so
             // Inventory[1] is inventory:2.
             d["Equipment"][4]["Value5"] = 40.25;
             d["Equipment"][4]["Word7"] = 900;
             d["Inventory"][1]["Byte3"] = 7;
         },
         {{"item", "1", "1", "sword", "--set", "Value5=40.25", "--set", "Word7=900"},
          {"item", "1", "1", "inventory:2", "--set", "Byte3=7"}},
         {"slot 1 hero 1 sword: Value5 12.5 -> 40.25", "slot 1 hero 1 sword: Word7 1001 -> 900",
          "slot 1 hero 1 inventory:2: Byte3 0 -> 7"}},
        {"a carried entry's type code that changes its kind, its values carried over",
         {"items", "1", "1", "--json"},
         [](json& d) { d["Inventory"][0]["Byte1"] = 2; },
         {{"item", "1", "1", "inventory:1", "--set", "Byte1=2"}},
         {}},
    };
}

// For each case: a fresh save and an empty Backup folder. A dry run must leave every file
// untouched and the real run must make one backup holding the original bytes. The dry run must
// report the same lines as the real run up to "Backup: ". Last, the --set commands replayed on the
// restored original must give the same bytes.
TEST_F(Apply, ChangesInOneWriteGiveTheBytesOfTheSets) {
    for (const Equivalent& c : Equivalents()) {
        SCOPED_TRACE(c.name);
        // The previous case changed slot 1's save; rerunning SetUp restores it, and removing
        // Backup makes the later count of one mean this run only.
        SetUp();
        fs::remove_all(fs::path(game / "Backup"));
        json doc = Document(c.read);
        c.edit(doc);

        CliResult dry = ApplyText(doc.dump(), {"--dry-run"});
        ASSERT_EQ(dry.status, 0) << dry.err;
        ExpectUntouched();

        CliResult r = ApplyText(doc.dump());
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> backups = Backups();
        ASSERT_EQ(backups.size(), 1u) << "one write, one backup";
        EXPECT_EQ(fixtures::ReadAll(backups[0]), save);
        std::string lines;
        for (const std::string& l : c.report) lines += l + "\n";
        if (!c.report.empty()) {
            // Only the report's first lines are compared, since later lines such as the backup's
            // path vary.
            EXPECT_EQ(r.out.substr(0, lines.size()), lines);
        }
        // Where "Backup: " is absent, find gives npos and substr keeps the whole text.
        EXPECT_EQ(dry.out.substr(0, r.out.find("Backup: ")), r.out.substr(0, r.out.find("Backup: ")))
            << "the dry run tells the same changes";
        const Bytes applied = fixtures::ReadAll(SavePath());
        EXPECT_NE(applied, save);

        // The sets must start from the same bytes the apply started from; their own backups come
        // after the count was checked.
        fixtures::WriteAll(SavePath(), save);
        for (const auto& set : c.sets) ASSERT_EQ(Run(set).status, 0) << Run(set).err;
        EXPECT_EQ(fixtures::ReadAll(SavePath()), applied) << "the same bytes as the --set commands";
    }
}

// With --json the report gives format 1, the command, Saved true and one change per hero, the
// third being hero 3's Money going to 10000; rereading the heroes confirms every Money.
TEST_F(Apply, ThePipelineWithItsReportAsJson) {
    json doc = Document({"heroes", "1", "--json"});
    for (json& h : doc["Heroes"]) h["Money"] = 10000;
    CliResult r = ApplyText(doc.dump(), {"--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const testing_json::Value report = testing_json::ParseJson(r.out);
    EXPECT_EQ(report["format"].number, 1);
    EXPECT_EQ(report["Command"].text, "apply");
    EXPECT_TRUE(report["Saved"].boolean);
    ASSERT_EQ(report["Changes"].items.size(), 3u);
    EXPECT_EQ(report["Changes"][2]["Hero"].number, 3);
    EXPECT_EQ(report["Changes"][2]["After"].number, 10000);
    const testing_json::Value heroes = testing_json::ParseJson(Run({"heroes", "1", "--json"}).out);
    for (const testing_json::Value& h : heroes["Heroes"].items) EXPECT_EQ(h["Money"].number, 10000);

    // The save now matches the document, so nothing changes, and -q also drops the "Nothing saved"
    // line.
    CliResult quiet = ApplyText(doc.dump(), {"-q"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "") << "nothing to change, and -q prints nothing";
}

// jq -a and other tools write every character beyond ASCII as \u escapes, surrogate pairs for those beyond
// the first plane: the document means the same.
TEST_F(Apply, EscapedTextsMeanTheirCharacters) {
    json doc = Document({"heroes", "1", "--json"});
    doc["Heroes"][0]["ClassName"] = "Воин";
    const std::string escaped = doc.dump(-1, ' ', /*ensure_ascii=*/true);
    ASSERT_EQ(escaped.find("Воин"), std::string::npos);
    ASSERT_NE(escaped.find("\\u0412"), std::string::npos);
    CliResult r = ApplyText(escaped);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "slot 1 hero 1: ClassName Храбрец -> Воин");

    // The surrogate pair decodes to the four UTF-8 bytes F0 9F 98 80 and is refused as no class
    // name. The error is compared only up to " (\xD0", where the list of Cyrillic class names
    // starts.
    CliResult emoji = ApplyText(R"({"format": 1, "Slot": 1, "SaveFile": "TARVEL.SA0", "Heroes": [{"Hero": 1, )"
                                R"("ClassName": "\ud83d\ude00"}]})");
    EXPECT_EQ(emoji.status, cli::kExitFailed);
    EXPECT_EQ(emoji.err.substr(0, emoji.err.find(" (\xD0")),
              "tarvel: Heroes[0].ClassName (hero 1): no class is named \"\xF0\x9F\x98\x80\"");
}

TEST_F(Apply, ADocumentFromAFile) {
    json doc = Document({"items", "1", "2", "--json"});
    doc["Equipment"][4]["Byte2"] = 200;
    // The document is written pretty-printed, indented by 2, and turned into the byte vector that
    // WriteAll takes.
    fixtures::WriteAll(game / "items.json", [&] {
        const std::string text = doc.dump(2);
        return Bytes(text.begin(), text.end());
    }());
    CliResult r = Run({"apply", "1", game / "items.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "slot 1 hero 2 sword: Byte2 2 -> 200");

    // A missing document file fails with kExitFailed and the file's own path in the message.
    CliResult missing = Run({"apply", "1", game / "none.json"});
    EXPECT_EQ(missing.status, cli::kExitFailed);
    EXPECT_EQ(missing.err.substr(0, missing.err.find('\n')), "tarvel: " + (game / "none.json") + ": File not found.");
}

// Windows editors often save UTF-8 with a byte-order mark in front: the document is the same, from a file
// and from standard input.
TEST_F(Apply, ADocumentBehindAByteOrderMarkIsTheDocument) {
    json doc = Document({"heroes", "1", "--json"});
    doc["Heroes"][1]["Money"] = 4321;
    // EF BB BF is the UTF-8 byte-order mark.
    const std::string text = "\xEF\xBB\xBF" + doc.dump(2);
    fixtures::WriteAll(game / "heroes.json", Bytes(text.begin(), text.end()));
    const std::function<CliResult()> reads[] = {
        [&] {
            return Run({"apply", "1", game / "heroes.json"});
        },
        [&] { return ApplyText(text); },
    };
    for (const auto& apply : reads) {
        // Each way of reading starts from the fixture save with no backups, so each must report
        // Money going from 2007 and leave exactly one backup.
        SetUp();
        fs::remove_all(fs::path(game / "Backup"));
        CliResult r = apply();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "slot 1 hero 2: Money 2007 -> 4321");
        EXPECT_EQ(json::parse(Run({"hero", "1", "2", "--json"}).out)["Money"], 4321);
        EXPECT_EQ(Backups().size(), 1u);
    }
}

TEST_F(Apply, StandardInputFromATerminalIsRefused) {
    std::istringstream in;
    std::ostringstream out, err;
    // RunTarvel is called directly so that standard input can be marked a terminal; apply from "-"
    // refuses with status 2 instead of waiting for input.
    const int status =
        cli::RunTarvel({"--game", game.Path(), "apply", "1", "-"}, in, out, err, false, /*inIsTerminal=*/true);
    EXPECT_EQ(status, 2);
    // The colon of "tarvel: " sits at index 6, so searching from 8 finds the next colon and cuts
    // the line there.
    EXPECT_EQ(err.str().substr(0, err.str().find(':', 8)),
              "tarvel: apply from - reads the document from standard input, and standard input is a terminal");
    ExpectUntouched();
}

// Each case edits a freshly read document. The refusal must have failed status and empty output,
// with stderr's first line equal to "tarvel: " plus the expected text, and every file left as it
// was.
TEST_F(Apply, RefusalsNameTheirPlaceInTheDocument) {
    struct Case {
        std::vector<std::string> read;
        std::function<void(json&)> edit;
        std::string err;  // the first line, after "tarvel: "
    };
    const Case cases[] = {
        {{"heroes", "1", "--json"},
         [](json& d) { d["Heroes"][2]["Level"] = 70000; },
         "Heroes[2].Level (hero 3): 70000 is above 13; nothing written."},
        // A number of more digits than any field takes is out of range all the same ("@DIGITS" stands for the
        // number written as it is, which the JSON library would write as a float).
        {{"heroes", "1", "--json"},
         [](json& d) { d["Heroes"][2]["Level"] = "@99999999999999999999999"; },
         "Heroes[2].Level (hero 3): 99999999999999999999999 is above 13; nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d["Heroes"][2]["Level"] = "@-99999999999999999999999"; },
         "Heroes[2].Level (hero 3): -99999999999999999999999 is below 0; nothing written."},
        {{"items", "1", "1", "--json"},
         [](json& d) { d["Equipment"][4]["Word7"] = "@18446744073709551616"; },
         "Equipment[4].Word7 (hero 1 sword): 18446744073709551616 is above 65535; nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d["Heroes"][0]["Money"] = 1.5; },
         "Heroes[0].Money (hero 1): 1.5 is not a whole number; nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d["Heroes"][0]["Money"] = "5"; },
         "Heroes[0].Money (hero 1): a string where a number belongs; nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d["Heroes"][1]["Mony"] = 5; },
         "Heroes[1].Mony (hero 2): an unknown key (did you mean Money?); nothing written."},
        {{"heroes", "1", "--json"}, [](json& d) { d["Colour"] = 5; }, "Colour: an unknown key; nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d["Heroes"][0]["Charisma2"] = 1; },
         "Heroes[0].Charisma2 (hero 1): 1 is not what the save holds (" +
             std::to_string(fixtures::SampleHero(1).charisma2) + "): it moves with Charisma; nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d["Heroes"][0]["FencingRaw"] = 1; },
         "Heroes[0].FencingRaw (hero 1): 1 is not what the save holds (" +
             std::to_string(fixtures::SampleHero(1).fencing) +
             "): the save's own value, which Fencing sets; nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d["HeroCount"] = 4; },
         "HeroCount: 4 is not what the save holds (3): the heroes in use; nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d["Heroes"][0]["Hero"] = 4; },
         "Heroes[0].Hero: 4 is above 3; nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d["Heroes"][1]["Hero"] = 1; },
         "Heroes[1].Hero: hero 1 comes twice; nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d["Heroes"][0]["ClassName"] = "Маг"; },
         "Heroes[0].ClassName (hero 1): no class is named \"Маг\" (Храбрец, Купец, Охотник, Вождь, Воин); nothing "
         "written."},
        {{"heroes", "1", "--json"},
         [](json& d) {
             d["Heroes"][0]["ClassName"] = "Воин";
             d["Heroes"][0]["ClassID"] = 2;
         },
         "Heroes[0].ClassID (hero 1): 2 is another class than ClassName names (5); nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d["format"] = 2; },
         "format: 2 is not the format this tarvel reads (1); nothing written."},
        {{"heroes", "3", "--json"}, [](json&) {}, "Slot: the document is of slot 3, not of slot 1; nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d["SaveFile"] = "TARVEL.SA4"; },
         "SaveFile: the document is of TARVEL.SA4, and slot 1's save is TARVEL.SA0; nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d.erase("Slot"); },
         "Slot: the document has no \"Slot\"; nothing written."},
        {{"slots", "--json"},
         [](json&) {},
         "standard input is neither a document of tarvel heroes SLOT --json (with \"Heroes\") nor of tarvel items "
         "SLOT HERO --json (with \"Equipment\" or \"Inventory\"); nothing written."},
        // Hero 1's sword is item 3; its record lies at 4424 + 16 * 3.
        {{"items", "1", "1", "--json"},
         [](json& d) { d["Equipment"][4]["FileOffset"] = 4424; },
         "Equipment[4].FileOffset (hero 1 sword): 4424 is not what the save holds (4472): the place of sword's record "
         "in the "
         "save; nothing written."},
        {{"items", "1", "1", "--json"},
         [](json& d) { d["Equipment"][4]["Byte2"] = 256; },
         "Equipment[4].Byte2 (hero 1 sword): 256 is above 255; nothing written."},
        {{"items", "1", "1", "--json"},
         [](json& d) { d["Equipment"][4]["Kind"] = "integer"; },
         "Equipment[4].Kind (hero 1 sword): \"integer\" is not the kind of sword (\"float\"): it follows the slot or "
         "Byte1; "
         "nothing written."},
        {{"items", "1", "1", "--json"},
         [](json& d) { d["Equipment"][4]["HoldsItem"] = false; },
         "Equipment[4].HoldsItem (hero 1 sword): false is not what the save holds: it follows FileOffset; nothing "
         "written."},
        {{"items", "1", "1", "--json"},
         [](json& d) { d["Inventory"][0]["Value5"] = 1.5; },
         "Inventory[0].Value5 (hero 1 inventory:1): 1.5 is not a whole number from -2147483648 to 2147483647, as the "
         "values of type "
         "code 9 are; nothing written."},
        {{"items", "1", "1", "--json"},
         [](json& d) { d["Equipment"][4]["Row"] = "swrd"; },
         "Equipment[4].Row: unknown row \"swrd\" (did you mean sword?); nothing written."},
        // A NUL (\u0000) in a key or a text is shown escaped, and the refusal goes on after it.
        {{"heroes", "1", "--json"},
         [](json& d) { d["Heroes"][1][std::string("Mo\0ny", 5)] = 5; },
         "Heroes[1].Mo\\x00ny (hero 2): an unknown key; nothing written."},
        {{"heroes", "1", "--json"},
         [](json& d) { d["Heroes"][0]["ClassName"] = std::string("Ma\0g", 4); },
         "Heroes[0].ClassName (hero 1): no class is named \"Ma\\x00g\" (Храбрец, Купец, Охотник, Вождь, Воин); nothing "
         "written."},
        {{"items", "1", "1", "--json"},
         [](json& d) { d["Equipment"][4]["Row"] = std::string("sw\0rd", 5); },
         "Equipment[4].Row: unknown row \"sw\\x00rd\" (did you mean sword?); nothing written."},
        {{"items", "1", "1", "--json"},
         [](json& d) { d["Equipment"][5]["Row"] = "sword"; },
         "Equipment[5].Row: \"sword\" comes twice; nothing written."},
        {{"items", "1", "1", "--json"},
         [](json& d) { d["Inventory"][0]["Row"] = "helm"; },
         "Inventory[0].Row: \"helm\" is no row of Inventory; nothing written."},
        {{"items", "1", "1", "--json"},
         [](json& d) { d["InventoryMax"] = 5; },
         "InventoryMax: 5 is not what the save holds (4): the entries in use; nothing written."},
        // Hero 2's helm is empty, and so is hero 1's inventory entry 3.
        {{"items", "1", "2", "--json"},
         [](json& d) { d["Equipment"][1]["Byte2"] = 9; },
         "Equipment[1] (hero 2 helm): helm of hero 2 holds no item, so a change of it has no place in the save; "
         "nothing written."},
        {{"items", "1", "1", "--json"},
         [](json& d) { d["Inventory"][2]["Word8"] = 9; },
         "Inventory[2] (hero 1 inventory:3): inventory:3 of hero 1 holds no item, so a change of it has no place in "
         "the save; nothing "
         "written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        json doc = Document(c.read);
        c.edit(doc);
        std::string text = doc.dump();
        // Swaps a "@DIGITS" string for its bare digits so the text holds a number too long for the
        // JSON library. For "@-5" at position p, the closing quote is at p + 4: the five
        // characters from p give way to the two from p + 2, which read -5. Only the first such
        // string is swapped.
        if (const size_t at = text.find("\"@"); at != std::string::npos)
            text.replace(at, text.find('"', at + 1) + 1 - at, text.substr(at + 2, text.find('"', at + 1) - at - 2));
        CliResult r = ApplyText(text);
        EXPECT_EQ(r.status, cli::kExitFailed);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "tarvel: " + c.err);
        ExpectUntouched();
    }
}

// Texts refused before they are read as a document. The whole stderr must match, and no Backup
// folder may appear at all, not even for the lock file that Backups() leaves out.
TEST_F(Apply, TextsThatAreNoDocumentAreRefused) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "standard input is not a JSON document: line 1, column 1: the document ends before its value"},
        {"{\"format\": 1,\n \"Slot\": 1,,}",
         "standard input is not a JSON document: line 2, column 12: expected a key in quotes"},
        {"{\"format\": 1, \"format\": 1}",
         "standard input is not a JSON document: line 1, column 15: the key \"format\" comes twice"},
        {"[1]", "standard input holds an array, not the document of tarvel heroes --json or tarvel items --json"},
        {std::string(40, '[') + std::string(40, ']'),
         "standard input is not a JSON document: line 1, column 33: nested deeper than 32"},
        {"{\"a\": \"\xff\"}", "standard input is not a JSON document: line 1, column 8: a byte that is not UTF-8"},
        {"{\"format\": 1} x", "standard input is not a JSON document: line 1, column 15: text after the document"},
        {"{\"format\": 1}{}", "standard input is not a JSON document: line 1, column 14: text after the document"},
        {"{\"format\": 01}", "standard input is not a JSON document: line 1, column 14: a number with a leading zero"},
        {"{\"format\": -01}", "standard input is not a JSON document: line 1, column 15: a number with a leading zero"},
        {"{\"format\": 1.}", "standard input is not a JSON document: line 1, column 14: expected digits after '.'"},
        {"{\"format\": 1.e5}", "standard input is not a JSON document: line 1, column 14: expected digits after '.'"},
        {"{\"a\": \"\x1f\"}",
         "standard input is not a JSON document: line 1, column 8: a control character in a string"},
        {"{\"a\x1f\": 1}", "standard input is not a JSON document: line 1, column 4: a control character in a string"},
        {"{\"a\": \"\\ud800\\n\"}",
         "standard input is not a JSON document: line 1, column 14: a \\u escape of a lone high surrogate"},
        {"{\"a\": \"\\ud800\\u0041\"}",
         "standard input is not a JSON document: line 1, column 20: a \\u escape of a lone high surrogate"},
        // A byte-order mark is taken at the start only, once, and places count from behind it.
        {"\xEF\xBB\xBF", "standard input is not a JSON document: line 1, column 1: the document ends before its value"},
        {"\xEF\xBB\xBF{\"format\": 1,,}",
         "standard input is not a JSON document: line 1, column 14: expected a key in quotes"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "standard input is not a JSON document: line 1, column 1: expected a value"},
        {"{\"format\": 1,\xEF\xBB\xBF}",
         "standard input is not a JSON document: line 1, column 14: expected a key in quotes"},
    };
    // Columns count from 1 and from the first byte after a leading byte-order mark. In {"format":
    // 1} x the x is at column 15, and in the text with ,, behind a mark the second comma is at
    // column 14.
    for (const auto& [text, err] : cases) {
        SCOPED_TRACE(text);
        CliResult r = ApplyText(text);
        EXPECT_EQ(r.status, cli::kExitFailed);
        EXPECT_EQ(r.err, "tarvel: " + err + "; nothing written.\n");
        ExpectUntouched();
        EXPECT_FALSE(fs::exists(fs::path(game / "Backup"))) << "a text that is no document takes no lock";
    }
}

}  // namespace
}  // namespace tarvel
