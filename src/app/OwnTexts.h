#pragma once
// The program's own texts beyond the ones the game's design gives: what the backups and the guards of a
// write tell the player. The windows speak Russian and tarvel English, so each text is kept in both, side
// by side in one table, and a change of one is made in the other at once.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvel {

enum class Language { Russian, English };

// A text in both languages, UTF-8.
struct Said {
    std::string russian;
    std::string english;

    const std::string& In(Language language) const { return language == Language::Russian ? russian : english; }
};
// What is the same in both: a name, a path, an I/O error's text.
Said Same(const std::string& text);

enum class OwnText {
    BackupFailed,            // %1 the save, %2 why
    BackupCannotReadSave,    // %1 the I/O error's text
    BackupCannotWriteCopy,   // %1 the Backup folder, %2 the I/O error's text
    BackupSaveChanged,       //
    BackupCannotMakeFolder,  // %1 the Backup folder, %2 the I/O error's text
    BackupFolderIsLink,      // %1 the Backup folder
    BackupFolderIsFile,      // %1 the Backup folder
    BackupCannotNameCopy,    // %1 the copy's name, %2 the I/O error's text
    MarkFailed,              // %1 the save, %2 the I/O error's text
    LockRefused,             // %1 the save, %2 the lock file, %3 the I/O error's text
    LockHeld,                // %1 the save, %2 the lock file
    LockFileIsLink,          //
    LockFileIsNoFile,        //
    BackupNumbersRunOut,     // %1 the Backup folder, %2 the copy of the last number
    SaveIsBackupFile,        // %1 the save, %2 its path
    SaveHasLinks,            // %1 the save, %2 its path
    BackupClockOutOfRange,   // %1 the year the clock reads
    SaveReplacedMeanwhile,   // %1 the save, %2 its path
};

// The text with %1, %2, ... replaced by the arguments, in both languages.
Said Say(OwnText text, const std::vector<Said>& arguments = {});

// A failure of a backup or of a guard of a write, told in both languages. what() is the windows' form,
// Russian in Windows-1251, which their error report shows; English() is tarvel's, UTF-8. Busy() tells a
// failure that the same write may well get past a moment later: another writer held the lock, or the save
// changed while it was being copied.
class GuardFailure : public std::runtime_error {
public:
    enum class Kind : uint8_t { Refused, Busy };
    explicit GuardFailure(const Said& text, Kind kind = Kind::Refused);
    const std::string& English() const { return english_; }
    bool Busy() const { return kind_ == Kind::Busy; }

private:
    std::string english_;
    Kind kind_;
};

}  // namespace tarvel
