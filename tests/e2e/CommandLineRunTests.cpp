// The real tarvel.exe of the same build, run as a console program on the game folder of the Wine prefix:
// its floats read and written through the build's own arithmetic and text conversions.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorProcess.h"
#include "GameFolder.h"
#include "ItemTable.h"
#include "SaveFile.h"

namespace tarvel::e2e {
namespace {

using fixtures::Bytes;

struct Outcome {
    DWORD exitCode = 9999;
    std::string out;  // what it wrote to its standard output
};

// Runs tarvel.exe with the arguments (ASCII), its standard output into a pipe, and waits for its end.
Outcome RunTarvel(const std::string& args) {
    std::wstring exe = L"Z:";
    for (char c : std::string(TARVEL_CLI_EXE)) exe += c == '/' ? L'\\' : wchar_t(c);
    std::wstring cmd = L"\"" + exe + L"\" " + std::wstring(args.begin(), args.end());
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    Outcome run;
    if (!CreatePipe(&read, &write, &inherit, 0)) return run;
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = write;
    si.hStdError = write;
    PROCESS_INFORMATION process{};
    bool started = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                  &si, &process);
    CloseHandle(write);
    if (started) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got) run.out.append(buffer, got);
        WaitForSingleObject(process.hProcess, 30000);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(read);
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
    ASSERT_EQ(run.exitCode, 0u) << run.out;
    for (const char* field : {R"("Value5": "NaN")", R"("Value6": 3e+20)", R"("Value5": 37.5)", R"("Value6": 4.75)",
                              R"("Value5": 6.5)", R"("Value6": -1.5)", R"("Word7": 65535)"}) {
        EXPECT_NE(run.out.find(field), std::string::npos) << field << " in\n" << run.out;
    }
}

TEST(CommandLineRun, WritesAFloatByteForByte) {
    const std::string game = GameWithFloats();
    Bytes before = fixtures::ReadAll(game + "TARVEL.SA0");
    Outcome run = RunTarvel("item 1 3 helm --set Value5=14.1 --set Value6=-0.3");
    ASSERT_EQ(run.exitCode, 0u) << run.out;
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

}  // namespace
}  // namespace tarvel::e2e
