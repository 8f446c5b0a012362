#pragma once
// The whole editor on the headless backend, on a game folder of the test's own.

#include <gtest/gtest.h>

#include <memory>

#include "Editor.h"
#include "GameFolder.h"
#include "TracedFiles.h"
#include "app/EditorState.h"
#include "platform/text/CodePage.h"
#include "platform/ui/headless/Driver.h"

namespace tarvel {

namespace hl = ui::headless;

class EditorSession : public ::testing::Test {
protected:
    // Starts the program as its entry does, then lets the event loop run once.
    void Start() {
        app_ = std::make_unique<ui::Application>();
        CreateEditor(*app_, files, game.Path());
        hl::Start();
    }
    void TearDown() override { app_.reset(); }

    void WriteIndex(const std::array<std::string, 10>& utf8Names) {
        fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf(utf8Names));
    }
    void WriteSave(int slot, const fixtures::Bytes& bytes) {
        fixtures::WriteAll(game.Path() + "TARVEL.SA" + char('0' + slot - 1), bytes);
    }
    static std::string W(const char* utf8) { return Win1251FromUtf8(utf8); }

    fixtures::TempFolder game;
    fixtures::TracedFiles files;

private:
    std::unique_ptr<ui::Application> app_;
};

}  // namespace tarvel
