// The real tarvel.exe of the same build, run as a console program on the game folder of the Wine prefix:
// its floats read and written through the build's own arithmetic and text conversions, and the command
// line as scripts use it: a document piped into apply, diff's and restore's copies, the exit codes and
// messages, and the save's bytes as the native tarvel leaves them.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "EditorProcess.h"
#include "GameFolder.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "cli/RunTarvel.h"

namespace tarvel::e2e {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

struct Outcome {
    DWORD exitCode = 9999;
    std::string out;  // what it wrote to its standard output
    std::string err;  // and to its standard error
};

// Reads a pipe to its end on a thread of its own, so that neither of the child's outputs fills and stalls.
class PipeReader {
public:
    explicit PipeReader(HANDLE pipe)
        : pipe_(pipe), thread_([this] {
              char buffer[4096];
              DWORD got = 0;
              while (ReadFile(pipe_, buffer, sizeof buffer, &got, nullptr) && got) text_.append(buffer, got);
          }) {}
    ~PipeReader() { CloseHandle(pipe_); }
    std::string Text() {
        thread_.join();
        return text_;
    }

private:
    HANDLE pipe_;
    std::string text_;
    std::thread thread_;
};

// Runs tarvel.exe with the arguments (ASCII), its standard output and error each into a pipe, and waits
// for its end. With input, its standard input is a pipe that this writes the input into and then closes,
// as a shell's "|" gives it; without, it inherits the test's own.
Outcome RunTarvel(const std::string& args, const std::optional<std::string>& input = std::nullopt) {
    std::wstring exe = L"Z:";
    for (char c : std::string(TARVEL_CLI_EXE)) exe += c == '/' ? L'\\' : wchar_t(c);
    std::wstring cmd = L"\"" + exe + L"\" " + std::wstring(args.begin(), args.end());
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Each pipe: the child's end inheritable, the test's end not.
    auto pipe = [&](HANDLE& ours, HANDLE& theirs, bool theyRead) {
        HANDLE read = nullptr, write = nullptr;
        if (!CreatePipe(&read, &write, &inherit, 0)) return false;
        ours = theyRead ? write : read;
        theirs = theyRead ? read : write;
        SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
        return true;
    };
    Outcome run;
    HANDLE outOurs = nullptr, outTheirs = nullptr, errOurs = nullptr, errTheirs = nullptr;
    HANDLE inOurs = nullptr, inTheirs = GetStdHandle(STD_INPUT_HANDLE);
    if (!pipe(outOurs, outTheirs, false) || !pipe(errOurs, errTheirs, false) ||
        (input && !pipe(inOurs, inTheirs, true))) {
        ADD_FAILURE() << "no pipes: " << GetLastError();
        return run;
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inTheirs;
    si.hStdOutput = outTheirs;
    si.hStdError = errTheirs;
    PROCESS_INFORMATION process{};
    bool started = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                  &si, &process);
    CloseHandle(outTheirs);
    CloseHandle(errTheirs);
    if (input) CloseHandle(inTheirs);
    PipeReader out(outOurs), err(errOurs);
    if (input) {
        // The child may end before it has read it all; the rest is then refused, as a pipe's writer is.
        DWORD written = 0;
        if (started) WriteFile(inOurs, input->data(), DWORD(input->size()), &written, nullptr);
        CloseHandle(inOurs);
    }
    run.out = out.Text();
    run.err = err.Text();
    if (started) {
        WaitForSingleObject(process.hProcess, 30000);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    } else {
        ADD_FAILURE() << "tarvel.exe did not start: " << GetLastError();
    }
    return run;
}

// A save whose hero 3 wears a sword with a NaN and a float beyond the 32-bit integers, and a helm and a
// carried sword with plain halves.
std::string GameWithFloats() {
    std::string game = FreshGameFolder();
    fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"Один"}));
    Bytes save = fixtures::SaveWithHeroes(3, 9);
    fixtures::EquipHeroes(save, 3);
    fixtures::PutItem(save, 81 + 2,
                      {.byte1 = fixtures::kSword,
                       .byte2 = 200,
                       .value5 = 0x7FC00000u,
                       .value6 = fixtures::FloatBits(3e20f),
                       .word7 = 65535});
    fixtures::WriteAll(game + "TARVEL.SA0", save);
    return game;
}

TEST(CommandLineRun, ReadsTheFloatsOfAHerosItems) {
    GameWithFloats();
    Outcome run = RunTarvel("items 1 3 --json");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    for (const char* field : {R"("Value5": "NaN")", R"("Value6": 3e+20)", R"("Value5": 37.5)", R"("Value6": 4.75)",
                              R"("Value5": 6.5)", R"("Value6": -1.5)", R"("Word7": 65535)"}) {
        EXPECT_NE(run.out.find(field), std::string::npos) << field << " in\n" << run.out;
    }
}

TEST(CommandLineRun, WritesAFloatByteForByte) {
    const std::string game = GameWithFloats();
    Bytes before = fixtures::ReadAll(game + "TARVEL.SA0");
    Outcome run = RunTarvel("item 1 3 helm --set Value5=14.1 --set Value6=-0.3");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.out.find("Value5 37.5 -> 14.1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Value6 4.75 -> -0.3"), std::string::npos) << run.out;
    Bytes after = fixtures::ReadAll(game + "TARVEL.SA0");
    ASSERT_EQ(after.size(), before.size());
    // Hero 3's helm is item 85: records of 16 bytes from 4424, its two floats at 4 and 8.
    const size_t helm = 4424 + 16 * 85;
    Bytes expected = before;
    fixtures::PutLe(expected, helm + 4, fixtures::FloatBits(14.1f), 4);
    fixtures::PutLe(expected, helm + 8, fixtures::FloatBits(-0.3f), 4);
    EXPECT_EQ(after, expected) << "the two floats, and no other byte";
}

// ---- The command line as scripts use it, on a save of three heroes ------------------------------------

// Slot 1's save of three heroes with their items; slot 2 is empty.
Bytes ThreeHeroes() {
    Bytes save = fixtures::SaveWithHeroes(3, 31);
    fixtures::EquipHeroes(save, 3);
    return save;
}

// The save as tarvel leaves it when it writes its heroes with change applied to each hero's bytes: every
// hero is written whole, and the game's own word at 78 comes back as zeros.
Bytes HeroesWritten(const std::function<void(int, fixtures::HeroBytes&)>& change) {
    Bytes save = ThreeHeroes();
    for (int n = 1; n <= 3; ++n) {
        fixtures::HeroBytes hero = fixtures::SampleHero(n);
        hero.at78 = 0;
        change(n, hero);
        fixtures::PutHero(save, n, hero);
    }
    return save;
}

// Every "Money": N of a document set to money, as jq '.Heroes[].Money = money' does; with first, only the
// first hero's.
std::string WithMoney(const std::string& document, const std::string& money, bool first = false) {
    const std::regex field(R"("Money": -?[0-9]+)");
    return std::regex_replace(document, field, "\"Money\": " + money,
                              first ? std::regex_constants::format_first_only : std::regex_constants::format_default);
}

size_t CopiesIn(const std::string& game) {
    size_t copies = 0;
    if (fs::exists(fs::path(game + "Backup")))
        for (const auto& e : fs::directory_iterator(fs::path(game + "Backup")))
            if (e.path().filename() != "tarvel.lock") ++copies;
    return copies;
}

TEST(CommandLineRun, ScriptsGetTheSameAnswersAndBytesAsFromTheNativeTarvel) {
    // The game folder as tarvel names it when no --game is given.
    const std::string game = "c:\\Program Files\\Ulmarc\\Tarvel\\";
    const std::string savePath = game + "TARVEL.SA0";
    const std::string empty = "C:\\tarvel-empty";
    const Bytes original = ThreeHeroes();
    // Hero 2's gold set to 1, then hero 3's level to 0: two writes, so Backup holds the original and the
    // save after the first write.
    const std::vector<std::string> twoWrites = {"hero 1 2 --set Money=1", "hero 1 3 --set Level=0"};
    const Bytes afterFirst = HeroesWritten([](int n, fixtures::HeroBytes& h) {
        if (n == 2) h.money = 1;
    });
    const Bytes afterBoth = HeroesWritten([](int n, fixtures::HeroBytes& h) {
        if (n == 2) h.money = 1;
        if (n == 3) h.level = 0;
    });
    const Bytes allRich = HeroesWritten([](int, fixtures::HeroBytes& h) { h.money = 10000; });
    const std::string moneyOf2 = std::to_string(fixtures::SampleHero(2).money);

    struct Case {
        const char* name;
        std::vector<std::string> before;  // commands run first, each succeeding
        // The document made from heroes 1 --json: standard input, or the file that "DOC" in args names.
        std::function<std::string(const std::string&)> in;
        std::string args;
        DWORD exitCode;
        std::string out;  // standard output contains it; "" for nothing at all
        std::string err;  // the start of standard error; "" for nothing at all
        const Bytes* save;
        size_t copies;  // in Backup afterwards
    };
    const auto same = [](const std::string& doc) { return doc; };
    const Case cases[] = {
        {"a document read back unchanged",
         {},
         same,
         "apply 1 -",
         0,
         "Nothing saved: the bytes of " + savePath + " stay as they were (no field changes).\n",
         "",
         &original,
         0},
        {"every hero's gold in one write",
         {},
         [](const std::string& doc) { return WithMoney(doc, "10000"); },
         "apply 1 -",
         0,
         "slot 1 hero 2: Money " + moneyOf2 + " -> 10000\n",
         "",
         &allRich,
         1},
        {"a refusal naming its place",
         {},
         [](const std::string& doc) { return WithMoney(doc, "1.5", true); },
         "apply 1 -",
         cli::kExitFailed,
         "",
         "tarvel: Heroes[0].Money (hero 1): 1.5 is not a whole number; nothing written.\n",
         &original,
         0},
        {"a document from a file in a folder with a space",
         {},
         [](const std::string& doc) { return WithMoney(doc, "10000"); },
         "apply 1 DOC",
         0,
         "slot 1 hero 3: Money " + std::to_string(fixtures::SampleHero(3).money) + " -> 10000\n",
         "",
         &allRich,
         1},
        {"-q on apply",
         {},
         [](const std::string& doc) { return WithMoney(doc, "10000"); },
         "apply 1 - -q",
         0,
         "",
         "",
         &allRich,
         1},
        {"-q on --set", {}, nullptr, "hero 1 2 --set Money=1 -q", 0, "", "", &afterFirst, 1},
        {"a document behind a byte-order mark",
         {},
         [](const std::string& doc) { return "\xEF\xBB\xBF" + WithMoney(doc, "10000"); },
         "apply 1 -",
         0,
         "slot 1 hero 2: Money " + moneyOf2 + " -> 10000\n",
         "",
         &allRich,
         1},
        {"-q on a reading command", {}, nullptr, "heroes 1 --json -q", 0, "\"HeroCount\": 3", "", &original, 0},
        {"the help of one command", {}, nullptr, "help apply", 0, "Usage: tarvel apply SLOT FILE", "", &original, 0},
        {"--wait 0 with no other writer",
         {},
         nullptr,
         "hero 1 2 --set Money=1 --wait 0",
         0,
         "slot 1 hero 2: Money " + moneyOf2 + " -> 1\n",
         "",
         &afterFirst,
         1},
        {"the original's number is null", twoWrites, nullptr, "backups 1 --json", 0, "\"Number\": null", "", &afterBoth,
         2},
        {"diff against the original", twoWrites, nullptr, "diff 1 --original --exit-code", 1,
         "slot 1 hero 2: Money " + moneyOf2 + " -> 1\nslot 1 hero 3: Level 3 -> 0\n2 differences.\n", "", &afterBoth,
         2},
        {"diff against copy 1", twoWrites, nullptr, "diff 1 1 --exit-code", 1,
         "slot 1 hero 3: Level 3 -> 0\n1 difference.\n", "", &afterBoth, 2},
        {"diff without differences", twoWrites, nullptr, "diff 1 \"" + savePath + "\" --exit-code", 0,
         "No differences.\n", "", &afterBoth, 2},
        {"diff of a copy that is not there", twoWrites, nullptr, "diff 1 7", cli::kExitFailed, "",
         "tarvel: Slot 1 has no copy 7 in Backup (tarvel backups 1 lists them)\n", &afterBoth, 2},
        {"restore the original", twoWrites, nullptr, "restore 1 --original -q", 0, "", "", &original, 3},
        {"restore copy 1", twoWrites, nullptr, "restore 1 1", 0,
         " back as " + savePath + " (slot 1); the save as it was is " + game + "Backup\\TARVEL.SA0.", "", &afterFirst,
         3},
        {"restore's dry run", twoWrites, nullptr, "restore 1 --original --dry-run", 0,
         "slot 1 hero 2: Money 1 -> " + moneyOf2 + "\nslot 1 hero 3: Level 0 -> 3\n2 differences.\nDry run: ", "",
         &afterBoth, 2},
        {"a folder without game files",
         {},
         nullptr,
         "--game " + empty + " heroes 1",
         cli::kExitFailed,
         "",
         "tarvel: no game files in " + empty +
             ": neither the slot index TARVEL.SAV nor any save TARVEL.SA0 to TARVEL.SA9.\nCheck the folder given "
             "with --game.\n",
         &original,
         0},
        {"an error of a running command",
         {},
         nullptr,
         "hero 1 4 --set Money=1",
         cli::kExitFailed,
         "",
         "tarvel: " + savePath + " holds heroes 1 to 3, not hero 4.\n",
         &original,
         0},
        {"an empty slot",
         {},
         nullptr,
         "heroes 2",
         cli::kExitFailed,
         "",
         "tarvel: Slot 2 is empty: " + game + "TARVEL.SAV names no save there.\n",
         &original,
         0},
    };
    fs::remove_all(fs::path(empty));
    fs::create_directories(fs::path(empty));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshGameFolder();
        fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"Один", "", "Три"}));
        fixtures::WriteAll(savePath, original);
        for (const std::string& command : c.before) {
            Outcome first = RunTarvel(command);
            ASSERT_EQ(first.exitCode, 0u) << command << ": " << first.err;
        }
        std::optional<std::string> input;
        if (c.in) {
            Outcome read = RunTarvel("heroes 1 --json");
            ASSERT_EQ(read.exitCode, 0u) << read.err;
            input = c.in(read.out);
        }
        std::string args = c.args;
        if (const size_t doc = args.find("DOC"); doc != std::string::npos) {
            fixtures::WriteAll(game + "rich doc.json", Bytes(input->begin(), input->end()));
            args.replace(doc, 3, "\"" + game + "rich doc.json\"");
            input.reset();
        }
        Outcome run = RunTarvel(args, input);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        if (c.out.empty()) {
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        }
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        }
        EXPECT_EQ(fixtures::ReadAll(savePath), *c.save) << "the save's bytes";
        EXPECT_EQ(CopiesIn(game), c.copies);
        EXPECT_TRUE(fs::is_empty(fs::path(empty))) << "nothing written where there is no game, not even the lock";
    }
    fs::remove_all(fs::path(empty));
}

// What stands in the way of a write is told as it is: a save that another program holds open (as the
// editor holds the save it shows) is no question of rights; a name that Windows makes into a save's, by a
// folder's short name and a trailing dot, is a game file's.
TEST(CommandLineRun, WhatStandsInTheWayOfAWriteIsToldAsItIs) {
    const std::string game = "c:\\Program Files\\Ulmarc\\Tarvel\\";
    struct Case {
        const char* name;
        std::function<std::string()> args;  // laid before the run, with a holder of the save when it needs one
        bool held;                          // the save is held open meanwhile, sharing reads and writes
        std::string err;                    // a part of standard error
        std::string notErr;                 // and what it must not say
    };
    auto shortFolder = [&] {
        wchar_t shortName[MAX_PATH];
        const std::wstring wide(game.begin(), game.end());
        const DWORD n = GetShortPathNameW(wide.c_str(), shortName, MAX_PATH);
        EXPECT_GT(n, 0u);
        EXPECT_EQ(std::wstring(shortName).find(L"Program Files"), std::wstring::npos) << "a short name";
        std::string folder;
        for (const wchar_t* c = shortName; *c != L'\0'; ++c) folder += char(*c);
        return folder;
    };
    const Case cases[] = {
        {"restore while another program holds the save open", [] { return std::string("restore 1 --original"); }, true,
         "Another program holds the file: close it and try again.", "rights"},
        {"export to a save's name in the game folder's short name, with a trailing dot",
         [&] { return "export 1 1 ring1 \"" + shortFolder() + "TARVEL.SA4.\""; }, false,
         "is one of the game's files or a copy of one in Backup, and an export never goes over them", "Exported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshGameFolder();
        fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"Один"}));
        fixtures::WriteAll(game + "TARVEL.SA0", ThreeHeroes());
        ASSERT_EQ(RunTarvel("hero 1 1 --set Money=1").exitCode, 0u);
        const Bytes before = fixtures::ReadAll(game + "TARVEL.SA0");
        const std::string args = c.args();
        const std::wstring savePath = L"c:\\Program Files\\Ulmarc\\Tarvel\\TARVEL.SA0";
        HANDLE holder =
            c.held ? CreateFileW(savePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                   : INVALID_HANDLE_VALUE;
        if (c.held) {
            ASSERT_NE(holder, INVALID_HANDLE_VALUE) << GetLastError();
        }
        Outcome run = RunTarvel(args);
        if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
        EXPECT_EQ(run.exitCode, DWORD(cli::kExitFailed)) << run.out << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ((run.out + run.err).find(c.notErr), std::string::npos) << run.out << run.err;
        EXPECT_TRUE(fixtures::ReadAll(game + "TARVEL.SA0") == before) << "the save stays";
        EXPECT_FALSE(fs::exists(fs::path(game + "TARVEL.SA4"))) << "no save is made";
    }
}

// TARVEL_GAME names the game folder when no --game does; the variable reaches tarvel.exe as UTF-16, as
// Windows keeps it.
TEST(CommandLineRun, TheGameFolderOfTarvelGame) {
    const std::string folder = "C:\\tarvel-game-from-the-environment\\";
    fs::remove_all(fs::path(folder));
    fs::create_directories(fs::path(folder));
    fixtures::WriteAll(folder + "TARVEL.SAV", fixtures::IndexOf({"Один"}));
    fixtures::WriteAll(folder + "TARVEL.SA0", fixtures::SaveWithHeroes(2, 1));
    FreshGameFolder();
    _wputenv_s(L"TARVEL_GAME", L"C:\\tarvel-game-from-the-environment");
    const Outcome set = RunTarvel("slots --json -q");
    const Outcome given = RunTarvel("--game \"c:\\Program Files\\Ulmarc\\Tarvel\" heroes 1");
    _wputenv_s(L"TARVEL_GAME", L"");
    EXPECT_EQ(set.exitCode, 0u) << set.err;
    EXPECT_NE(set.out.find("\"GameFolder\": \"C:\\\\tarvel-game-from-the-environment\\\\\""), std::string::npos)
        << set.out;
    EXPECT_EQ(set.err, "");
    EXPECT_EQ(given.exitCode, DWORD(cli::kExitFailed))
        << "--game comes before TARVEL_GAME: the game's own folder holds no save of slot 1";
    fs::remove_all(fs::path(folder));
}

}  // namespace
}  // namespace tarvel::e2e
