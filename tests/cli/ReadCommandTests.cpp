// The reading commands against game folders built in code: slots, heroes and items, as text and as JSON.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "CliRun.h"
#include "ItemTable.h"
#include "JsonReader.h"
#include "SaveFile.h"

namespace tarvel {
namespace {

using fixtures::Bytes;
using testing_json::ParseJson;
using testing_json::Value;

// Splits a line on any run of whitespace, so table rows compare word by word whatever their column
// padding; a blank line gives an empty vector.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Each test gets its own temporary game folder in game; WriteIndex and WriteSave fill it and Run
// points the command line at it, so no test sees another test's files.
class ReadCommands : public ::testing::Test {
protected:
    void WriteIndex(const Bytes& index) { fixtures::WriteAll(game / "TARVEL.SAV", index); }
    void WriteSave(int slot, const Bytes& save) { fixtures::WriteAll(SaveOf(game, slot), save); }
    // Runs the command line with its game folder set to this test's folder and collects the exit
    // status, standard output and standard error.
    CliResult Run(std::vector<std::string> args) { return RunCliOn(game.Path(), std::move(args)); }
    // A nonzero status is recorded as a failure with standard error as its message, but standard
    // output is still parsed so that the caller's checks still run.
    static Value Json(const CliResult& r) {
        EXPECT_EQ(r.status, 0) << r.err;
        return ParseJson(r.out);
    }

    fixtures::TempFolder game;
};

TEST_F(ReadCommands, SlotsShowTheNamesAsTheChooserDoes) {
    Bytes index = fixtures::IndexOf({"Один", "Ёлки \"у\" брода\\", "", "Три", "", "", "Last stand"});
    // Slot 4's name stops at its first NUL byte; slot 5 begins with one and counts as empty; slot 6 holds
    // a control character.
    index[150 + 3] = 0;
    // The 'X' after the NUL is not part of the name, so slot 4 still reads "Три".
    index[150 + 4] = 'X';
    index[200] = 0;
    // The 'Y' after a leading NUL does not make slot 5 non-empty.
    index[201] = 'Y';
    // A lone 0x01 counts as a name: slot 6 is not empty, and its JSON name is that single byte.
    index[250] = 0x01;
    WriteIndex(index);
    WriteSave(1, fixtures::SaveWithHeroes(1, 1));
    WriteSave(3, fixtures::SaveWithHeroes(1, 3));  // a save in an empty slot still opens
    // Saves exist only for slots 1, 3 and 7, which are exactly the slots whose Opens is true
    // below.
    WriteSave(7, fixtures::SaveWithHeroes(2, 7));

    // Opens is true exactly where a save file was written, whatever the index says about the name.
    struct Expected {
        const char* name;
        bool empty, opens;
    };
    // JSON gives an empty slot no name; the table shows it as the slot chooser does.
    const Expected expected[10] = {
        {"Один", false, true},       {"Ёлки \"у\" брода\\", false, false},
        {nullptr, true, true},       {"Три", false, false},
        {nullptr, true, false},      {"\x01", false, false},
        {"Last stand", false, true}, {nullptr, true, false},
        {nullptr, true, false},      {nullptr, true, false},
    };
    Value doc = Json(Run({"slots", "--json"}));
    EXPECT_EQ(doc["GameFolder"].text, game.Path());
    EXPECT_TRUE(doc["IndexOpens"].boolean);
    ASSERT_EQ(doc["Slots"].items.size(), 10u);
    // Slot k's save file is TARVEL.SA followed by the digit k-1: slot 1 gives TARVEL.SA0 and slot
    // 10 gives TARVEL.SA9.
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        const Value& s = doc["Slots"][size_t(k - 1)];
        EXPECT_EQ(s["Slot"].number, k);
        EXPECT_EQ(s["SaveFile"].text, std::string("TARVEL.SA") + char('0' + k - 1));
        // A nullptr in the expected table means Name must be JSON null, not an empty string.
        if (expected[k - 1].name == nullptr) {
            EXPECT_EQ(s["Name"].type, Value::Type::Null);
        } else {
            EXPECT_EQ(s["Name"].type, Value::Type::String);
            EXPECT_EQ(s["Name"].text, expected[k - 1].name);
        }
        EXPECT_EQ(s["Empty"].boolean, expected[k - 1].empty);
        EXPECT_EQ(s["Opens"].boolean, expected[k - 1].opens);
    }

    CliResult text = Run({"slots"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "Game folder: " + game.Path() + "\n") << "a folder other than the default is told";
    // Each text row holds the slot, its save file, whether the save opens, and the name. An empty
    // slot shows "- пусто -" whether its save opens (slot 3) or not (slot 10).
    EXPECT_NE(text.out.find("1     TARVEL.SA0  yes    Один\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("3     TARVEL.SA2  yes    - пусто -\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("10    TARVEL.SA9  no     - пусто -\n"), std::string::npos) << text.out;
}

TEST_F(ReadCommands, SlotsWithoutAnIndexAreAllEmpty) {
    // There is a save but no index. The folder still counts as a game folder, so slots succeeds
    // while it reports the missing index on standard error.
    WriteSave(2, fixtures::SaveWithHeroes(1, 2));
    CliResult r = Run({"slots", "--json"});
    Value doc = Json(r);
    // Without an index, every slot reads as empty with a null name, even slot 2, whose save
    // exists.
    EXPECT_FALSE(doc["IndexOpens"].boolean);
    for (const Value& s : doc["Slots"].items) {
        EXPECT_EQ(s["Name"].type, Value::Type::Null);
        EXPECT_TRUE(s["Empty"].boolean);
    }
    // The missing index is reported as "tarvel: " followed by its path and ": File not found.",
    // and the command still exits 0.
    EXPECT_NE(r.err.find("tarvel: " + (game / "TARVEL.SAV") + ": File not found."), std::string::npos) << r.err;
}

// A folder without the index and without any save is not a game folder: every command says so.
TEST_F(ReadCommands, AFolderWithoutTheGamesFilesIsRefused) {
    fixtures::WriteAll(game / "notes.txt", Bytes{'x'});
    // Path() ends with a separator, and the message names the folder without it, so the last
    // character is dropped.
    const std::string folder = game.Path().substr(0, game.Path().size() - 1);
    // The list holds read commands and one write, hero --set. The write must be refused before it
    // creates anything.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"slots"},
                                               {"slots", "--json"},
                                               {"heroes", "1"},
                                               {"backups", "1"},
                                               {"hero", "1", "1", "--set", "Money=1"}}) {
        SCOPED_TRACE(args[0]);
        CliResult r = Run(args);
        EXPECT_EQ(r.status, cli::kExitFailed);
        const std::string message = "no game files in " + folder +
                                    ": neither the slot index TARVEL.SAV nor any save TARVEL.SA0 to TARVEL.SA9.\nCheck "
                                    "the folder given with --game.";
        // Only the slots --json case asks for a document; every other case must leave standard
        // output empty.
        if (args.back() == "--json") {
            // The failure is a document too, where the slots would have been.
            const Value doc = ParseJson(r.out);
            EXPECT_EQ(doc["Outcome"].text, "failed");
            EXPECT_EQ(doc["Message"].text, message);
        } else {
            EXPECT_EQ(r.out, "");
        }
        // Standard error may begin with the "Game folder:" line, so only the part from "tarvel: "
        // onward is compared.
        EXPECT_EQ(r.err.substr(r.err.find("tarvel: ")), "tarvel: " + message + "\n");
    }
    // The refusal comes before any command creates the Backup folder.
    EXPECT_FALSE(fixtures::Exists(game / "Backup")) << "nothing written, not even the lock";
}

TEST_F(ReadCommands, AShortIndexIsAFailedRead) {
    // 120 bytes of 'A' are too short for the index as read. So slots fails with kExitFailed and
    // prints no partial table on standard output.
    WriteIndex(Bytes(120, 'A'));
    CliResult r = Run({"slots"});
    EXPECT_EQ(r.status, cli::kExitFailed);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Game folder: " + game.Path() + "\ntarvel: " + (game / "TARVEL.SAV") +
                         ": Read beyond end of file.\nThe file is shorter than the game writes it: it may be "
                         "damaged, or not the game's.\n");
}

TEST_F(ReadCommands, HeroesAreReadUpToTheFirstRecordNotInUse) {
    WriteIndex(fixtures::IndexOf({"Один"}));
    // The counts cover no heroes, one hero, a few heroes, and the full ten.
    for (int count : {0, 1, 3, 10}) {
        SCOPED_TRACE(count);
        Bytes save = fixtures::SaveWithHeroes(count, 5);
        // Hero count+2 is written with record count+1 left unused between it and the real heroes,
        // so a reader that went on past the gap would report one hero too many. With ten heroes
        // the table is full and nothing is added.
        if (count < 9) fixtures::PutHero(save, count + 2, fixtures::SampleHero(count + 2));  // beyond the end
        WriteSave(1, save);
        Value doc = Json(Run({"heroes", "1", "--json"}));
        // HeroCount and the length of Heroes both equal count: for count 3 both are 3, even though
        // hero 5 is in the file.
        EXPECT_EQ(doc["HeroCount"].number, count);
        ASSERT_EQ(doc["Heroes"].items.size(), size_t(count));
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(n);
            const fixtures::HeroBytes h = fixtures::SampleHero(n);
            const Value& j = doc["Heroes"][size_t(n - 1)];
            // Accuracy and Fencing are their stored words divided by 100, and Damage is its stored
            // word divided by 16; for example, a stored damage of 40 reads 2.5. The Raw fields
            // carry the stored words unchanged.
            const std::pair<const char*, double> fields[] = {
                {"Hero", n},
                {"ClassID", h.classId},
                {"Level", h.level},
                {"Money", h.money},
                {"XP", h.xp},
                {"FreeXP", h.freeXp},
                {"Charisma", h.charisma},
                {"Charisma2", h.charisma2},
                {"Strength", h.strength},
                {"Strength2", h.strength2},
                {"Dexterity", h.dexterity},
                {"Dexterity2", h.dexterity2},
                {"Endurance", h.endurance},
                {"Endurance2", h.endurance2},
                {"Accuracy", h.accuracy / 100.0},
                {"Fencing", h.fencing / 100.0},
                {"Identification", h.identification},
                {"Bargain", h.bargain},
                {"Sorcery", h.sorcery},
                {"Smithy", h.smithy},
                {"Construction", h.construction},
                {"BaseSH", h.baseSh},
                {"Poisoning", h.poisoning},
                {"Damage", h.damage / 16.0},
                {"FencingRaw", h.fencing},
                {"AccuracyRaw", h.accuracy},
                {"DamageRaw", h.damage},
            };
            for (auto [name, value] : fields) EXPECT_EQ(j[name].number, value) << name;
            // The JSON must hold exactly these fields plus ClassName, so any field added to the
            // output must also be added to this list.
            EXPECT_EQ(j.members.size(), std::size(fields) + 1) << "and ClassName";
        }
        // Class names are checked only where a sample hero exists: hero 1 for any count above
        // zero, and hero 5 from five heroes on.
        if (count >= 1) {
            EXPECT_EQ(doc["Heroes"][0]["ClassName"].text, "Храбрец");
        }
        if (count >= 5) {
            EXPECT_EQ(doc["Heroes"][4]["ClassName"].text, "Воин");
        }
    }
}

// The table without --wide fits a terminal of 120 columns even with the widest values of each field, and
// keeps the fields that the wide one shows in the same places.
TEST_F(ReadCommands, TheHeroesTableFits120Columns) {
    WriteIndex(fixtures::IndexOf({"Один"}));
    Bytes save = fixtures::SaveWithHeroes(10, 6);
    for (int n = 1; n <= 10; ++n) {
        fixtures::HeroBytes h = fixtures::SampleHero(n);
        // Class 1 is named by the file's comment, not by this check; the test only needs every row
        // to carry it.
        h.classId = 1;  // the longest class name
        h.level = 13;
        // INT32_MIN has the longest text of any 32-bit integer, "-2147483648", at eleven
        // characters. 65535 is the widest 16-bit value.
        h.money = h.xp = h.freeXp = INT32_MIN;
        h.fencing = h.accuracy = h.damage = 65535;
        h.charisma = h.strength = h.dexterity = h.endurance = 65535;
        fixtures::PutHero(save, n, h);
    }
    WriteSave(1, save);
    // As a terminal gets it, with the hint at --wide.
    CliResult r;
    std::istringstream nothing;
    std::ostringstream out, err;
    // RunTarvel is called directly rather than through Run so that outIsTerminal can be true. In
    // that mode this test expects the output to end with the hint at --wide.
    r.status = cli::RunTarvel({"--game", game.Path(), "heroes", "1"}, nothing, out, err, /*outIsTerminal=*/true);
    r.out = out.str();
    r.err = err.str();
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    size_t count = 0;
    // Width counts UTF-8 characters: bytes of the form 10xxxxxx continue a character and are
    // skipped, so "Воин", at eight bytes, counts as 4.
    for (std::string line; std::getline(lines, line); ++count) {
        // Columns, not bytes: the class names are Cyrillic.
        const size_t columns =
            size_t(std::count_if(line.begin(), line.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
        EXPECT_LE(columns, 120u) << line;
    }
    EXPECT_EQ(count, 12u) << "the header, ten heroes and the hint at --wide";
    EXPECT_NE(r.out.find("-2147483648"), std::string::npos);
    EXPECT_NE(r.out.find("tarvel heroes 1 --wide"), std::string::npos);
    // Unlike the narrow table, the JSON keeps every field, such as Smithy and FreeXP.
    const Value doc = Json(Run({"heroes", "1", "--json"}));
    EXPECT_TRUE(doc["Heroes"][0].Has("Smithy")) << "JSON stays complete";
    EXPECT_TRUE(doc["Heroes"][0].Has("FreeXP"));
}

TEST_F(ReadCommands, HeroesAsATable) {
    WriteIndex(fixtures::IndexOf({"Один"}));
    WriteSave(1, fixtures::SaveWithHeroes(2, 5));
    // --wide asks for every field. Output here is not a terminal, and the test expects exactly a
    // header and two hero rows.
    CliResult r = Run({"heroes", "1", "--wide"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string header, first, second, rest;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_FALSE(std::getline(lines, rest));
    // Words is taken as a plain function pointer, so words(x) below is just Words(x).
    auto words = Words;
    const std::vector<std::string> names = {"Hero",      "ClassName",    "ClassID",        "Level",     "Money",
                                            "XP",        "FreeXP",       "Charisma",       "Charisma2", "Strength",
                                            "Strength2", "Dexterity",    "Dexterity2",     "Endurance", "Endurance2",
                                            "Accuracy",  "Fencing",      "Identification", "Bargain",   "Sorcery",
                                            "Smithy",    "Construction", "BaseSH",         "Poisoning", "Damage"};
    // The wide header lists the same names as the JSON, with ClassName second and without the Raw
    // columns.
    EXPECT_EQ(words(header), names);
    const fixtures::HeroBytes h = fixtures::SampleHero(2);
    // These are hero 2's values. In the sample, the hero number, ClassID and Level are all 2, and
    // the class is "Купец".
    const std::vector<std::string> values = {"2",
                                             "Купец",
                                             "2",
                                             "2",
                                             std::to_string(h.money),
                                             std::to_string(h.xp),
                                             std::to_string(h.freeXp),
                                             std::to_string(h.charisma),
                                             std::to_string(h.charisma2),
                                             std::to_string(h.strength),
                                             std::to_string(h.strength2),
                                             std::to_string(h.dexterity),
                                             std::to_string(h.dexterity2),
                                             std::to_string(h.endurance),
                                             std::to_string(h.endurance2),
                                             Exact(h.accuracy, 100),
                                             Exact(h.fencing, 100),
                                             std::to_string(h.identification),
                                             std::to_string(h.bargain),
                                             std::to_string(h.sorcery),
                                             std::to_string(h.smithy),
                                             std::to_string(h.construction),
                                             std::to_string(h.baseSh),
                                             std::to_string(h.poisoning),
                                             Exact(h.damage, 16)};
    // Only the second hero's row is compared; the first is read to reach it.
    EXPECT_EQ(words(second), values);
}

TEST_F(ReadCommands, ItemsShowEveryFieldWithFloatsAsFloats) {
    Bytes save = fixtures::SaveWithHeroes(3, 9);
    fixtures::EquipHeroes(save, 3);
    // Hero 3's sword: a NaN and a value beyond the 32-bit integers; its amulet a negative integer.
    fixtures::PutItem(save, 81 + 2,
                      {.byte1 = fixtures::kSword,
                       .byte2 = 200,
                       .value5 = 0x7FC00000u,
                       .value6 = fixtures::FloatBits(3e20f),
                       .word7 = 65535});
    WriteIndex(fixtures::IndexOf({"Один"}));
    WriteSave(1, save);

    Value doc = Json(Run({"items", "1", "3", "--json"}));
    EXPECT_EQ(doc["Hero"].number, 3);
    // InventoryMax is 4, matching the four Inventory entries checked below.
    EXPECT_EQ(doc["InventoryMax"].number, 4);
    const char* rows[] = {"amulet", "helm",   "plate", "shield", "sword",     "axe",
                          "bow",    "arrows", "ring1", "ring2",  "bracelet1", "bracelet2"};
    ASSERT_EQ(doc["Equipment"].items.size(), 12u);
    // The twelve equipment rows always come in this fixed order, which differs from their order in
    // the file.
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(doc["Equipment"][i]["Row"].text, rows[i]);

    // Hero 3's items are 81.., in the lists' order: axe, bow, sword, plate, helm, shield, amulet, ...
    const Value& sword = doc["Equipment"][4];
    // FileOffset is 4424 plus 16 bytes per item index: 4424 + 16 × 83 = 5752 for the sword.
    EXPECT_EQ(sword["FileOffset"].number, 4424 + 16 * 83);
    EXPECT_EQ(sword["Kind"].text, "float");
    EXPECT_EQ(sword["Byte1"].number, fixtures::kSword);
    EXPECT_EQ(sword["Byte2"].number, 200);
    // A NaN has no JSON number form, so Value5 comes back as the string "NaN".
    EXPECT_EQ(sword["Value5"].type, Value::Type::String);
    EXPECT_EQ(sword["Value5"].text, "NaN");
    EXPECT_EQ(sword["Value6"].text, "3e+20");
    // Parsing the text back must give the very same float, so the text may not be rounded to fewer
    // digits than the float needs.
    EXPECT_EQ(std::stof(sword["Value6"].text), 3e20f) << "the shortest text of the float itself";
    EXPECT_EQ(sword["Word7"].number, 65535);

    const Value& helm = doc["Equipment"][1];
    // The helm is item 85, at 4424 + 16 × 85 = 5784, as the table row below confirms.
    EXPECT_EQ(helm["Value5"].text, "37.5") << "12.5 × 3, as a JSON number";
    EXPECT_EQ(helm["Value6"].text, "4.75");
    EXPECT_EQ(helm["Byte4"].number, fixtures::kHelm + 1);
    // The table row below shows Byte1, which is kHelm, as 4. So Word8 is 7 × 3 + 4 = 25, and Byte4
    // is 4 + 1 = 5.
    EXPECT_EQ(helm["Word8"].number, 7 * 3 + fixtures::kHelm);

    const Value& amulet = doc["Equipment"][0];
    EXPECT_EQ(amulet["Kind"].text, "integer");
    EXPECT_EQ(amulet["Value5"].number, 306);
    EXPECT_EQ(amulet["Value6"].number, -15);
    // HoldsItem is true for an integer-kind item as well as a float one.
    EXPECT_TRUE(amulet["HoldsItem"].boolean);

    ASSERT_EQ(doc["Inventory"].items.size(), 4u);
    const Value& pills = doc["Inventory"][0];
    EXPECT_EQ(pills["Row"].text, "inventory:1");
    EXPECT_EQ(pills["Kind"].text, "integer");
    EXPECT_EQ(pills["Value5"].number, 11);
    const Value& carriedSword = doc["Inventory"][1];
    EXPECT_EQ(carriedSword["Kind"].text, "float");
    EXPECT_EQ(carriedSword["Value5"].text, "6.5");
    EXPECT_EQ(carriedSword["Value6"].text, "-1.5");
    const Value& empty = doc["Inventory"][2];
    // An empty entry reports FileOffset 4424, which the offset formula gives for index 0, and
    // HoldsItem is false.
    EXPECT_EQ(empty["FileOffset"].number, 4424);
    EXPECT_FALSE(empty["HoldsItem"].boolean);

    CliResult text = Run({"items", "1", "3"});
    ASSERT_EQ(text.status, 0);
    std::istringstream lines(text.out);
    std::vector<std::vector<std::string>> table;
    for (std::string line; std::getline(lines, line);) table.push_back(Words(line));
    // The table has 18 lines: a note, the header, twelve equipment rows and four inventory rows.
    ASSERT_EQ(table.size(), 1u + 1u + 12u + 4u) << "a note, the header, the slots and the entries";
    EXPECT_EQ(table[1], (std::vector<std::string>{"Row", "FileOffset", "Byte1", "Byte2", "Byte3", "Byte4", "Value5",
                                                  "Value6", "Word7", "Word8"}));
    // Row 2+4 is the fifth equipment row, the sword. Its floats print as in the JSON, as NaN and
    // 3e+20.
    EXPECT_EQ(table[2 + 4], (std::vector<std::string>{"sword", std::to_string(4424 + 16 * 83), "2", "200", "0", "0",
                                                      "NaN", "3e+20", "65535", "0"}));
    EXPECT_EQ(table[2 + 1], (std::vector<std::string>{"helm", std::to_string(4424 + 16 * 85), "4", "3", "9", "5",
                                                      "37.5", "4.75", "1003", "25"}));
    // Inventory rows follow the twelve equipment rows, and column 6 of a row is Value5.
    EXPECT_EQ(table[2 + 12 + 1][0], "inventory:2");
    EXPECT_EQ(table[2 + 12 + 1][6], "6.5");
}

TEST_F(ReadCommands, TheHelmOfHeroTwoIsEmpty) {
    // The save and equipment are the same as in the previous test; only hero 2 is read.
    Bytes save = fixtures::SaveWithHeroes(3, 9);
    fixtures::EquipHeroes(save, 3);
    WriteIndex(fixtures::IndexOf({"Один"}));
    WriteSave(1, save);
    Value doc = Json(Run({"items", "1", "2", "--json"}));
    const Value& helm = doc["Equipment"][1];
    // An empty helm slot reads like an empty inventory entry: offset 4424, zero bytes, and a
    // Value5 of "0".
    EXPECT_EQ(helm["FileOffset"].number, 4424);
    EXPECT_FALSE(helm["HoldsItem"].boolean);
    EXPECT_EQ(helm["Byte1"].number, 0);
    EXPECT_EQ(helm["Value5"].text, "0");
}

TEST_F(ReadCommands, ReadsThatFailEndWithTheErrorReport) {
    WriteIndex(fixtures::IndexOf({"Один", "Два", "", "Четыре"}));
    Bytes shortSave = fixtures::SaveWithHeroes(3, 2);
    // The save is cut 60 bytes into hero 2, so both heroes and items hit the end of the file.
    shortSave.resize(fixtures::HeroStart(2) + 60);  // hero 2 ends inside its values
    WriteSave(1, shortSave);
    WriteSave(3, fixtures::SaveWithHeroes(1, 2));
    // Usage errors exit with 2 and failed reads with kExitFailed. In every case standard output
    // stays empty and standard error holds only the expected text.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string shortEnd =
        ": Read beyond end of file.\nThe file is shorter than the game writes it: it may be "
        "damaged, or not the game's.\n";
    const Case cases[] = {
        {{"heroes", "1"}, cli::kExitFailed, "tarvel: " + game / "TARVEL.SA0" + shortEnd},
        {{"items", "1", "1"}, cli::kExitFailed, "tarvel: " + game / "TARVEL.SA0" + shortEnd},
        {{"heroes", "2"},
         cli::kExitFailed,
         "tarvel: " + game / "TARVEL.SA1" +
             ": File not found.\nThe save is missing: the slot index names the slot, but the game folder holds no "
             "TARVEL.SA1. tarvel backups lists the copies that tarvel restore puts back.\n"},
        {{"heroes", "3"},
         cli::kExitFailed,
         "tarvel: Slot 3 is empty: " + (game / "TARVEL.SAV") + " names no save there.\nSee the slots: tarvel slots\n"},
        {{"heroes", "11"}, 2, "tarvel: SLOT must be a number from 1 to 10, not \"11\"\nSee: tarvel heroes --help\n"},
        {{"heroes"}, 2, "tarvel: heroes takes 1 operand, not 0\nSee: tarvel heroes --help\n"},
        {{"slots", "--set", "a=1"}, 2, "tarvel: slots has no --set\nSee: tarvel slots --help\n"},
        {{"items", "1", "1", "--dry-run"},
         2,
         "tarvel: items has no --dry-run: it writes nothing\nSee: tarvel items --help\n"},
        {{"frobnicate"},
         2,
         "tarvel: unknown command \"frobnicate\" (commands: slots heroes hero items item apply export import diff "
         "backups "
         "restore schema help)\n"
         "See: tarvel --help\n"},
        {{"slots", "--colour"},
         2,
         "tarvel: unknown option \"--colour\" (options: --quiet -q --json --game --help -h)\nSee: tarvel slots "
         "--help\n"},
    };
    for (const Case& c : cases) {
        // Each trace names the command and its first operand, if any.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        CliResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // Slot 4 is named in the index, and its save holds two heroes. Asking for hero 3 passes the
    // argument checks and fails only once the save has been read.
    WriteSave(4, fixtures::SaveWithHeroes(2, 4));
    CliResult r = Run({"items", "4", "3"});
    EXPECT_EQ(r.status, cli::kExitFailed) << "found only once the save is read";
    EXPECT_EQ(r.err, "tarvel: " + game / "TARVEL.SA3" + " holds heroes 1 to 2, not hero 3.\nSee: tarvel heroes 4\n");
}

TEST_F(ReadCommands, EveryCommandHasItsHelp) {
    // Help is run without --game and needs no game folder.
    CliResult general = RunCli({"--help"});
    EXPECT_EQ(general.status, 0);
    for (const char* command : {"slots", "heroes", "hero", "items", "item", "export", "import", "diff"}) {
        SCOPED_TRACE(command);
        // The general help lists each command indented by two spaces and followed by a space.
        EXPECT_NE(general.out.find(std::string("  ") + command + " "), std::string::npos);
        CliResult r = RunCli({command, "--help"});
        EXPECT_EQ(r.status, 0);
        // rfind at position 0 is a starts-with test: each command's help must open with its own
        // usage line.
        EXPECT_EQ(r.out.rfind(std::string("Usage: tarvel ") + command + " ", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // Running with no arguments is a usage error: it exits with 2, prints the short usage on
    // standard error and prints nothing on standard output.
    CliResult none = RunCli({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err,
              "Usage: tarvel COMMAND [OPTIONS]\n"
              "Commands: slots heroes hero items item apply export import diff backups restore schema help\n"
              "See: tarvel help (every command and option), tarvel help COMMAND (one command)\n")
        << "a short usage, not the whole help";
}

TEST_F(ReadCommands, WithoutGameTheFolderIsInTheWinePrefix) {
    const char* oldPrefix = std::getenv("WINEPREFIX");
    // The value is copied because setenv and unsetenv may overwrite the string that getenv
    // returned.
    const std::string saved = oldPrefix != nullptr ? oldPrefix : "";
    // The game folder is built inside the test folder, which stands in as the Wine prefix.
    const std::string folder = game / "drive_c/Program Files/Ulmarc/Tarvel/";
    std::filesystem::create_directories(folder);
    fixtures::WriteAll(folder + "TARVEL.SAV", fixtures::IndexOf({"", "", "В префиксе"}));

    // The prefix is set with an extra trailing slash, yet the expected folder is Path() followed
    // directly by drive_c, with no doubled separator.
    setenv("WINEPREFIX", (game.Path() + "/").c_str(), 1);
    EXPECT_EQ(cli::DefaultGameFolder(), game.Path() + "drive_c/Program Files/Ulmarc/Tarvel/");
    // RunCli gets no --game, so finding slot 3's name from the prefix's index shows that the
    // default folder was used.
    Value doc = Json(RunCli({"slots", "--json"}));
    EXPECT_EQ(doc["Slots"][2]["Name"].text, "В префиксе");

    // Without WINEPREFIX, the default is .wine under HOME. If HOME is unset, the expected path
    // starts with an empty string.
    unsetenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    EXPECT_EQ(cli::DefaultGameFolder(), std::string(home ? home : "") + "/.wine/drive_c/Program Files/Ulmarc/Tarvel/");
    // The old prefix is put back; if there was none, WINEPREFIX stays unset.
    if (oldPrefix != nullptr) setenv("WINEPREFIX", saved.c_str(), 1);
}

}  // namespace
}  // namespace tarvel
