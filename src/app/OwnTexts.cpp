/*
 * Holds each own text in Russian and English in one table indexed by the OwnText value, checked at
 * compile time against the enum's order. Say looks up a row and fills %1 to %9 in both patterns,
 * each from the argument's text in the same language, so one call gives both the windows' and the
 * command line's wording. GuardFailure keeps the Russian form, converted to Windows-1251, as
 * what() and the English form beside it.
 */
#include "app/OwnTexts.h"

#include <array>

#include "platform/text/CodePage.h"

namespace tarvel {
namespace {

// The enum value in a row serves only the compile-time check that compares it with the row's
// place.
struct Row {
    OwnText text;
    const char* russian;
    const char* english;
};

// By OwnText, in its order.
constexpr std::array<Row, 18> kOwnTexts = {{
    {OwnText::BackupFailed, "Резервная копия %1 не сделана: %2", "Backup of %1 failed: %2"},
    {OwnText::BackupCannotReadSave, "сохранение не читается (%1)", "cannot read the save (%1)"},
    {OwnText::BackupCannotWriteCopy, "копия не записывается в %1 (%2)", "cannot write the copy into %1 (%2)"},
    {OwnText::BackupSaveChanged, "сохранение изменилось во время копирования", "the save changed while it was copied"},
    {OwnText::BackupCannotMakeFolder, "папка %1 не создаётся (%2)", "cannot create the folder %1 (%2)"},
    {OwnText::BackupFolderIsLink, "%1 - ссылка, а не папка", "%1 is a link, not a folder"},
    {OwnText::BackupFolderIsFile, "%1 - файл, а не папка", "%1 is a file, not a folder"},
    {OwnText::BackupCannotNameCopy, "копии не даётся имя %1 (%2)", "cannot name the copy %1 (%2)"},
    {OwnText::MarkFailed, "Резервная копия %1 не сделана: в папке Backup не ставится отметка записи (%2)",
     "Backup of %1 failed: cannot mark the write in the Backup folder (%2)"},
    {OwnText::LockRefused, "%1: файл блокировки %2 не открывается (%3); ничего не записано",
     "%1: the lock file %2 cannot be taken (%3); nothing written"},
    {OwnText::LockHeld, "%1: сохранения записывает другая программа (у неё %2); ничего не записано, повторите позже",
     "%1: another program is writing the saves (it holds %2); nothing written, try again"},
    {OwnText::LockFileIsLink, "это ссылка, а не файл: удалите её", "it is a link, not a file: remove it"},
    {OwnText::LockFileIsNoFile, "это не обычный файл: удалите его", "it is not a regular file: remove it"},
    {OwnText::BackupNumbersRunOut, "номера копий в %1 исчерпаны (%2)",
     "the numbers of its copies in %1 have run out (%2)"},
    {OwnText::SaveIsBackupFile,
     "%1: %2 - файл папки Backup под вторым именем (ссылка): запись изменила бы копию. Скопируйте файл из Backup "
     "вместо ссылки; ничего не записано",
     "%1: %2 is a file of the Backup folder under a second name (a link): writing it would change the copy. Copy "
     "the file from Backup instead of linking it; nothing written"},
    {OwnText::SaveHasLinks,
     "%1: у %2 есть и другое имя (жёсткая ссылка на другое сохранение или файл): запись изменила бы и его. "
     "Скопируйте файл вместо ссылки; ничего не записано",
     "%1: %2 has another name too (a hard link to another save or to any file): writing it would change that "
     "file with it. Copy the file instead of linking it; nothing written"},
    {OwnText::BackupClockOutOfRange,
     "часы компьютера показывают год %1, а имя копии держит годы от 1 до 9999: поставьте часы верно",
     "the computer's clock reads the year %1, and a copy's name holds only the years 1 to 9999: set the clock "
     "right"},
    {OwnText::SaveReplacedMeanwhile,
     "%1: пока шла запись, другая программа заменила %2; изменения ушли в заменённый файл, "
     "в сохранении их нет. Запишите ещё раз",
     "%1: another program replaced %2 while it was written; the changes went into the file it replaced and "
     "are not in the save. Write again"},
}};

// True when row i holds OwnText value i, so that Say can index by size_t(text); a row out of
// place, or one left out of the 18 (which leaves a defaulted row of value 0 at the end), fails the
// static_assert.
constexpr bool InOrder() {
    for (size_t i = 0; i < kOwnTexts.size(); ++i)
        if (size_t(kOwnTexts[i].text) != i) return false;
    return true;
}
static_assert(InOrder(), "the table holds each text at its own place");

// "%1" to "%9" become the arguments; a "%" before anything else stays.
std::string Filled(const char* pattern, const std::vector<Said>& arguments, Language language) {
    std::string text;
    for (const char* p = pattern; *p != '\0'; ++p) {
        // Reading p[1] stays inside the string, since at worst it is the terminating zero; any
        // character other than 1 to 9 gives arguments.size(), which never passes the check below,
        // so the "%" is copied as it is.
        const size_t n = p[1] >= '1' && p[1] <= '9' ? size_t(p[1] - '1') : arguments.size();
        // With the pattern "Backup of %1 failed: %2" and one argument, %1 is replaced, but %2 is
        // kept as text because index 1 is not below the size 1.
        if (*p == '%' && n < arguments.size()) {
            // The argument's text is appended without being scanned, so a "%1" inside it stays
            // literal.
            text += arguments[n].In(language);
            // Steps past the digit so that the loop's own increment moves beyond the whole
            // two-character marker.
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

}  // namespace

// Names, paths and error texts go unchanged into both languages.
Said Same(const std::string& text) { return {text, text}; }

Said Say(OwnText text, const std::vector<Said>& arguments) {
    const Row& row = kOwnTexts[size_t(text)];
    // Each language's pattern is filled with that language's form of every argument, so a nested
    // Said, such as a reason from Say(OwnText::BackupCannotReadSave), stays in the matching
    // language.
    return {Filled(row.russian, arguments, Language::Russian), Filled(row.english, arguments, Language::English)};
}

// Only the Russian text is converted from UTF-8 to Windows-1251 for what(); the English one stays
// UTF-8.
GuardFailure::GuardFailure(const Said& text, Kind kind)
    : std::runtime_error(Win1251FromUtf8(text.russian)), english_(text.english), kind_(kind) {}

}  // namespace tarvel
