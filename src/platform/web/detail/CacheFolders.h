#pragma once
// Cache folders of sessions live under files/Temp/cache/<host>.<pid>/, one folder per process,
// so a process that starts can tell the folders of a dead process (same host, no such pid)
// from those of a live one that shares the program folder.
#include <filesystem>

namespace platform::web::detail {

// files/Temp/cache/<host>.<pid> of this process under tempFolder.
std::filesystem::path processCacheFolder(const std::filesystem::path& tempFolder);
// Removes the folders of processes of this host that no longer run, and folders in the older
// layout (a session's folder directly under cache/); returns how many went.
std::size_t removeDeadCacheFolders(const std::filesystem::path& tempFolder);

} // namespace platform::web::detail
