#include "app/Backup.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>

#include "app/OwnTexts.h"
#include "platform/files/IoError.h"

namespace tarvel {

namespace {

constexpr const char* kPartialSuffix = ".partial";
constexpr const char* kOriginalWord = "original";

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && UpperAscii(s.substr(0, prefix.size())) == UpperAscii(prefix);
}

[[noreturn]] void Fail(const std::string& saveName, const Said& why) {
    throw GuardFailure(Say(OwnText::BackupFailed, {Same(saveName), why}));
}

Said Reason(int code) { return Same(IoErrorText(code)); }

// The copy of each save taken in this run, by game folder and name.
std::map<std::string, std::string>& BackedUp() {
    static std::map<std::string, std::string> saves;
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

// A copy's name of saveName: "<save>.original-<stamp>", "<save>.<sequence>-<stamp>", or the older
// "<save>.<stamp>" and "<save>.<stamp>-<number>".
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
        if (!AllDigits(p) || p.size() > 9) return std::nullopt;
    auto stampAt = [&](size_t i) { return parts.size() > i + 1 && parts[i].size() == 8 && parts[i + 1].size() == 6; };
    if (copy.original) {
        if (parts.size() != 2 || !stampAt(0)) return std::nullopt;
        copy.stamp = parts[0] + "-" + parts[1];
    } else if (parts.size() == 3 && stampAt(1)) {
        copy.sequence = std::stoull(parts[0]);
        if (copy.sequence == 0) return std::nullopt;
        copy.stamp = parts[1] + "-" + parts[2];
    } else if ((parts.size() == 2 || parts.size() == 3) && stampAt(0)) {
        copy.stamp = parts[0] + "-" + parts[1];
        if (parts.size() == 3) copy.number = std::stoul(parts[2]);
    } else {
        return std::nullopt;
    }
    return copy;
}

bool Newer(const BackupCopy& a, const BackupCopy& b) {
    if (a.sequence != b.sequence) return a.sequence > b.sequence;
    if (a.stamp != b.stamp) return a.stamp > b.stamp;
    return a.number > b.number;
}

// Opens a file of the game folder for reading in blocks; code of the open, 0 when it is open. For reading
// only: a save that may only be read is still copied, and what the write then meets is the write's to tell.
int OpenForBlocks(RecordFile& file, const std::string& path) {
    file.Assign(path);
    file.ResetForReading(1);
    return file.LastOpenResult();
}

std::string RandomName() {
    static std::mt19937_64 next{std::random_device{}() ^ uint64_t(std::time(nullptr))};
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(next()));
    return text;
}

// Copies in the making that a crash left behind: "<save>.<anything>.partial", regular files only.
void RemoveLeftovers(FileSystem& files, const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!name.ends_with(kPartialSuffix) || SaveNameOfCopy(name).empty()) continue;
        if (files.KindOf(folder + name) == PathKind::File) files.Remove(folder + name);
    }
}

// The copies a mark of an interrupted write names; they stay.
bool Marked(const std::vector<std::string>& names, const std::string& copy) {
    return std::find(names.begin(), names.end(), copy + kMarkSuffix) != names.end();
}

struct Made {
    std::string partial;
    bool sameAsNewest = false;
};

// Writes the save into a new file of a name of its own, block by block, and compares it with the newest
// copy on the way. The new file is flushed; on a failure nothing of it stays.
Made CopyBlocks(FileSystem& files, const std::string& gameFolder, const std::string& folder,
                const std::string& saveName, const std::optional<BackupCopy>& newest) {
    const std::string savePath = gameFolder + saveName;
    const FileStamp before = files.StampOf(savePath);
    auto save = files.NewFile();
    if (int code = OpenForBlocks(*save, savePath); code != 0)
        Fail(saveName, Say(OwnText::BackupCannotReadSave, {Reason(code)}));

    auto other = files.NewFile();
    bool comparing = newest && newest->size == before.size && OpenForBlocks(*other, folder + newest->name) == 0;

    auto copy = files.NewFile();
    Made made;
    for (int attempt = 0; !copy->IsOpen(); ++attempt) {
        made.partial = folder + saveName + "." + RandomName() + kPartialSuffix;
        copy->Assign(made.partial);
        copy->CreateNew(1);
        int code = copy->LastOpenResult();
        if (code == 0) break;
        if (code != kIoFileExists || attempt >= 8) {
            CloseQuietly(*save);
            CloseQuietly(*other);
            Fail(saveName,
                 Say(OwnText::BackupCannotWriteCopy, {Same(folder.substr(0, folder.size() - 1)), Reason(code)}));
        }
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
        CloseQuietly(*save);
        CloseQuietly(*other);
        CloseQuietly(*copy);
        files.Remove(made.partial);
        if (!why)
            why = Say(OwnText::BackupCannotWriteCopy, {Same(folder.substr(0, folder.size() - 1)), Same(e.what())});
        Fail(saveName, *why);
    }
    CloseQuietly(*other);
    CloseQuietly(*save);  // the bytes are copied; a save that will not close is the write's to tell
    if (files.StampOf(savePath) != before) {
        files.Remove(made.partial);
        Fail(saveName, Say(OwnText::BackupSaveChanged));
    }
    made.sameAsNewest = comparing;
    return made;
}

std::string CopyOnce(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                     const BackupTime& now);

}  // namespace

std::string BackupFolderOf(const std::string& gameFolder) {
    const char separator = !gameFolder.empty() && gameFolder.back() == '\\' ? '\\' : '/';
    return gameFolder + kBackupFolderName + separator;
}

std::string SaveNameOfCopy(const std::string& name) {
    // "TARVEL.SA" and a digit, then a dot.
    const std::string prefix = "TARVEL.SA";
    if (name.size() < prefix.size() + 2 || !StartsWithNoCase(name, prefix)) return {};
    const char digit = name[prefix.size()];
    if (digit < '0' || digit > '9' || name[prefix.size() + 1] != '.') return {};
    return UpperAscii(name.substr(0, prefix.size() + 1));
}

std::vector<BackupCopy> ListBackups(FileSystem& files, const std::string& gameFolder, const std::string& saveName) {
    const std::string folder = BackupFolderOf(gameFolder);
    std::vector<BackupCopy> copies;
    if (files.KindOf(folder.substr(0, folder.size() - 1)) != PathKind::Folder) return copies;
    for (const std::string& name : files.NamesIn(folder)) {
        std::optional<BackupCopy> copy = CopyOf(name, saveName);
        if (!copy || files.KindOf(folder + name) != PathKind::File) continue;
        copy->size = files.StampOf(folder + name).size;
        copies.push_back(*copy);
    }
    std::sort(copies.begin(), copies.end(), [](const BackupCopy& a, const BackupCopy& b) {
        if (a.original != b.original) return a.original;
        return Newer(a, b);
    });
    return copies;
}

std::vector<std::string> BackupCopiesOf(const std::string& gameFolder, const std::string& saveName) {
    std::vector<std::string> paths;
    const std::vector<BackupCopy> copies = ListBackups(PlatformFiles(), gameFolder, saveName);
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
                       const BackupTime& now) {
    const std::string run = gameFolder + '\n' + UpperAscii(saveName);
    const std::string folder = BackupFolderOf(gameFolder);
    if (auto done = BackedUp().find(run);
        done != BackedUp().end() && files.KindOf(folder + done->second) == PathKind::File)
        return done->second;
    std::string made = CopyOnce(files, gameFolder, saveName, now);
    BackedUp()[run] = made;
    return made;
}

void ResetBackups() { BackedUp().clear(); }

namespace {

std::string CopyOnce(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                     const BackupTime& now) {
    PrepareBackupFolder(files, gameFolder, saveName);
    const std::string folder = BackupFolderOf(gameFolder);
    const std::vector<std::string> names = files.NamesIn(folder);
    RemoveLeftovers(files, folder, names);

    std::vector<BackupCopy> copies = ListBackups(files, gameFolder, saveName);
    const bool hasOriginal = !copies.empty() && copies.front().original;
    std::optional<BackupCopy> newest;
    if (copies.size() > (hasOriginal ? 1u : 0u))
        newest = copies[hasOriginal ? 1 : 0];
    else if (hasOriginal)
        newest = copies.front();

    const Made made = CopyBlocks(files, gameFolder, folder, saveName, newest);
    if (made.sameAsNewest) {
        files.Remove(made.partial);
        return newest->name;
    }

    // The first copy ever is the original; where copies of an older way of naming are there already, the
    // oldest of them is the save as the editor first found it.
    const std::string stamp = StampText(now);
    std::vector<BackupCopy> others(copies.begin() + (hasOriginal ? 1 : 0), copies.end());
    std::string name;
    if (!hasOriginal && others.empty()) {
        name = saveName + "." + kOriginalWord + "-" + stamp;
    } else {
        if (!hasOriginal) {
            const BackupCopy& oldest = others.back();
            if (files.RenameNew(folder + oldest.name, folder + saveName + "." + kOriginalWord + "-" + oldest.stamp) ==
                0)
                others.pop_back();
        }
        uint64_t sequence = 1;
        for (const BackupCopy& c : others) sequence = std::max(sequence, c.sequence + 1);
        char number[24];
        std::snprintf(number, sizeof number, "%04llu", static_cast<unsigned long long>(sequence));
        name = saveName + "." + number + "-" + stamp;
    }
    if (int code = files.RenameNew(made.partial, folder + name); code != 0) {
        files.Remove(made.partial);
        Fail(saveName, Say(OwnText::BackupCannotNameCopy, {Same(name), Reason(code)}));
    }

    // The newest kBackupsKept besides the original stay, and so does every copy a mark names.
    std::vector<BackupCopy> kept = ListBackups(files, gameFolder, saveName);
    int counted = 0;
    for (const BackupCopy& c : kept) {
        if (c.original || c.name == name) {
            counted += c.original ? 0 : 1;
            continue;
        }
        if (++counted <= kBackupsKept || Marked(names, c.name)) continue;
        files.Remove(folder + c.name);
    }
    return name;
}

}  // namespace

std::string BackUpSave(FileSystem& files, const std::string& gameFolder, const std::string& saveName) {
    return BackUpSave(files, gameFolder, saveName, LocalTimeNow());
}

BackupTime LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string StampText(const BackupTime& t) {
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

void CloseQuietly(RecordFile& file) {
    if (!file.IsOpen()) return;
    try {
        file.Close();
    } catch (const IoError&) {
        // the first failure is the one to tell
    }
}

std::string UpperAscii(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return name;
}

std::string FileNameOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace tarvel
