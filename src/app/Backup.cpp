#include "app/Backup.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>

#include "app/OwnTexts.h"
#include "app/SaveGuard.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"

namespace tarvel {

namespace {

constexpr const char* kPartialSuffix = ".partial";
constexpr const char* kOriginalWord = "original";

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && UpperAscii(s.substr(0, prefix.size())) == UpperAscii(prefix);
}

[[noreturn]] void Fail(const std::string& saveName, const Said& why,
                       GuardFailure::Kind kind = GuardFailure::Kind::Refused) {
    throw GuardFailure(Say(OwnText::BackupFailed, {Same(saveName), why}), kind);
}

Said Reason(int code) { return Same(IoErrorText(code)); }

// The copy that holds each save as this run last found it, by game folder and name, with the save's stamp
// and identity then: while the save is still that file with that stamp, the copy still holds its bytes.
struct Found {
    std::string copy;
    FileStamp stamp;
    std::optional<FileId> id;
};
std::map<std::string, Found>& BackedUp() {
    static std::map<std::string, Found> saves;
    return saves;
}

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> SplitDashes(const std::string& s) {
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == '-')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// A copy's name of saveName, of exactly the form the program gives it: "<save>.original-<stamp>" or
// "<save>.<sequence>-<stamp>", the sequence of four digits or more, zeros in front only to make four.
std::optional<BackupCopy> CopyOf(const std::string& name, const std::string& saveName) {
    const std::string prefix = saveName + ".";
    if (!StartsWithNoCase(name, prefix)) return std::nullopt;
    std::string rest = name.substr(prefix.size());
    BackupCopy copy{.name = name};
    const std::string original = std::string(kOriginalWord) + "-";
    if (rest.compare(0, original.size(), original) == 0) {
        copy.original = true;
        rest = rest.substr(original.size());
    }
    const std::vector<std::string> parts = SplitDashes(rest);
    for (const std::string& p : parts)
        if (!AllDigits(p)) return std::nullopt;
    const size_t first = copy.original ? 0 : 1;
    if (parts.size() != first + 2 || parts[first].size() != 8 || parts[first + 1].size() != 6) return std::nullopt;
    copy.stamp = parts[first] + "-" + parts[first + 1];
    if (!copy.original) {
        const std::string& number = parts[0];
        if (number.size() < 4 || number.size() > 18 || (number.size() > 4 && number[0] == '0')) return std::nullopt;
        copy.sequence = std::stoull(number);
        if (copy.sequence == 0) return std::nullopt;
    }
    return copy;
}

bool Newer(const BackupCopy& a, const BackupCopy& b) {
    if (a.sequence != b.sequence) return a.sequence > b.sequence;
    return a.stamp > b.stamp;
}

// Opens a file of the game folder for reading in blocks; code of the open, 0 when it is open. For reading
// only: a save that may only be read is still copied, and what the write then meets is the write's to tell.
int OpenForBlocks(RecordFile& file, const std::string& path) {
    file.Assign(path);
    file.ResetForReading(1);
    return file.LastOpenResult();
}

constexpr size_t kRandomDigits = 16;

std::string RandomName() {
    static std::mt19937_64 next{std::random_device{}() ^ uint64_t(std::time(nullptr))};
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(next()));
    return text;
}

// "<save>.<16 lower-case hexadecimal digits>.partial" of any save, the save's name in any case.
bool IsPartialName(const std::string& name) {
    const std::string save = SaveNameOfCopy(name);
    const size_t suffix = std::string(kPartialSuffix).size();
    if (save.empty() || name.size() != save.size() + 1 + kRandomDigits + suffix || !name.ends_with(kPartialSuffix))
        return false;
    const std::string digits = name.substr(save.size() + 1, kRandomDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The copies a mark of an interrupted write names; they stay.
bool Marked(const std::vector<std::string>& names, const std::string& copy) {
    return std::find(names.begin(), names.end(), copy + kMarkSuffix) != names.end();
}

struct Made {
    std::string partial;
    uint64_t size = 0;  // the save's bytes, all of them in the copy
    bool sameAsNewest = false;
};

// Writes the save into a new file of a name of its own, block by block, and compares it with the newest
// copy on the way. The new file is flushed; on a failure nothing of it stays.
Made CopyBlocks(FileSystem& files, const std::string& gameFolder, const std::string& folder,
                const std::string& saveName, const std::optional<BackupCopy>& newest, RecordFile* open) {
    const std::string savePath = gameFolder + saveName;
    const FileStamp before = files.StampOf(savePath);
    // The save open for the write is read from its first byte; otherwise the save is opened for the copy.
    std::unique_ptr<RecordFile> own;
    if (open == nullptr) {
        own = files.NewFile();
        if (int code = OpenForBlocks(*own, savePath); code != 0)
            Fail(saveName, Say(OwnText::BackupCannotReadSave, {Reason(code)}));
    }
    RecordFile* save = open != nullptr ? open : own.get();
    // The one the copy opened goes again; the write's stays open.
    auto closeSave = [&] {
        if (own) CloseQuietly(*own);
    };
    if (open != nullptr && before.size > 0) {
        try {
            open->Seek(0);
        } catch (const IoError& e) {
            Fail(saveName, Say(OwnText::BackupCannotReadSave, {Same(e.what())}));
        }
    }

    auto other = files.NewFile();
    bool comparing = newest && newest->size == before.size && OpenForBlocks(*other, folder + newest->name) == 0;

    auto copy = files.NewFile();
    Made made;
    try {
        made.partial = CreatePartial(*copy, folder, saveName);
    } catch (const IoError& e) {
        closeSave();
        CloseQuietly(*other);
        Fail(saveName,
             Say(OwnText::BackupCannotWriteCopy, {Same(folder.substr(0, folder.size() - 1)), Same(e.what())}));
    }

    std::vector<uint8_t> block(kCopyBlock), theirs(comparing ? kCopyBlock : 0);
    std::optional<Said> why;
    try {
        for (uint64_t done = 0; done < before.size;) {
            const size_t n = size_t(std::min<uint64_t>(kCopyBlock, before.size - done));
            try {
                save->Read({block.data(), n});
            } catch (const IoError& e) {
                why = Say(OwnText::BackupCannotReadSave, {Same(e.what())});
                throw;
            }
            copy->Write({block.data(), n});
            if (comparing) {
                // A newest copy that does not read is not the same, and the new copy is made whole.
                try {
                    other->Read({theirs.data(), n});
                    comparing = std::equal(block.begin(), block.begin() + ptrdiff_t(n), theirs.begin());
                } catch (const IoError&) {
                    comparing = false;
                }
            }
            done += n;
        }
        copy->Flush();
        copy->Close();
    } catch (const IoError& e) {
        closeSave();
        CloseQuietly(*other);
        CloseQuietly(*copy);
        files.Remove(made.partial);
        if (!why)
            why = Say(OwnText::BackupCannotWriteCopy, {Same(folder.substr(0, folder.size() - 1)), Same(e.what())});
        Fail(saveName, *why);
    }
    CloseQuietly(*other);
    closeSave();  // the bytes are copied; a save that will not close is the write's to tell
    if (files.StampOf(savePath) != before) {
        files.Remove(made.partial);
        Fail(saveName, Say(OwnText::BackupSaveChanged), GuardFailure::Kind::Busy);
    }
    made.sameAsNewest = comparing;
    made.size = before.size;
    return made;
}

std::string CopyOnce(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                     const BackupTime& now, const std::string& keep, BackupListing& listing, RecordFile* open);

// The listing's entry of a name, if it names it.
const FolderEntry* EntryOf(const BackupListing& listing, const std::string& name) {
    for (const FolderEntry& e : listing.entries)
        if (e.name == name) return &e;
    return nullptr;
}

void Forget(BackupListing& listing, const std::string& name) {
    std::erase_if(listing.entries, [&](const FolderEntry& e) { return e.name == name; });
}

void SortCopies(std::vector<BackupCopy>& copies) {
    std::sort(copies.begin(), copies.end(), [](const BackupCopy& a, const BackupCopy& b) {
        if (a.original != b.original) return a.original;
        return Newer(a, b);
    });
}

}  // namespace

std::string BackupFolderOf(const std::string& gameFolder) {
    const char separator = !gameFolder.empty() && gameFolder.back() == '\\' ? '\\' : '/';
    return gameFolder + kBackupFolderName + separator;
}

bool OwnBackupName(const std::string& name) {
    // Every name of the program's begins with its T: the many others are told apart at their first letter.
    if (name.empty() || (name[0] != 'T' && name[0] != 't')) return false;
    return !SaveNameOfCopy(name).empty() || UpperAscii(name) == UpperAscii(kLockFileName);
}

BackupListing ListBackupFolder(FileSystem& files, const std::string& gameFolder) {
    const std::string folder = BackupFolderOf(gameFolder);
    BackupListing listing{.listed = true};
    if (files.KindOf(folder.substr(0, folder.size() - 1)) != PathKind::Folder) return listing;
    listing.entries = files.EntriesIn(folder, OwnBackupName);
    return listing;
}

std::vector<BackupCopy> CopiesIn(const BackupListing& listing, const std::string& saveName) {
    std::vector<BackupCopy> copies;
    for (const FolderEntry& e : listing.entries) {
        if (e.kind != PathKind::File) continue;
        std::optional<BackupCopy> copy = CopyOf(e.name, saveName);
        if (!copy) continue;
        copy->size = e.size;
        copies.push_back(*copy);
    }
    SortCopies(copies);
    return copies;
}

std::vector<FileId> IdsIn(const BackupListing& listing) {
    std::vector<FileId> ids;
    for (const FolderEntry& e : listing.entries)
        if (e.id) ids.push_back(*e.id);
    return ids;
}

std::vector<BackupCopy> ListBackups(FileSystem& files, const std::string& gameFolder, const std::string& saveName) {
    const std::string folder = BackupFolderOf(gameFolder);
    BackupListing listing;
    if (files.KindOf(folder.substr(0, folder.size() - 1)) != PathKind::Folder) return {};
    listing.entries =
        files.EntriesIn(folder, [&](const std::string& name) { return CopyOf(name, saveName).has_value(); });
    return CopiesIn(listing, saveName);
}

std::vector<std::string> BackupCopiesOf(FileSystem& files, const std::string& gameFolder, const std::string& saveName) {
    std::vector<std::string> paths;
    const std::vector<BackupCopy> copies = ListBackups(files, gameFolder, saveName);
    for (const BackupCopy& c : copies)
        if (!c.original) paths.push_back(BackupFolderOf(gameFolder) + c.name);
    for (const BackupCopy& c : copies)
        if (c.original) paths.push_back(BackupFolderOf(gameFolder) + c.name);
    return paths;
}

void PrepareBackupFolder(FileSystem& files, const std::string& gameFolder, const std::string& saveName) {
    const std::string folder = BackupFolderOf(gameFolder);
    const std::string bare = folder.substr(0, folder.size() - 1);
    switch (files.KindOf(bare)) {
        case PathKind::Folder:
            return;
        case PathKind::Missing:
            if (int code = files.MakeFolder(bare); code != 0 && files.KindOf(bare) != PathKind::Folder)
                Fail(saveName, Say(OwnText::BackupCannotMakeFolder, {Same(bare), Reason(code)}));
            return;
        case PathKind::Link:
            Fail(saveName, Say(OwnText::BackupFolderIsLink, {Same(bare)}));
        default:
            Fail(saveName, Say(OwnText::BackupFolderIsFile, {Same(bare)}));
    }
}

std::string BackUpSave(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                       const BackupTime& now, const std::string& keep, BackupListing* listing, RecordFile* open) {
    const std::string run = gameFolder + '\n' + UpperAscii(saveName);
    const std::string folder = BackupFolderOf(gameFolder);
    const std::string savePath = gameFolder + saveName;
    // A save that changed since (another program's write, or this program's own) is copied again, so that
    // the copy always holds the save as it is just before the write that follows.
    const FileStamp stamp = files.StampOf(savePath);
    const std::optional<FileId> id = files.IdOf(savePath);
    auto stillThere = [&](const std::string& copy) {
        if (listing == nullptr) return files.KindOf(folder + copy) == PathKind::File;
        const FolderEntry* e = EntryOf(*listing, copy);
        return e != nullptr && e->kind == PathKind::File;
    };
    if (auto done = BackedUp().find(run); done != BackedUp().end() && done->second.stamp == stamp &&
                                          done->second.id == id && id && stillThere(done->second.copy))
        return done->second.copy;
    BackupListing own;
    std::string made = CopyOnce(files, gameFolder, saveName, now, keep, listing != nullptr ? *listing : own, open);
    BackedUp()[run] = {made, stamp, id};
    return made;
}

void ResetBackups() { BackedUp().clear(); }

std::string CreatePartial(RecordFile& file, const std::string& folder, const std::string& saveName) {
    for (int attempt = 0;; ++attempt) {
        std::string path = folder + saveName + "." + RandomName() + kPartialSuffix;
        file.Assign(path);
        file.CreateNew(1);
        const int code = file.LastOpenResult();
        if (code == 0) return path;
        if (code != kIoFileExists || attempt >= 8) throw IoError(code);
    }
}

namespace {

// The leftovers among names, the folder's listing.
void RemoveLeftovers(FileSystem& files, const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (IsPartialName(name) && files.KindOf(folder + name) == PathKind::File) files.Remove(folder + name);
}

}  // namespace

void RemoveLeftovers(FileSystem& files, const std::string& folder) {
    RemoveLeftovers(files, folder, files.NamesIn(folder));
}

namespace {

std::string CopyOnce(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                     const BackupTime& now, const std::string& keep, BackupListing& listing, RecordFile* open) {
    // A copy's name holds the year in four digits: a clock outside them would name a copy that no listing
    // finds again, so nothing is copied, nor written, until the clock is set right.
    if (now.year < 1 || now.year > 9999)
        Fail(saveName, Say(OwnText::BackupClockOutOfRange, {Same(std::to_string(now.year))}));
    PrepareBackupFolder(files, gameFolder, saveName);
    const std::string folder = BackupFolderOf(gameFolder);
    // One listing, the write's own when it has one: the leftovers it names are removed, the copies are
    // its, and pruning looks in it for marks.
    if (!listing.listed) listing = ListBackupFolder(files, gameFolder);
    std::erase_if(listing.entries, [&](const FolderEntry& e) {
        return e.kind == PathKind::File && IsPartialName(e.name) && files.Remove(folder + e.name) == 0;
    });
    // The marks, which keep the copies they name.
    std::vector<std::string> names;
    for (const FolderEntry& e : listing.entries)
        if (e.name.ends_with(kMarkSuffix)) names.push_back(e.name);

    std::vector<BackupCopy> copies = CopiesIn(listing, saveName);
    const bool hasOriginal = !copies.empty() && copies.front().original;
    std::optional<BackupCopy> newest;
    if (copies.size() > (hasOriginal ? 1u : 0u))
        newest = copies[hasOriginal ? 1 : 0];
    else if (hasOriginal)
        newest = copies.front();

    // The copies' numbers only grow; past the last one no copy is made, and the copy that holds it is named.
    uint64_t sequence = 1;
    for (const BackupCopy& c : copies) sequence = std::max(sequence, c.sequence + 1);
    if (sequence > kLastSequence)
        Fail(saveName, Say(OwnText::BackupNumbersRunOut,
                           {Same(folder.substr(0, folder.size() - 1)), Same(copies[hasOriginal ? 1 : 0].name)}));

    const Made made = CopyBlocks(files, gameFolder, folder, saveName, newest, open);
    if (made.sameAsNewest) {
        files.Remove(made.partial);
        return newest->name;
    }

    // The first copy ever is the original.
    const std::string stamp = StampText(now);
    std::string name;
    if (copies.empty()) {
        name = saveName + "." + kOriginalWord + "-" + stamp;
    } else {
        char number[24];
        std::snprintf(number, sizeof number, "%04llu", static_cast<unsigned long long>(sequence));
        name = saveName + "." + number + "-" + stamp;
    }
    if (int code = files.RenameNew(made.partial, folder + name); code != 0) {
        files.Remove(made.partial);
        Fail(saveName, Say(OwnText::BackupCannotNameCopy, {Same(name), Reason(code)}));
    }

    // The copy is in the listing from now on, of the save's size; what stands at its name is the file
    // this call made, whose identity no guard needs (it is no file that a write may go into).
    BackupCopy madeCopy = *CopyOf(name, saveName);
    madeCopy.size = made.size;
    listing.entries.push_back({.name = name, .kind = PathKind::File, .size = madeCopy.size, .id = std::nullopt});

    // The newest kBackupsKept besides the original stay, and so do every copy a mark names and the copy
    // that the running command is to put back.
    std::vector<BackupCopy> kept = copies;
    kept.push_back(madeCopy);
    SortCopies(kept);
    int counted = 0;
    for (const BackupCopy& c : kept) {
        if (c.original || c.name == name) {
            counted += c.original ? 0 : 1;
            continue;
        }
        if (++counted <= kBackupsKept || Marked(names, c.name) || c.name == keep) continue;
        // Judged again just before it goes: what stands at a copy's name by now may be a link that another
        // program put there, and a link, or anything but a file of the program's own, is left alone.
        if (files.KindOf(folder + c.name) != PathKind::File) continue;
        if (files.Remove(folder + c.name) == 0) Forget(listing, c.name);
    }
    return name;
}

}  // namespace

std::string BackUpSave(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                       const std::string& keep) {
    return BackUpSave(files, gameFolder, saveName, LocalTimeNow(), keep);
}

BackupTime LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    const bool converted = localtime_s(&local, &now) == 0;
#else
    const bool converted = localtime_r(&now, &local) != nullptr;
#endif
    // A time the C library cannot convert (Windows' stops at the year 3000) is year 0: no copy is named by it.
    if (!converted) return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string StampText(const BackupTime& t) {
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

}  // namespace tarvel
