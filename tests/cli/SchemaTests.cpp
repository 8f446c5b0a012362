// tarvel schema prints a JSON Schema of every document tarvel prints and takes. Each document the commands
// print is checked against it by a real validator (Debian's python3-jsonschema), against its own part and
// against the whole; the schema is strict (no member it does not name, each object's members required,
// each value typed), and a validator refuses a document that strays from it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CliRun.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "app/Backup.h"
#include "app/SaveGuard.h"
#include "cli/RunTarvel.h"
#include "platform/files/RecordFile.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Checks a document against the schema, or the schema itself: prints the faults, one a line, and exits 1
// when there are any.
constexpr const char* kValidator = R"py(
import json, sys
from jsonschema import Draft202012Validator
schema = json.load(open(sys.argv[1], encoding="utf-8"))
Draft202012Validator.check_schema(schema)
faults = []
if sys.argv[2] == "--strict":
    def walk(s, at):
        if isinstance(s, list):
            for i, x in enumerate(s): walk(x, at + "/" + str(i))
            return
        if not isinstance(s, dict): return
        if "properties" in s or s.get("type") == "object":
            if s.get("type") != "object": faults.append(at + ": no type object")
            if s.get("additionalProperties") is not False: faults.append(at + ": other members allowed")
            if not s.get("required"): faults.append(at + ": nothing required")
            for r in s.get("required", []):
                if r not in s.get("properties", {}): faults.append(at + ": " + r + " required but not described")
            for name, p in s.get("properties", {}).items():
                if not any(k in p for k in ("type", "$ref", "const", "enum", "oneOf", "anyOf")):
                    faults.append(at + "/" + name + ": no type")
        if s.get("type") == "array" and "items" not in s: faults.append(at + ": items of no kind")
        for k, v in s.items():
            if k not in ("required", "enum", "const", "description", "title", "pattern", "type"): walk(v, at + "/" + k)
    walk(schema, "#")
else:
    doc = json.load(open(sys.argv[2], encoding="utf-8"))
    targets = [schema]
    if len(sys.argv) > 3:
        targets.append({"$schema": schema["$schema"], "$defs": schema["$defs"], "$ref": "#/$defs/" + sys.argv[3]})
    for t in targets:
        for e in Draft202012Validator(t).iter_errors(doc):
            faults.append("/".join(str(p) for p in e.absolute_path) + ": " + e.message[:300])
for f in faults: print(f)
sys.exit(1 if faults else 0)
)py";

constexpr const char* kPython = "/usr/bin/python3";

class Schema : public testing::Test {
protected:
    void SetUp() override {
        if (std::system((std::string(kPython) + " -c 'import jsonschema' 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "no python3-jsonschema (scripts/setup.sh test installs it)";
        WriteText(work / "validate.py", kValidator);
        const CliResult schema = RunCli({"schema"});
        ASSERT_EQ(schema.status, 0) << schema.err;
        ASSERT_EQ(schema.err, "");
        WriteText(work / "schema.json", schema.out);
    }

    // The faults the validator finds in the document against the part named (and the whole schema).
    std::string Faults(const std::string& document, const std::string& part) {
        WriteText(work / "doc.json", document);
        return Run(work / "doc.json", part);
    }
    std::string Run(const std::string& what, const std::string& part = "") {
        const std::string command = std::string(kPython) + " '" + work / "validate.py" + "' '" + work / "schema.json" +
                                    "' '" + what + "' " + part + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buffer[512];
        while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        const int status = pipe != nullptr ? pclose(pipe) : -1;
        return status == 0 ? out : out + "(exit " + std::to_string(status) + ")";
    }

    fixtures::TempFolder work;
};

TEST_F(Schema, IsAStrictSchema) { EXPECT_EQ(Run("--strict"), ""); }

TEST_F(Schema, EveryDocumentTarvelPrintsMeetsIt) {
    fixtures::TempFolder game;
    fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один"}));
    fixtures::Bytes save = fixtures::SaveWithHeroes(2, 5);
    fixtures::EquipHeroes(save, 2);
    fixtures::WriteAll(game / "TARVEL.SA0", save);
    fixtures::Bytes other = fixtures::SaveWithHeroes(3, 9);
    fixtures::EquipHeroes(other, 3);
    fixtures::WriteAll(game / "other.sav", other);

    // The heroes document changed, for apply.
    std::string heroes = RunCliOn(game.Path(), {"heroes", "1", "--json"}).out;
    const std::string money = "\"Money\": ";
    const size_t at = heroes.find(money);
    ASSERT_NE(at, std::string::npos);
    heroes.replace(at + money.size(), heroes.find(',', at) - at - money.size(), "4321");
    WriteText(game / "heroes.json", heroes);

    // A document with two mistakes, which apply refuses.
    WriteText(
        game / "mistakes.json",
        R"({"format": 1, "Slot": 1, "SaveFile": "TARVEL.SA0", "Heroes": [{"Hero": 1, "Level": 70000, "Mony": 1}]})");

    struct Case {
        std::vector<std::string> args;
        std::string part;
        int status = 0;
        std::string holds;  // a text the document shows, so that the part of it in question is there
    };
    const std::string stored = "\"StoredBefore\": ";
    const Case cases[] = {
        {{"slots"}, "slots"},
        {{"heroes", "1"}, "heroes"},
        {{"hero", "1", "2"}, "hero"},
        {{"items", "1", "1"}, "items"},
        {{"hero", "1", "1", "--set", "Money=5", "--dry-run"}, "write"},
        {{"hero", "1", "1", "--set", "Money=5"}, "write"},
        {{"item", "1", "1", "ring1", "--set", "Byte2=3"}, "write"},
        {{"apply", "1", game / "heroes.json"}, "write"},
        {{"export", "1", "1", "ring1", game / "ring.tvx", "--dry-run"}, "export"},
        {{"export", "1", "1", "ring1", game / "ring.tvx"}, "export"},
        {{"import", "1", "2", "ring2", game / "ring.tvx"}, "write"},
        // A scaled field: its exact value and the number stored, in the report and in diff after it.
        {{"hero", "1", "1", "--set", "Fencing=12.25"}, "write", 0, stored},
        {{"diff", "1"}, "diff", 0, stored},
        {{"diff", "1", "--original"}, "diff", 0, stored},
        {{"diff", "1", game / "other.sav"}, "diff"},
        {{"backups", "1"}, "backups"},
        {{"restore", "1", "--original", "--dry-run"}, "diff", 0, stored},
        {{"restore", "1", "--original"}, "restore"},
        // A failure of each outcome.
        {{"heroes"}, "failure", cli::kExitUsage, "\"Outcome\": \"usage\""},
        {{"heros", "1"}, "failure", cli::kExitUsage, "\"Command\": null"},
        {{"hero", "1", "9"}, "failure", cli::kExitFailed, "\"Outcome\": \"failed\""},
        {{"apply", "1", game / "mistakes.json"}, "failure", cli::kExitFailed, "\"Names\": \"hero 1\""},
    };
    const auto check = [&](const Case& c) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        args.emplace_back("--json");
        const CliResult r = RunCliOn(game.Path(), args);
        ASSERT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(c.holds), std::string::npos) << r.out;
        EXPECT_EQ(Faults(r.out, c.part), "") << r.out;
    };
    for (const Case& c : cases) check(c);
    // What apply takes back: the documents as printed, CutShort and all.
    EXPECT_EQ(Faults(heroes, "heroesTaken"), "") << heroes;
    const std::string items = RunCliOn(game.Path(), {"items", "1", "1", "--json"}).out;
    EXPECT_EQ(Faults(items, "itemsTaken"), "") << items;

    {
        // Busy: another writer holds the lock.
        WriteLock held(PlatformFiles(), game.Path(), "TARVEL.SA0");
        check({{"hero", "1", "1", "--set", "Money=6", "--wait", "0"},
               "failure",
               cli::kExitBusy,
               "\"Outcome\": \"busy\""});
    }

    // A save that a write left cut short: every reading document names it, with the copy from before.
    ASSERT_EQ(RunCliOn(game.Path(), {"hero", "1", "1", "--set", "Money=7"}).status, 0);
    const std::vector<BackupCopy> copies = ListBackups(PlatformFiles(), game.Path(), "TARVEL.SA0");
    ASSERT_GE(copies.size(), 2u);
    ASSERT_FALSE(copies[1].original);
    const std::string copy = copies[1].name;  // the newest, from before the write
    fixtures::WriteAll(game / ("Backup/" + copy + ".writing"), {});
    const std::string cutShort = "\"Copy\": \"" + copy + "\"";
    const Case reads[] = {
        {{"slots"}, "slots", cli::kExitCutShort, cutShort},
        {{"heroes", "1"}, "heroes", cli::kExitCutShort, cutShort},
        {{"hero", "1", "2"}, "hero", cli::kExitCutShort, cutShort},
        {{"items", "1", "1"}, "items", cli::kExitCutShort, cutShort},
        {{"diff", "1"}, "diff", cli::kExitCutShort, cutShort},
        {{"backups", "1"}, "backups", cli::kExitCutShort, cutShort},
        // The dry run of a write: its status is the write's, 0.
        {{"restore", "1", "--original", "--dry-run"}, "diff", cli::kExitOk, cutShort},
    };
    for (const Case& c : reads) check(c);
    fs::remove(fs::path(game / ("Backup/" + copy + ".writing")));

    // A restore into a slot whose save is not there.
    fs::remove(fs::path(game / "TARVEL.SA0"));
    check({{"restore", "1", "--original", "--dry-run"}, "restoreOfAMissingSave", 0, "\"SaveMissing\": true"});
}

// The schema refuses what tarvel does not print: a member it does not name, a member left out, a value of
// another kind; and it takes what apply takes, a document with most of its members left out.
TEST_F(Schema, RefusesADocumentThatStraysFromIt) {
    fixtures::TempFolder game;
    fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один"}));
    fixtures::WriteAll(game / "TARVEL.SA0", fixtures::SaveWithHeroes(2, 5));
    const std::string heroes = RunCliOn(game.Path(), {"heroes", "1", "--json"}).out;
    ASSERT_EQ(Faults(heroes, "heroes"), "");
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = heroes;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Stray {
        std::string from, to;
        bool taken;  // a document apply takes, all the same
    };
    const Stray strays[] = {
        {"\"Level\": ", "\"Extra\": 1, \"Level\": ", false},
        {"\"HeroCount\": 2,", "", true},
        {"\"format\": 1", "\"format\": 2", false},
        {"\"Slot\": 1", "\"Slot\": \"1\"", false},
        {"\"SaveFile\": \"TARVEL.SA0\"", "\"SaveFile\": \"x\"", false},
        {"\"Level\": 1", "\"Level\": 1.5", false},
    };
    for (const Stray& s : strays) {
        SCOPED_TRACE(s.to);
        EXPECT_NE(Faults(changed(s.from, s.to), "heroes"), "");
        EXPECT_EQ(Faults(changed(s.from, s.to), "").empty(), s.taken) << "whether any other part takes it";
    }
    EXPECT_EQ(Faults(R"({"format": 1, "Slot": 1, "SaveFile": "TARVEL.SA0", "Heroes": [{"Hero": 2, "Money": 5}]})",
                     "heroesTaken"),
              "");
    EXPECT_NE(Faults(R"({"format": 1, "Slot": 1, "SaveFile": "TARVEL.SA0", "Heroes": [{"Money": 5}]})", ""), "")
        << "a hero without its number";
}

}  // namespace
}  // namespace tarvel
