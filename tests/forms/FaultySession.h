#pragma once
// The whole editor on the headless backend over a files layer that counts, notes and fails operations;
// the program can be started afresh any number of times within one test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "Editor.h"
#include "GameFolder.h"
#include "TracedFiles.h"
#include "app/Backup.h"
#include "app/EditorState.h"
#include "hero/windows/SaveEditor.h"
#include "items/windows/ItemsEdit.h"
#include "platform/text/CodePage.h"
#include "platform/ui/headless/Driver.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/TarvelEditor.h"

namespace tarvel {

namespace hl = ui::headless;

class FaultySession : public ::testing::Test {
protected:
    // Starts the program as its entry does, then lets the event loop run once. A running one ends first.
    void Start() {
        app_.reset();
        app_ = std::make_unique<ui::Application>();
        CreateEditor(*app_, files, game.Path());
        hl::Start();
    }
    void Stop() { app_.reset(); }
    void TearDown() override { app_.reset(); }

    std::string SavePath(int slot) const { return game.Path() + "TARVEL.SA" + char('0' + slot - 1); }
    std::string IndexPath() const { return game / "TARVEL.SAV"; }
    void WriteIndex(const std::array<std::string, 10>& utf8Names) {
        fixtures::WriteAll(IndexPath(), fixtures::IndexOf(utf8Names));
    }
    void WriteSave(int slot, const fixtures::Bytes& bytes) { fixtures::WriteAll(SavePath(slot), bytes); }
    fixtures::Bytes OnDisk(int slot = 1) const { return fixtures::ReadAll(SavePath(slot)); }

    // The Backup folder's files now, to put it back to later.
    std::set<std::string> BackupNow() const {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(game / "Backup", ec))
            names.insert(e.path().filename().string());
        return names;
    }
    // Puts a save back as the editor read it, with the last-write time it had then, so that the editor
    // sees the save it read and no other program's change; the Backup folder goes back to `backup`, so
    // that every run finds the copies and marks of the first one.
    void PutBack(int slot, const fixtures::Bytes& bytes, const std::set<std::string>& backup) {
        const auto time = std::filesystem::last_write_time(SavePath(slot));
        WriteSave(slot, bytes);
        std::filesystem::last_write_time(SavePath(slot), time);
        PutBackupBack(backup);
    }
    void PutBackupBack(const std::set<std::string>& backup) {
        for (const std::string& name : BackupNow())
            if (!backup.contains(name)) std::filesystem::remove(game / ("Backup/" + name));
    }
    static std::string W(const char* utf8) { return Win1251FromUtf8(utf8); }

    // The windows over the slot chooser close, and "E&xit" ends the program with exit code 0.
    void ExitWorks() {
        if (OKWin->Visible()) {
            ASSERT_TRUE(hl::Click(OKWin->Button1));
        }
        if (Items->Visible()) {
            ASSERT_TRUE(hl::Click(Items->Button1));
        }
        if (SaveEdit->Visible()) {
            ASSERT_TRUE(hl::Click(SaveEdit->Cancel));
        }
        ASSERT_TRUE(hl::Click(TarvelEdit->ExitButton));
        EXPECT_TRUE(hl::Ended());
        EXPECT_EQ(hl::ExitCode(), 0);
    }

    fixtures::TempFolder game;
    fixtures::TracedFiles files;

private:
    std::unique_ptr<ui::Application> app_;
};

}  // namespace tarvel
