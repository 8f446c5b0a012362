#include "app/Backup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/text/CodePage.h"

namespace tarvel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPartialSuffix = ".partial";

// Game folders and names are UTF-8; so are the paths the platform's file functions are given.
fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string Utf8Of(const fs::path& p) {
    std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
std::string UpperOf(std::string s) {
    for (char& c : s) c = Upper(c);
    return s;
}

// The saves backed up in this run, by game folder and name.
std::set<std::string>& BackedUp() {
    static std::set<std::string> saves;
    return saves;
}

// The system's words for an error, without the line end and full stop that some systems add.
std::string Reason(const std::error_code& ec) {
    std::string text = ec.message();
    while (!text.empty() && (text.back() == '.' || text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(ec.value()) : text;
}
std::string ReasonOfErrno(int error) {
    if (error == 0) return "the file system refused it";
    return Reason(std::error_code(error, std::generic_category()));
}

// The texts name files by their paths, which are UTF-8, and are shown as the program's texts are.
std::string Shown(const std::string& utf8Path) {
    return Win1251FromUtf8(utf8Path);
}

[[noreturn]] void Fail(const std::string& saveName, const std::string& why) {
    throw std::runtime_error("Backup of " + Shown(saveName) + " failed: " + why);
}

// The order of a copy's name among the copies of saveName: its time stamp and its added number (1 for
// none); nothing for a name that is not a copy of that save.
struct CopyKey {
    std::string stamp;
    unsigned long number = 1;
    auto operator<=>(const CopyKey&) const = default;
};

bool Digits(const std::string& s, size_t from, size_t count) {
    if (from + count > s.size()) return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

std::optional<CopyKey> KeyOf(const std::string& name, const std::string& saveName) {
    const std::string prefix = UpperOf(saveName) + ".";
    if (name.size() < prefix.size() || UpperOf(name.substr(0, prefix.size())) != prefix) return std::nullopt;
    const size_t at = prefix.size();
    // YYYYMMDD-HHMMSS
    if (!Digits(name, at, 8) || name.size() < at + 15 || name[at + 8] != '-' || !Digits(name, at + 9, 6))
        return std::nullopt;
    CopyKey key{name.substr(at, 15), 1};
    const size_t rest = at + 15;
    if (rest == name.size()) return key;
    if (name[rest] != '-' || rest + 1 == name.size() || name.size() - rest - 1 > 9 ||
        !Digits(name, rest + 1, name.size() - rest - 1))
        return std::nullopt;
    key.number = std::stoul(name.substr(rest + 1));
    return key;
}

// The separator the game folder's path uses, for the paths of its copies.
char Separator(const std::string& gameFolder) {
    return !gameFolder.empty() && gameFolder.back() == '\\' ? '\\' : '/';
}

bool Taken(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

std::vector<uint8_t> ReadSave(const fs::path& path, const std::string& saveName) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(saveName, "cannot read the save (" + ReasonOfErrno(errno) + ")");
    std::vector<uint8_t> bytes;
    char chunk[65536];
    while (in) {
        in.read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    if (in.bad()) Fail(saveName, "cannot read the save (" + ReasonOfErrno(errno) + ")");
    std::error_code ec;
    uintmax_t size = fs::file_size(path, ec);
    if (ec) Fail(saveName, "cannot read the save (" + Reason(ec) + ")");
    if (size != bytes.size())
        Fail(saveName, "the save changed while it was read (" + std::to_string(bytes.size()) + " of " +
                           std::to_string(size) + " bytes)");
    return bytes;
}

// Writes the copy under its partial name and checks its size; removes it again when that fails.
void WritePartial(const fs::path& partial, const std::vector<uint8_t>& bytes, const std::string& saveName,
                  const std::string& shownFolder) {
    const std::string cannotWrite = "cannot write the copy into " + shownFolder;
    std::string why;
    {
        errno = 0;
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            // Nothing was created: a folder or a file that could not be opened stays as it was.
            Fail(saveName, cannotWrite + " (" + ReasonOfErrno(errno) + ")");
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        if (!out) why = cannotWrite + " (" + ReasonOfErrno(errno) + ")";
    }
    if (why.empty()) {
        std::error_code ec;
        uintmax_t size = fs::file_size(partial, ec);
        if (ec)
            why = "cannot check the copy in " + shownFolder + " (" + Reason(ec) + ")";
        else if (size != bytes.size())
            why = "the copy holds " + std::to_string(size) + " bytes of " + std::to_string(bytes.size());
    }
    if (!why.empty()) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        Fail(saveName, why);
    }
}

// The copies of saveName in the folder, newest first.
std::vector<fs::path> CopiesIn(const fs::path& folder, const std::string& saveName) {
    std::vector<std::pair<CopyKey, fs::path>> copies;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (std::optional<CopyKey> key = KeyOf(Utf8Of(it->path().filename()), saveName))
            copies.emplace_back(*key, it->path());
    }
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<fs::path> paths;
    for (auto& copy : copies) paths.push_back(std::move(copy.second));
    return paths;
}

// Removes the copies of saveName beyond the newest kBackupsKept. A copy that cannot be removed stays.
void RemoveOldCopies(const fs::path& folder, const std::string& saveName) {
    const std::vector<fs::path> copies = CopiesIn(folder, saveName);
    for (size_t i = size_t(kBackupsKept); i < copies.size(); ++i) {
        std::error_code ignored;
        fs::remove(copies[i], ignored);
    }
}

}  // namespace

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

std::string FileNameOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string BackUpBeforeFirstWrite(const std::string& gameFolder, const std::string& saveName) {
    return BackUpBeforeFirstWrite(gameFolder, saveName, LocalTimeNow());
}

std::string BackUpBeforeFirstWrite(const std::string& gameFolder, const std::string& saveName,
                                   const BackupTime& now) {
    const std::string done = gameFolder + '\n' + UpperOf(saveName);
    if (BackedUp().contains(done)) return {};

    const std::vector<uint8_t> bytes = ReadSave(PathOf(gameFolder + saveName), saveName);

    const fs::path folder = PathOf(gameFolder + kBackupFolderName);
    const std::string shownFolder = Shown(gameFolder + kBackupFolderName);
    std::error_code ec;
    fs::file_status status = fs::status(folder, ec);
    if (status.type() == fs::file_type::not_found) {
        if (!fs::create_directory(folder, ec) && ec)
            Fail(saveName, "cannot create the folder " + shownFolder + " (" + Reason(ec) + ")");
    } else if (ec) {
        Fail(saveName, "cannot reach the folder " + shownFolder + " (" + Reason(ec) + ")");
    } else if (status.type() != fs::file_type::directory) {
        Fail(saveName, shownFolder + " is a file, not a folder");
    }

    const std::string base = saveName + "." + StampText(now);
    std::string name = base;
    for (int n = 2; Taken(folder / PathOf(name)); ++n) name = base + "-" + std::to_string(n);
    const fs::path copy = folder / PathOf(name);
    const fs::path partial = folder / PathOf(name + kPartialSuffix);

    WritePartial(partial, bytes, saveName, shownFolder);
    fs::rename(partial, copy, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        Fail(saveName, "cannot name the copy " + Shown(name) + " (" + Reason(ec) + ")");
    }

    BackedUp().insert(done);
    RemoveOldCopies(folder, saveName);
    return gameFolder + kBackupFolderName + Separator(gameFolder) + name;
}

std::vector<std::string> BackupCopiesOf(const std::string& gameFolder, const std::string& saveName) {
    std::vector<std::string> paths;
    for (const fs::path& copy : CopiesIn(PathOf(gameFolder + kBackupFolderName), saveName))
        paths.push_back(gameFolder + kBackupFolderName + Separator(gameFolder) + Utf8Of(copy.filename()));
    return paths;
}

void ResetBackups() {
    BackedUp().clear();
}

}  // namespace tarvel
