// The operations on paths of a files layer that has none of its own: the platform's.

#include "platform/files/RecordFile.h"

namespace tarvel {

PathKind FileSystem::KindOf(const std::string& path) { return PlatformFiles().KindOf(path); }
FileStamp FileSystem::StampOf(const std::string& path) { return PlatformFiles().StampOf(path); }
std::optional<FileId> FileSystem::IdOf(const std::string& path) { return PlatformFiles().IdOf(path); }
std::vector<std::string> FileSystem::NamesIn(const std::string& folder) { return PlatformFiles().NamesIn(folder); }
int FileSystem::MakeFolder(const std::string& path) { return PlatformFiles().MakeFolder(path); }
int FileSystem::Remove(const std::string& path) { return PlatformFiles().Remove(path); }
int FileSystem::RenameNew(const std::string& from, const std::string& to) {
    return PlatformFiles().RenameNew(from, to);
}
int FileSystem::TryLock(const std::string& path, std::unique_ptr<FileLock>& held) {
    return PlatformFiles().TryLock(path, held);
}

}  // namespace tarvel
