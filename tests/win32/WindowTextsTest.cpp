// Every text the program itself puts into the message window, the question window or a message box, with
// the longest names it can carry, held to its window on the real backend at 96 and 120 dpi: a text for a
// window's one-line label shows whole on it (its width in the label's own font within the label), and one
// that goes where it may not fit shows whole in a box that wraps. One table: a new text is added to it.
// Each text is also photographed as it shows: build/win64/screenshots/text-<name>-<dpi>dpi.bmp.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Editor.h"
#include "GameFolder.h"
#include "NamedControls.h"
#include "ToolkitDriver.h"
#include "WindowProbes.h"
#include "app/Backup.h"
#include "app/EditorState.h"
#include "app/OwnTexts.h"
#include "app/SaveGuard.h"
#include "exchange/format/ItemExchange.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"
#include "platform/text/ReportText.h"
#include "platform/ui/Application.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/YNShow.h"

namespace tarvel {
namespace {

using ui::testing::Hwnd;
using ui::testing::PumpUntilIdle;

std::string W(const std::string& utf8) { return Win1251FromUtf8(utf8); }

std::wstring Wide(const std::string& win1251) {
    std::u16string text = Utf16FromWin1251(win1251);
    return std::wstring(text.begin(), text.end());
}

// Where a text goes.
enum class Where {
    Question,  // the question window's label, through AskYesNo: it must fit
    Asked,     // the program's own question (AskPlayer): the question window's label when it fits, else a box
    Message,   // the program's own message (TellPlayer): the message window's label when it fits, else a box
    Error,     // the standard error report: a message box, which wraps
    Notice,    // a notice box, which wraps
};

// The longest names the texts carry: a deep path of the player's own, the game folder, and the longest
// copy name (a sequence of nine digits).
const std::string kGame = "c:\\Program Files\\Ulmarc\\Tarvel\\";
const std::string kDeepPath =
    "C:\\Users\\Игрок Игрокович\\Documents\\Мои игры\\Tarvel\\Предметы\\Оружие и доспехи\\Мечи и топоры\\"
    "Лучшие мечи королевства\\Меч короля Артура.tvx";
const std::string kLongestCopy = "TARVEL.SA9.999999999-20261216-093015";

struct Text {
    const char* name;
    Where where;
    std::function<std::string()> text;  // Windows-1251
};

std::vector<Text> Texts() {
    auto question = [](std::string_view t) { return YNWin->Info.Fits(t); };
    auto info = [](std::string_view t) { return OKWin->Info.Fits(t); };
    auto guard = [](const Said& said) { return std::string(GuardFailure(said).what()); };
    const Said save = Same("TARVEL.SA9");
    const Said folder = Same(kGame + "Backup");
    const Said io = Same(IoErrorText(kIoAccessDenied));
    std::string allRows;
    for (const char* row : {"Амулет", "Шлем", "Доспехи", "Щит", "Меч", "Топор", "Лук", "Стрелы", "Кольцо 1", "Кольцо 2",
                            "Браслет 1", "Браслет 2"})
        allRows += std::string(allRows.empty() ? "" : ", ") + row;
    for (int k = 1; k <= 32; ++k) allRows += ", Инвентарь " + std::to_string(k);
    return {
        {"changed-on-disk", Where::Question, [] { return W(kChangedOnDiskQuestion); }},
        {"overwrite-deep-path", Where::Question,
         [=] { return SentenceWithPath(W("Файл "), W(kDeepPath), W(" существует, записать наверх?"), question); }},
        {"overwrite-long-name", Where::Asked,
         [=] {
             return SentenceWithPath(W("Файл "),
                                     W("C:\\Игры\\" + std::string(60, 'W') + " " + std::string(60, 'M') + ".tvx"),
                                     W(" существует, записать наверх?"), question);
         }},
        {"creation-deep-path", Where::Message,
         [=] { return SentenceWithPath(W("Ошибка при создании Файла "), W(kDeepPath), "!", info); }},
        {"open-failed-deep-path", Where::Message,
         [=] { return SentenceWithPath(W("Не удалось открыть файл "), W(kDeepPath), "", info); }},
        {"kind-mismatch", Where::Message,
         [] { return W("В данном файле находятся данные для Bracelet, а нужны - Amulet"); }},
        {"kind-mismatch-20-wide-characters", Where::Message,
         [] { return W("В данном файле находятся данные для ") + std::string(20, 'W') + W(", а нужны - Bracelet"); }},
        {"type-code", Where::Message, [] { return W("Этот предмет нельзя экспортировать: код типа 255"); }},
        {"import-into-empty", Where::Message, [] { return W("Слот пуст: сюда нельзя импортировать предмет"); }},
        {"game-file", Where::Message, [] { return GameFileRefusal(kGame + "Backup\\" + kLongestCopy); }},
        {"rows-not-saved-one", Where::Message, [] { return W("Пустые слоты не сохранены: Браслет 2"); }},
        {"rows-not-saved-all", Where::Message,
         [=] { return W("Пустые слоты не сохранены: " + allRows + "; Непрочитанные слоты не сохранены: " + allRows); }},
        {"backup-folder-is-file", Where::Error,
         [=] {
             return guard(Say(OwnText::BackupFailed, {save, Say(OwnText::BackupFolderIsFile, {folder})}));
         }},
        {"backup-cannot-write", Where::Error,
         [=] {
             return guard(Say(OwnText::BackupFailed, {save, Say(OwnText::BackupCannotWriteCopy, {folder, io})}));
         }},
        {"backup-cannot-name", Where::Error,
         [=] {
             return guard(
                 Say(OwnText::BackupFailed, {save, Say(OwnText::BackupCannotNameCopy, {Same(kLongestCopy), io})}));
         }},
        {"backup-cannot-read-save", Where::Error,
         [=] {
             return guard(Say(OwnText::BackupFailed, {save, Say(OwnText::BackupCannotReadSave, {io})}));
         }},
        {"backup-save-changed", Where::Error,
         [=] {
             return guard(Say(OwnText::BackupFailed, {save, Say(OwnText::BackupSaveChanged)}));
         }},
        {"backup-cannot-make-folder", Where::Error,
         [=] {
             return guard(Say(OwnText::BackupFailed, {save, Say(OwnText::BackupCannotMakeFolder, {folder, io})}));
         }},
        {"backup-folder-is-link", Where::Error,
         [=] {
             return guard(Say(OwnText::BackupFailed, {save, Say(OwnText::BackupFolderIsLink, {folder})}));
         }},
        {"backup-numbers-run-out", Where::Error,
         [=] {
             return guard(
                 Say(OwnText::BackupFailed, {save, Say(OwnText::BackupNumbersRunOut, {folder, Same(kLongestCopy)})}));
         }},
        {"backup-clock-out-of-range", Where::Error,
         [=] {
             return guard(
                 Say(OwnText::BackupFailed, {save, Say(OwnText::BackupClockOutOfRange, {Same("-2147481748")})}));
         }},
        {"save-is-backup-file", Where::Error,
         [=] {
             return guard(Say(OwnText::SaveIsBackupFile, {save, Same(kGame + "TARVEL.SA9")}));
         }},
        {"save-has-links", Where::Error,
         [=] {
             return guard(Say(OwnText::SaveHasLinks, {save, Same(kGame + "TARVEL.SA9")}));
         }},
        {"mark-failed", Where::Error,
         [=] {
             return guard(Say(OwnText::MarkFailed, {save, io}));
         }},
        {"lock-held", Where::Error,
         [=] {
             return guard(Say(OwnText::LockHeld, {save, Same(kGame + "Backup\\tarvel.lock")}));
         }},
        {"lock-refused", Where::Error,
         [=] {
             return guard(Say(OwnText::LockRefused, {save, Same(kGame + "Backup\\tarvel.lock"), io}));
         }},
        {"lock-file-is-link", Where::Error,
         [=] {
             return guard(
                 Say(OwnText::LockRefused, {save, Same(kGame + "Backup\\tarvel.lock"), Say(OwnText::LockFileIsLink)}));
         }},
        {"lock-file-is-no-file", Where::Error,
         [=] {
             return guard(Say(OwnText::LockRefused,
                              {save, Same(kGame + "Backup\\tarvel.lock"), Say(OwnText::LockFileIsNoFile)}));
         }},
        {"half-written", Where::Error,
         [] {
             return W("I/O error 1005. Сохранение TARVEL.SA9 может быть записано не полностью. Копия до записи: " +
                      kGame + "Backup\\" + kLongestCopy);
         }},
        {"interrupted-writes", Where::Notice,
         [] {
             return InterruptedWritesText(
                 {{"TARVEL.SA0", "TARVEL.SA0.original-20261216-093015"}, {"TARVEL.SA9", kLongestCopy}}, kGame);
         }},
    };
}

class WindowTexts : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        app.Native()->dpi = GetParam();
        CreateEditor(app, PlatformFiles(), game.Path());
        PumpUntilIdle();
        folder = ui::testing::WinePath(TARVEL_SCREENSHOTS);
        CreateDirectoryW(Wide(folder).c_str(), nullptr);
    }
    std::string Picture(const char* name) const {
        return folder + "\\text-" + name + "-" + std::to_string(GetParam()) + "dpi.bmp";
    }
    void Photograph(HWND hwnd, const char* name) {
        UpdateWindow(hwnd);
        PumpUntilIdle();
        EXPECT_NE(ui::testing::WriteScreenshot(hwnd, Picture(name)).cx, 0);
    }
    // Runs show, which puts up a message box and waits for it; the box's text, after its picture is taken.
    std::wstring InBox(const char* name, const std::function<void()>& show) {
        std::wstring shown;
        bool seen = false;
        ui::testing::WhileWaiting answer([&] {
            HWND box = ui::testing::FindThreadDialog();
            if (!box) return false;
            Sleep(100);
            Photograph(box, name);
            shown = ui::testing::TextOf(GetDlgItem(box, 0xFFFF));
            seen = true;
            HWND button = GetDlgItem(box, IDOK);
            PostMessageW(button ? button : GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
            return true;
        });
        show();
        PumpUntilIdle();
        EXPECT_TRUE(seen) << "a message box";
        return shown;
    }

    fixtures::TempFolder game;
    ui::Application app;
    std::string folder;
};

TEST_P(WindowTexts, EachShowsWholeInItsWindow) {
    for (const Text& t : Texts()) {
        SCOPED_TRACE(t.name);
        const std::string text = t.text();
        ASSERT_FALSE(text.empty());
        switch (t.where) {
            case Where::Question: {
                EXPECT_LE(text.size(), 255u) << "MessageText holds 255 characters";
                EXPECT_TRUE(YNWin->Info.Fits(text)) << Utf8FromWin1251(text);
                bool asked = false;
                ui::testing::WhileWaiting answer([&] {
                    if (!YNWin->Visible()) return false;
                    EXPECT_EQ(YNWin->Info.Caption(), text);
                    Photograph(Hwnd(*YNWin), t.name);
                    asked = true;
                    PostMessageW(Hwnd(YNWin->No), BM_CLICK, 0, 0);
                    return true;
                });
                AskYesNo(text);
                EXPECT_TRUE(asked);
                break;
            }
            case Where::Asked: {
                // Whole on the question window's line, or in a box with Yes and No; No either way.
                if (YNWin->Info.Fits(text)) {
                    ADD_FAILURE() << "made for a box: " << Utf8FromWin1251(text);
                    break;
                }
                bool answer = true;
                EXPECT_EQ(InBox(t.name, [&] { answer = AskPlayer(text); }), Wide(text));
                EXPECT_FALSE(answer);
                EXPECT_FALSE(Shared().answerYes);
                EXPECT_FALSE(YNWin->Visible());
                break;
            }
            case Where::Message: {
                // Whole on the message window's line, or in a box.
                std::wstring boxed;
                bool inBox = !OKWin->Info.Fits(text);
                if (inBox) {
                    boxed = InBox(t.name, [&] { TellPlayer(text); });
                    EXPECT_EQ(boxed, Wide(text));
                    EXPECT_FALSE(OKWin->Visible());
                } else {
                    EXPECT_LE(text.size(), 255u) << "MessageText holds 255 characters";
                    TellPlayer(text);
                    PumpUntilIdle();
                    ASSERT_TRUE(OKWin->Visible());
                    EXPECT_EQ(OKWin->Info.Caption(), text);
                    EXPECT_EQ(ui::testing::FindThreadDialog(), nullptr);
                    Photograph(Hwnd(*OKWin), t.name);
                    OKWin->Button1Click();
                    PumpUntilIdle();
                }
                break;
            }
            case Where::Error:
                EXPECT_EQ(InBox(t.name, [&] { app.ShowError(text); }), Wide(ReportText(text)));
                break;
            case Where::Notice:
                EXPECT_EQ(InBox(t.name, [&] { app.ShowNotice(text); }), Wide(text));
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, WindowTexts, ::testing::Values(96, 120),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
}  // namespace tarvel
