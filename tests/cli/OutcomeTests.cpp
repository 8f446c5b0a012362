// How a command ends, as a script tells it: each kind of outcome has its exit status (a difference, a
// wrong command line, a failure, a save that a write left cut short, and busy: try again), and under --json
// a failure is one document on standard output too, with every mistake of a document at once.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "CliRun.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "app/Backup.h"
#include "app/SaveGuard.h"
#include "platform/files/RecordFile.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using nlohmann::json;

class Outcomes : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один", "", "Три"}));
        Bytes save = fixtures::SaveWithHeroes(3, 31);
        fixtures::EquipHeroes(save, 3);
        fixtures::WriteAll(SaveOf(game, 1), save);
        fixtures::WriteAll(SaveOf(game, 3), fixtures::SaveWithHeroes(2, 3));
    }
    CliResult Run(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), {"--game", game.Path()});
        return RunCliWithInput(args, input);
    }
    // A write into slot 1 whose mark stays, as a stop in its middle leaves it: the name of the copy.
    std::string CutSlotOneShort() {
        EXPECT_EQ(Run({"hero", "1", "1", "--set", "Money=5"}).status, 0);
        std::string copy = ListBackups(PlatformFiles(), game.Path(), "TARVEL.SA0").at(0).name;
        fixtures::WriteAll(game / ("Backup/" + copy + kMarkSuffix), {});
        return copy;
    }

    fixtures::TempFolder game;
};

// Every outcome has a status of its own; a failure is never 1, which only tells that two saves differ.
TEST_F(Outcomes, EachOutcomeHasItsOwnExitStatus) {
    struct Case {
        const char* what;
        std::function<void()> lay;
        std::vector<std::string> args;
        int status;
    };
    std::optional<WriteLock> held;
    const Case cases[] = {
        {"diff --exit-code of a save and its copy from before a change",
         [&] {
             EXPECT_EQ(Run({"hero", "1", "1", "--set", "Money=5"}).status, 0);
         },
         {"diff", "1", "--exit-code"},
         1},
        {"diff --exit-code of a save against itself", [] {}, {"diff", "1", SaveOf(game, 1), "--exit-code"}, 0},
        {"diff --exit-code without a copy to compare with", [] {}, {"diff", "1", "--exit-code"}, cli::kExitFailed},
        {"diff --exit-code against a file that is not there",
         [] {},
         {"diff", "1", game / "none.sav", "--exit-code"},
         cli::kExitFailed},
        {"a wrong command line", [] {}, {"heroes", "11"}, cli::kExitUsage},
        {"an empty slot", [] {}, {"heroes", "2"}, cli::kExitFailed},
        {"a hero the save does not hold", [] {}, {"hero", "1", "4", "--set", "Money=5"}, cli::kExitFailed},
        {"a write while another writer holds the lock",
         [&] { held.emplace(PlatformFiles(), game.Path(), "TARVEL.SA0"); },
         {"hero", "1", "1", "--set", "Money=5", "--wait", "0"},
         cli::kExitBusy},
        {"a restore while another writer holds the lock",
         [&] {
             EXPECT_EQ(Run({"hero", "1", "1", "--set", "Money=5"}).status, 0);
             held.emplace(PlatformFiles(), game.Path(), "TARVEL.SA0");
         },
         {"restore", "1", "--original", "--wait", "0"},
         cli::kExitBusy},
        {"an apply while another writer holds the lock",
         [&] { held.emplace(PlatformFiles(), game.Path(), "TARVEL.SA0"); },
         {"apply", "1", "-", "--wait", "0", "--json"},
         cli::kExitBusy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fs::remove_all(fs::path(game / "Backup"));
        c.lay();
        const std::string document =
            R"({"format": 1, "Slot": 1, "SaveFile": "TARVEL.SA0", "Heroes": [{"Hero": 1, "Money": 9}]})";
        const CliResult r = Run(c.args, document);
        held.reset();
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        if (c.status != 0 && c.status != 1) {
            EXPECT_NE(r.err.find("tarvel: "), std::string::npos) << "a failure says why";
        }
    }
}

// A reading command on a save that a write left cut short prints all it read, and ends with its own status;
// its JSON document lists the saves cut short. A save of another slot, a write, and a mark of a write that
// may still be running (its writer holds the lock) are no such outcome.
TEST_F(Outcomes, AReadOfASaveCutShortSaysSoInItsStatusAndItsDocument) {
    const std::string copy = CutSlotOneShort();
    const json cutShort = json::array({{{"Slot", 1}, {"SaveFile", "TARVEL.SA0"}, {"Copy", copy}}});
    struct Case {
        std::vector<std::string> args;
        int status;
        json listed;  // the document's "CutShort"; null for text
    };
    const Case cases[] = {
        {{"slots"}, cli::kExitCutShort, nullptr},
        {{"slots", "--json"}, cli::kExitCutShort, cutShort},
        {{"heroes", "1"}, cli::kExitCutShort, nullptr},
        {{"heroes", "1", "--json"}, cli::kExitCutShort, cutShort},
        {{"hero", "1", "2", "--json"}, cli::kExitCutShort, cutShort},
        {{"items", "1", "1", "--json"}, cli::kExitCutShort, cutShort},
        {{"backups", "1", "--json"}, cli::kExitCutShort, cutShort},
        {{"diff", "1", "--original", "--json"}, cli::kExitCutShort, cutShort},
        {{"diff", "1", "--original", "--exit-code"}, cli::kExitCutShort, nullptr},
        {{"heroes", "3", "--json"}, 0, json::array()},
        {{"backups", "3", "--json"}, 0, json::array()},
        {{"export", "1", "1", "ring1", game / "ring.tvx"}, 0, nullptr},
        {{"hero", "1", "2", "--set", "Money=6", "--dry-run"}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find("was cut short: the save may be half-written"), std::string::npos) << r.err;
        EXPECT_FALSE(r.out.empty()) << "all that was read is told";
        if (!c.listed.is_null()) {
            EXPECT_EQ(json::parse(r.out).at("CutShort"), c.listed);
        }
    }
    // A writer at work: its mark may be of the write that runs now.
    WriteLock writer(PlatformFiles(), game.Path(), "TARVEL.SA0");
    const CliResult r = Run({"heroes", "1", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out).at("CutShort"), json::array());
}

// Under --json a failure is a document on standard output, where the command's own would have gone, and
// text on standard error; for export to -, whose standard output is the file, on standard error.
TEST_F(Outcomes, AFailureUnderJsonIsADocument) {
    std::optional<WriteLock> held;
    struct Case {
        const char* what;
        std::function<void()> lay;
        std::vector<std::string> args;
        int status;
        std::string outcome;
        std::string message;  // the start of it
    };
    const Case cases[] = {
        {"a wrong command line", [] {}, {"heroes", "11", "--json"}, 2, "usage", "SLOT must be a number from 1 to 10"},
        {"an option no command has", [] {}, {"heroes", "1", "--jsno", "--json"}, 2, "usage", "unknown option"},
        {"an empty slot", [] {}, {"heroes", "2", "--json"}, 3, "failed", "Slot 2 is empty"},
        {"the lock held",
         [&] { held.emplace(PlatformFiles(), game.Path(), "TARVEL.SA0"); },
         {"hero", "1", "1", "--set", "Money=5", "--wait", "0", "--json"},
         75,
         "busy",
         "TARVEL.SA0: another program is writing the saves"},
        {"no copy to diff with", [] {}, {"diff", "1", "--exit-code", "--json"}, 3, "failed", "No copy of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.lay();
        const CliResult r = Run(c.args);
        held.reset();
        EXPECT_EQ(r.status, c.status) << r.err;
        const json doc = json::parse(r.out);
        EXPECT_EQ(doc.at("format"), 1);
        EXPECT_EQ(doc.at("Outcome"), c.outcome);
        EXPECT_EQ(doc.at("ExitStatus"), c.status);
        const std::string message = doc.at("Message");
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        ASSERT_EQ(doc.at("Refusals").size(), 1u);
        EXPECT_EQ(doc["Refusals"][0], json({{"Path", nullptr}, {"Names", nullptr}, {"Message", message}}));
        EXPECT_NE(r.err.find("tarvel: " + c.message), std::string::npos) << "and as text: " << r.err;
    }
    // A key of any characters is its place as it is in the document, and shown safely in the text.
    const CliResult named = Run({"apply", "1", "-", "--json"},
                                R"({"format": 1, "Slot": 1, "SaveFile": "TARVEL.SA0", "Heroes": [{"Hero": 2, )"
                                R"("Mo\u0000n\u001by": 5}]})");
    EXPECT_EQ(named.status, cli::kExitFailed);
    EXPECT_EQ(
        json::parse(named.out).at("Refusals"),
        json::array(
            {{{"Path", std::string("Heroes[0].Mo\0n\x1By", 16)}, {"Names", "hero 2"}, {"Message", "an unknown key"}}}));
    EXPECT_EQ(named.err, "tarvel: Heroes[0].Mo\\x00n\\x1by (hero 2): an unknown key; nothing written.\n");
    // A command that takes no --json is refused it as text alone.
    CliResult help = Run({"help", "--json"});
    EXPECT_EQ(help.status, 2);
    EXPECT_EQ(help.out, "");
    // export to -: standard output is the file's.
    CliResult exported = Run({"export", "1", "1", "ring9", "-", "--json"});
    EXPECT_EQ(exported.status, 2);
    EXPECT_EQ(exported.out, "");
    EXPECT_EQ(json::parse(exported.err.substr(exported.err.find('{'))).at("Outcome"), "usage");
}

// A document with several mistakes gets them all at once, each with its place in the document and what it
// belongs to as the command line counts (hero 1 is Heroes[0]); nothing is written.
TEST_F(Outcomes, EveryMistakeOfADocumentIsToldAtOnce) {
    json heroes = json::parse(Run({"heroes", "1", "--json"}).out);
    heroes["Heroes"][0]["Level"] = 70000;
    heroes["Heroes"][0]["Mony"] = 1;
    heroes["Heroes"][2]["Money"] = 1.5;
    heroes["Heroes"][2]["Charisma2"] = 1;
    heroes["HeroCount"] = 4;
    json items = json::parse(Run({"items", "1", "1", "--json"}).out);
    items["Equipment"][4]["Byte2"] = 256;
    items["Equipment"][4]["Kind"] = "integer";
    items["Inventory"][0]["Value5"] = 1.5;
    items["Inventory"][2]["Word8"] = 9;  // inventory:3 holds no item
    const Bytes before = fixtures::ReadAll(SaveOf(game, 1));
    struct Case {
        json document;
        std::vector<json> refusals;  // {Path, Names, Message}
    };
    const std::string charisma2 = std::to_string(fixtures::SampleHero(3).charisma2);
    const Case cases[] = {
        {heroes,
         {
             {"HeroCount", nullptr, "4 is not what the save holds (3): the heroes in use"},
             {"Heroes[0].Mony", "hero 1", "an unknown key (did you mean Money?)"},
             {"Heroes[0].Level", "hero 1", "70000 is above 13"},
             {"Heroes[2].Money", "hero 3", "1.5 is not a whole number"},
             {"Heroes[2].Charisma2", "hero 3",
              "1 is not what the save holds (" + charisma2 + "): it moves with Charisma"},
         }},
        {items,
         {
             {"Equipment[4].Byte2", "hero 1 sword", "256 is above 255"},
             {"Equipment[4].Kind", "hero 1 sword",
              "\"integer\" is not the kind of sword (\"float\"): it follows the slot or Byte1"},
             {"Inventory[0].Value5", "hero 1 inventory:1",
              "1.5 is not a whole number from -2147483648 to 2147483647, as the values of type code 9 are"},
             {"Inventory[2]", "hero 1 inventory:3",
              "inventory:3 of hero 1 holds no item, so a change of it has no place in the save"},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusals[0].dump());
        std::string text;
        for (const json& r : c.refusals)
            text += "tarvel: " + r[0].get<std::string>() +
                    (r[1].is_null() ? std::string() : " (" + r[1].get<std::string>() + ")") + ": " +
                    r[2].get<std::string>() + "\n";
        text += "tarvel: " + std::to_string(c.refusals.size()) + " mistakes in the document; nothing written.\n";
        const CliResult plain = Run({"apply", "1", "-"}, c.document.dump());
        EXPECT_EQ(plain.status, cli::kExitFailed);
        EXPECT_EQ(plain.out, "");
        EXPECT_EQ(plain.err, text);

        const CliResult r = Run({"apply", "1", "-", "--json"}, c.document.dump());
        EXPECT_EQ(r.status, cli::kExitFailed);
        EXPECT_EQ(r.err, text);
        const json doc = json::parse(r.out);
        EXPECT_EQ(doc.at("Command"), "apply");
        EXPECT_EQ(doc.at("Outcome"), "failed");
        json refusals = json::array();
        for (const json& m : c.refusals) refusals.push_back({{"Path", m[0]}, {"Names", m[1]}, {"Message", m[2]}});
        EXPECT_EQ(doc.at("Refusals"), refusals);
        EXPECT_EQ(fixtures::ReadAll(SaveOf(game, 1)), before);
        EXPECT_TRUE(ListBackups(PlatformFiles(), game.Path(), "TARVEL.SA0").empty())
            << "no copy for what wrote nothing";
    }
}

}  // namespace
}  // namespace tarvel
