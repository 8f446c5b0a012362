// The export's folder swapped for a link to the game folder between the check of its path and the open of
// its file, at an open(2) or openat(2) of the test program (FileCalls.h): the file is made in the folder that
// was checked, or refused there, never in the game folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "CliRun.h"
#include "FileCalls.h"
#include "ItemTable.h"
#include "SaveFile.h"

namespace {

// Runs once, before the open(2) or openat(2) whose path is `folder` or whose last part is `name`, once
// `passed` such opens have gone through.
struct BeforeOpen {
    std::string folder, name;
    int passed = 0;
    std::function<void()> act;
};
BeforeOpen& TheHook() {
    static BeforeOpen hook;
    return hook;
}

void Meet(const char* path) {
    BeforeOpen& hook = TheHook();
    if (!hook.act || path == nullptr) return;
    const std::string p = path;
    const size_t cut = p.find_last_of('/');
    const std::string last = cut == std::string::npos ? p : p.substr(cut + 1);
    if ((!hook.folder.empty() && p == hook.folder) || (!hook.name.empty() && last == hook.name)) {
        if (hook.passed-- > 0) return;
        std::function<void()> act = std::move(hook.act);
        hook.act = nullptr;
        act();
    }
}

}  // namespace

namespace tarvel {
namespace {

namespace fs = std::filesystem;

TEST(ExportRace, AFolderSwappedForALinkToTheGameFolderGetsNoSave) {
    struct Case {
        const char* what;
        bool atFolder;  // the swap comes before the first open of the folder or the file, else before the file's second
        int status;
        bool madeInFolder;  // the export lies in the folder that was checked, now moved
    };
    const Case cases[] = {
        {"swapped before the folder is opened: the file is refused in the game folder", true, cli::kExitFailed, false},
        // The export's first open only asks whether the file is there; the swap comes before its second.
        {"swapped after the folder is opened: the file is made in the folder that was checked", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::TempFolder game, outside;
        fixtures::Bytes save = fixtures::SaveWithHeroes(2, 5);
        fixtures::EquipHeroes(save, 2);
        fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один"}));
        fixtures::WriteAll(game / "TARVEL.SA0", save);
        const std::string folder = outside / "out";
        fs::create_directories(fs::path(folder));
        const std::string target = folder + "/TARVEL.SA4";
        TheHook() = {
            .folder = c.atFolder ? folder : "", .name = "TARVEL.SA4", .passed = c.atFolder ? 0 : 1, .act = [&] {
                fs::rename(fs::path(folder), fs::path(folder + ".moved"));
                fs::create_directory_symlink(fs::path(game.Path()), fs::path(folder));
            }};
        syscalls::SetBeforeOpen(Meet);
        CliResult r = RunCliOn(game.Path(), {"export", "1", "1", "ring1", target});
        syscalls::SetBeforeOpen(nullptr);
        TheHook() = {};
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_TRUE(fs::is_symlink(fs::path(folder))) << "the swap was made";
        EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(game / "TARVEL.SA4")))) << "no save of slot 5 is made";
        EXPECT_EQ(fs::exists(fs::path(folder + ".moved/TARVEL.SA4")), c.madeInFolder);
        if (c.status != 0) {
            EXPECT_NE(r.err.find("is one of the game's files"), std::string::npos) << r.err;
        }
    }
}

}  // namespace
}  // namespace tarvel
