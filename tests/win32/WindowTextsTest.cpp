// Every text the program itself puts into the message window, the question window or a message box, with
// the longest names it can carry, held to its window on the real backend at 96 and 120 dpi: a text for a
// window's one-line label shows whole on it (its width in the label's own font within the label), and one
// that goes where it may not fit shows whole in a box that wraps. The messages the program composes from
// the game's own names (every pair of kind names, one row not saved, a refused export, a path of ordinary
// length) stand on the message window's line at both: the box is for what no design foresaw. One table: a
// new text is added to it. Each text, and the widest of each family, is also photographed as it shows:
// build/win64/screenshots/text-<name>-<dpi>dpi.bmp.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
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
#include "app/windows/Fonts.h"
#include "exchange/format/ItemExchange.h"
#include "items/format/ItemEdit.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"
#include "platform/text/ReportText.h"
#include "platform/ui/Application.h"
#include "platform/ui/win32/Win32Native.h"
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

// A family of texts for the message window's line, all of which must stand on it.
struct Family {
    const char* name;
    std::function<std::vector<std::string>()> texts;  // Windows-1251
};

// A path of a player's own of ordinary length, for the sentences that carry one: they show it whole.
const std::string kOrdinaryPath = "C:\\Users\\Игрок\\Documents\\Меч.tvx";

std::vector<Family> Families() {
    auto info = [](std::string_view t) { return OKWin->Info.Fits(t); };
    // The kinds an exchange file may hold, and those a slot wants: an item of one where the other is wanted.
    auto kindMismatches = [] {
        std::vector<std::string> kinds, texts;
        for (int code = 0; code < 256; ++code)
            if (std::optional<std::string> kind = KindOfTypeCode(uint8_t(code))) kinds.push_back(*kind);
        for (const std::string& stored : kinds)
            for (int slot = 0; slot < kEquipmentCount; ++slot)
                if (std::string_view wanted = KindNameOfSlot(EquipmentSlot(slot)); wanted != stored)
                    texts.push_back(KindMismatchText(stored, wanted));
        return texts;
    };
    auto oneRowNotSaved = [] {
        std::vector<std::string> texts;
        for (bool empty : {true, false}) {
            for (int slot = 0; slot < kEquipmentCount; ++slot)
                texts.push_back(RowsNotSavedText({{.slot = EquipmentSlot(slot), .empty = empty}}));
            for (int entry = 1; entry <= kInventorySize; ++entry)
                texts.push_back(RowsNotSavedText({{.entry = entry, .empty = empty}}));
        }
        return texts;
    };
    auto unexportable = [] {
        std::vector<std::string> texts;
        for (int code = 0; code < 256; ++code)
            if (!KindOfTypeCode(uint8_t(code))) texts.push_back(UnexportableText(uint8_t(code)));
        return texts;
    };
    // Every file of the game an export is refused onto: the index, the saves, and in Backup the copies, their
    // marks and the lock; each named as the system names it.
    auto gameFiles = [] {
        std::vector<std::string> texts;
        std::vector<std::string> inGame = {"TARVEL.SAV", "tarvel.sav"};
        for (char slot = '0'; slot <= '9'; ++slot) inGame.push_back(std::string("TARVEL.SA") + slot);
        for (const std::string& name : inGame) {
            texts.push_back(GameFileRefusal(kGame, kGame + name));
            EXPECT_NE(texts.back().find(name), std::string::npos) << "named: " << name;
        }
        std::vector<std::string> inBackup = {"tarvel.lock"};
        for (const std::string copy :
             {"TARVEL.SA0.0007-20261216-093015", "TARVEL.SA0.original-20261216-093015", kLongestCopy.c_str()}) {
            inBackup.push_back(copy);
            inBackup.push_back(copy + kMarkSuffix);
        }
        const std::string backup = kGame + "Backup\\";
        for (const std::string& name : inBackup) texts.push_back(GameFileRefusal(kGame, backup + name));
        texts.push_back(GameFileRefusal(kGame, "C:\\PROGRAM FILES\\ULMARC\\TARVEL\\BACKUP\\" + kLongestCopy));
        return texts;
    };
    return {
        {"game-file-every-name", gameFiles},
        {"kind-mismatch-every-pair", kindMismatches},
        {"rows-not-saved-every-row", oneRowNotSaved},
        {"unexportable-every-code", unexportable},
        {"import-into-empty", [] { return std::vector<std::string>{W(kEmptyRowImport)}; }},
        {"creation-ordinary-path",
         [=] {
             std::string text = SentenceWithPath(W("Ошибка при создании Файла "), W(kOrdinaryPath), "!", info);
             EXPECT_EQ(text, W("Ошибка при создании Файла " + kOrdinaryPath + "!")) << "the path whole";
             return std::vector<std::string>{text};
         }},
        {"open-failed-ordinary-path",
         [=] {
             std::string text = SentenceWithPath(W("Не удалось открыть файл "), W(kOrdinaryPath), "", info);
             EXPECT_EQ(text, W("Не удалось открыть файл " + kOrdinaryPath)) << "the path whole";
             return std::vector<std::string>{text};
         }},
    };
}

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
        {"overwrite-ordinary-path", Where::Question,
         [=] {
             std::string text =
                 SentenceWithPath(W("Файл "), W(kOrdinaryPath), W(" существует, записать наверх?"), question);
             EXPECT_EQ(text, W("Файл " + kOrdinaryPath + " существует, записать наверх?")) << "the path whole";
             return text;
         }},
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
        // A file of another program's making may name any kind of 20 characters.
        {"kind-mismatch-20-wide-characters", Where::Message,
         [] { return KindMismatchText(std::string(20, 'W'), "Bracelet"); }},
        {"game-file", Where::Message, [] { return GameFileRefusal(kGame, kGame + "Backup\\" + kLongestCopy); }},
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
        {"save-replaced-meanwhile", Where::Error,
         [=] {
             return guard(Say(OwnText::SaveReplacedMeanwhile, {save, Same(kGame + "TARVEL.SA9")}));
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

TEST_P(WindowTexts, TheMessagesOfTheGamesOwnNamesStandOnTheMessageWindowsLine) {
    // The widest of a family by the label's design font, to be shown and photographed.
    HFONT design = ui::win32::FontFor(kTimes17, nullptr);
    auto width = [&](const std::string& text) {
        return ui::testing::TextWidthInFont(Hwnd(OKWin->Info), design, Wide(text));
    };
    for (const Family& f : Families()) {
        SCOPED_TRACE(f.name);
        const std::vector<std::string> texts = f.texts();
        ASSERT_FALSE(texts.empty());
        const std::string* widest = &texts.front();
        bool whole = true;
        for (const std::string& text : texts) {
            const bool shows = ShowsWhole(OKWin->Info, text);
            EXPECT_TRUE(shows) << Utf8FromWin1251(text);
            whole = whole && shows;
            if (width(text) > width(*widest)) widest = &text;
        }
        // Told, a text that does not stand on the line would go to a box, which waits for the player.
        if (!whole) continue;
        SCOPED_TRACE(Utf8FromWin1251(*widest));
        TellPlayer(*widest);
        PumpUntilIdle();
        EXPECT_EQ(ui::testing::FindThreadDialog(), nullptr) << "no box";
        ASSERT_TRUE(OKWin->Visible());
        EXPECT_EQ(OKWin->Info.Caption(), *widest);
        HWND info = Hwnd(OKWin->Info);
        RECT rc;
        GetClientRect(info, &rc);
        EXPECT_LE(ui::testing::TextWidthIn(info, Wide(*widest)), rc.right) << "in the font it is drawn in";
        EXPECT_EQ(ui::testing::InkedColumnsPainted(info), ui::testing::InkedColumnsOfText(info, Wide(*widest)))
            << "every column of its letters on the screen";
        Photograph(Hwnd(*OKWin), f.name);
        OKWin->Button1Click();
        PumpUntilIdle();
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, WindowTexts, ::testing::Values(96, 120),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
}  // namespace tarvel
