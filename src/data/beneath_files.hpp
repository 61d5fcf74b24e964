#pragma once
// Files that a game writes on disk (files copied out of its data, screen
// pictures) go only beneath a folder the player chose for it: the game's
// folder, its save folder, or the user's desktop or documents. The path
// below that folder is resolved part by part without following any link
// and without ever stepping out ("..", an absolute part), so neither the
// game's words nor a link planted in the folder can send a write elsewhere.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mivo {

// The parts of a path below a folder, '/' or '\' between them (UTF-8).
// Empty parts and "." are passed over (as Windows does with doubled
// separators); nothing when a part is ".." or holds a ':' or a NUL, or when
// no part is left and `allow_empty` is false.
std::optional<std::vector<std::string>> BelowFolderParts(std::string_view path,
                                                         bool allow_empty = false);

// One file name to write in a folder: nothing for "", ".", "..", and names
// holding '/', ':' or NUL.
bool IsPlainFileName(std::string_view name);

// Whether this process may create files in `folder`.
bool FolderWritable(const std::string& folder);

// A folder opened beneath a root, to create and replace files in.
class FolderBeneath {
  public:
    // How the path is resolved: the kernel's openat2 (RESOLVE_BENEATH,
    // RESOLVE_NO_SYMLINKS) where it has it, else part by part with
    // O_NOFOLLOW | O_DIRECTORY; or part by part always (for tests).
    enum class Resolve { Best, PartByPart };

    // root/parts..., the root itself followed as it is named (the user's or
    // the player's choice), every part below it without following a link.
    // Missing folders are made when `make` (the root too). When the folder
    // cannot be opened, Ok() is false and Why() says what stood in the way.
    FolderBeneath(const std::string& root, const std::vector<std::string>& parts, bool make,
                  Resolve how = Resolve::Best);
    ~FolderBeneath();
    FolderBeneath(const FolderBeneath&) = delete;
    FolderBeneath& operator=(const FolderBeneath&) = delete;

    bool Ok() const { return fd_ >= 0; }
    const std::string& Why() const { return why_; }
    // The folder's path, for messages.
    const std::string& Path() const { return path_; }

    // Whether something of that name is in the folder (a link counts, and
    // is not followed).
    bool Has(const std::string& name) const;
    // Writes the file whole or not at all (a temporary file renamed over
    // it). Refused (false, `refused` says why) when the name is not a plain
    // file name or something other than a plain file (a link, a folder) has
    // that name; raises an Error naming the file when writing fails (a full
    // disk).
    bool Write(const std::string& name, std::string_view bytes, std::string& refused) const;

  private:
    int fd_ = -1;
    std::string path_;
    std::string why_;
};

}  // namespace mivo
