// The file dialogs on the real system: the path the player gives comes back, a cancel gives nothing, and the
// dialog raises no activation on the form that owns it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolkitDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialog.h"

namespace tarvel::ui {
namespace {

using testing::FindThreadDialog;
using testing::Hwnd;
using testing::PumpUntilIdle;
using testing::WhileWaiting;

constexpr int kFileNameField = 0x47C;  // cmb13 of the file dialog

class OwnerForm : public Form {
public:
    OwnerForm() : Form({.caption = "Owner", .clientWidth = 200, .clientHeight = 100, .visible = true}) {
        onActivate = [this] { events.push_back("activate"); };
        onDeactivate = [this] { events.push_back("deactivate"); };
    }
    std::vector<std::string> events;
};

constexpr int kReadOnlyBox = 0x410;  // chx1 of the file dialog

struct Seen {
    std::wstring title;
    HWND owner = nullptr;
    bool readOnlyBox = false;  // the read-only check box is shown
};

// Answers the next file dialog: types the name and presses the button, or cancels when the name is empty.
WhileWaiting Answer(const std::wstring& name, Seen& seen) {
    return WhileWaiting([name, &seen] {
        HWND dialog = FindThreadDialog();
        if (!dialog) return false;
        seen.title = testing::TextOf(dialog);
        seen.owner = GetWindow(dialog, GW_OWNER);
        HWND box = GetDlgItem(dialog, kReadOnlyBox);
        seen.readOnlyBox = box != nullptr && IsWindowVisible(box);
        if (name.empty()) {
            SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        } else {
            SetDlgItemTextW(dialog, kFileNameField, name.c_str());
            SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        }
        return true;
    });
}

std::string Utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    return out;
}

class FileDialogs : public ::testing::Test {
protected:
    FileDialogs() : form(app.CreateForm<OwnerForm>()) {
        PumpUntilIdle();
        form.events.clear();
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        folder = dir;
    }
    FileDialogArgs Args() {
        return {.owner = &form,
                .title = "Export",
                .filterName = "Tarvel Editor Item Files",
                .filterPattern = "*.tvx",
                .defaultExt = "tvx"};
    }
    Application app;
    OwnerForm& form;
    std::wstring folder;
};

TEST_F(FileDialogs, SaveGivesTheTypedNameWithTheDefaultExtension) {
    Seen seen;
    auto answer = Answer(folder + L"out1", seen);
    std::optional<std::string> path = AskFileToSave(Args());
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, Utf8(folder + L"out1.tvx"));
    EXPECT_EQ(seen.title, L"Export");
    EXPECT_EQ(seen.owner, Hwnd(form));
    PumpUntilIdle();
    EXPECT_EQ(form.events, std::vector<std::string>{});
    EXPECT_TRUE(form.Enabled());
}

TEST_F(FileDialogs, OpenGivesAnExistingFileAndCancelGivesNothing) {
    std::wstring file = folder + L"tarvel-open-test.tvx";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    struct Case {
        std::wstring typed;
        std::optional<std::string> expected;
    } cases[] = {{file, Utf8(file)}, {L"", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.typed));
        Seen seen;
        auto answer = Answer(c.typed, seen);
        EXPECT_EQ(AskFileToOpen(Args()), c.expected);
        EXPECT_TRUE(answer.Done());
    }
    DeleteFileW(file.c_str());
    PumpUntilIdle();
    EXPECT_EQ(form.events, std::vector<std::string>{});
}

// The options reach the system's dialog: without any, the open dialog shows its read-only box and gives
// back a name that does not exist; the box hidden, it is gone.
TEST_F(FileDialogs, OptionsReachTheDialog) {
    const std::wstring missing = folder + L"tarvel-no-such-file.tvx";
    DeleteFileW(missing.c_str());
    struct Case {
        const char* what;
        bool save;
        FileDialogOptions options;
        bool readOnlyBox;
    } cases[] = {
        {"open, no options", false, {}, true},
        {"open, read-only box hidden", false, {.hideReadOnly = true}, false},
        {"save, read-only box hidden", true, {.hideReadOnly = true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileDialogArgs args = Args();
        args.options = c.options;
        Seen seen;
        auto answer = Answer(missing, seen);
        std::optional<std::string> path = c.save ? AskFileToSave(args) : AskFileToOpen(args);
        EXPECT_TRUE(answer.Done());
        EXPECT_EQ(path, Utf8(missing)) << "a name that does not exist comes back";
        EXPECT_EQ(seen.readOnlyBox, c.readOnlyBox);
    }
}

}  // namespace
}  // namespace tarvel::ui
