#pragma once
// Finding game files on disk. Game names are CP932 with '\' between folders;
// on disk they may be stored in CP932 or UTF-8 and in any letter case. A name
// never reaches outside its root: absolute names, drive letters and ".." are
// refused.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mivo {

// Whether a path is a regular file / a folder (following links).
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);

// Splits a game name into its folder parts (double-byte aware: a 0x5C trail
// byte is not a separator; '/' also separates). Returns nothing when the name
// is absolute or steps upwards.
std::optional<std::vector<std::string>> SplitGameName(std::string_view name);

// The path of `name` below `root` (a directory path), matched part by part
// without regard to case, by CP932 or UTF-8 file name; nothing when absent.
std::optional<std::string> FindFileUnder(const std::string& root, std::string_view name);

// The same, for a game reading its own files: nothing also when the path
// found leads through a link to a place outside root.
std::optional<std::string> FindFileInside(const std::string& root, std::string_view name);

// Whether `path`, every link in it followed, lies inside the folder `root`.
bool LiesInside(const std::string& root, const std::string& path);

// Every regular file below root/folder, as game names relative to root
// (CP932, '\' separated), in a stable order. Symbolic links are followed,
// but no folder is entered twice (a link back to a folder already walked is
// passed over), so links that loop end the walk instead of running it
// forever. Files whose UTF-8 names have no CP932 spelling cannot be game
// files and are passed over too. Each thing passed over adds a line to
// `skipped` when given.
std::vector<std::string> ListFilesUnder(const std::string& root, std::string_view folder,
                                        std::vector<std::string>* skipped = nullptr);

// The folder part of a game name: everything before its last '\' (empty for
// a root name).
std::string GameFolderOf(std::string_view name);
// The extension of a game name including its dot ("" when none).
std::string GameExtensionOf(std::string_view name);

}  // namespace mivo
