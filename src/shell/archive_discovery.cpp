/*
 * Finds a game's archives from the command line, registers them with a TVrFileManager and records
 * each added path in order. A folder contributes its game.dat. A file is taken as an archive
 * outright, unless it is a program or ends in the "zv" trailer. In that case it is checked for a
 * DUMMY/BINTYPE resource ending in "vf" and for the trailer. The first argument, or the default
 * folder when there is none, also becomes the loose-file directory.
 */
#include "shell/archive_discovery.hpp"

#include <filesystem>

#include "data/bigstreams.hpp"
#include "data/loosefiles.hpp"
#include "data/peresource.hpp"

namespace mivo {

namespace {


// Returns an empty string when the stream is shorter than two bytes or the read comes up short.
std::string LastTwo(TTpBigStream& s) {
    int64_t n = s.GetSize();
    if (n < 2) return {};
    char b[2];
    s.SetPosition(n - 2);
    return s.Read(b, 2) == 2 ? std::string(b, 2) : std::string();
}

// A Windows program may hold the game as the resource DUMMY of type BINTYPE
// (recognised by its last two bytes "vf").
bool HasResourceArchive(const std::string& path) {
    auto w = FindPeResource(path, "DUMMY", "BINTYPE");
    if (!w || w->size < 2) return false;
    TTpBigResourceStream s(path, "DUMMY", "BINTYPE");
    return LastTwo(s) == "vf";
}

// A file may carry both kinds, in which case both are added and its path appears twice in the
// result.
void AddFileArchives(TVrFileManager& files, const std::string& file, DiscoveryResult& out) {
    if (HasResourceArchive(file)) {
        files.AddResourceArchive(file, "DUMMY", "BINTYPE");
        out.archives.push_back(file);
    }
    if (HasArchiveTrailer(file) && files.AddArchive(file) >= 0) out.archives.push_back(file);
}

}  // namespace

bool IsProgramFile(const std::string& path) {
    if (!IsRegularFile(path)) return false;
    TTpBigFileStream s(path, fmOpenRead | fmShareDenyWrite);
    char b[2] = {0, 0};
    return s.Read(b, 2) == 2 && b[0] == 'M' && b[1] == 'Z';
}

bool HasArchiveTrailer(const std::string& path) {
    if (!IsRegularFile(path)) return false;
    TTpBigFileStream s(path, fmOpenRead | fmShareDenyWrite);
    return LastTwo(s) == "zv";
}

DiscoveryResult DiscoverArchives(TVrFileManager& files, const std::vector<std::string>& args,
                                 const std::string& default_dir) {
    DiscoveryResult out;
    if (args.empty()) {
        out.data_dir = default_dir;
        files.SetLooseDirectory(default_dir);
        std::string dat = (std::filesystem::path(default_dir) / "game.dat").string();
        // Without arguments only the default folder's game.dat is tried; if it is missing, no
        // archive is added.
        if (IsRegularFile(dat) && files.AddArchive(dat) >= 0) out.archives.push_back(dat);
        return out;
    }
    // The first argument is the data folder; a file stands for its folder.
    const std::string& first = args[0];
    std::string dir = IsDirectory(first) ? first : std::filesystem::path(first).parent_path().string();
    // A bare file name has an empty parent, which means the current folder.
    if (dir.empty()) dir.assign(1, '.');
    out.data_dir = dir;
    files.SetLooseDirectory(dir);
    // Every argument, the first included, adds its archives; names that are neither a folder nor a
    // regular file are skipped.
    for (const std::string& arg : args) {
        if (IsDirectory(arg)) {
            std::string dat = (std::filesystem::path(arg) / "game.dat").string();
            if (IsRegularFile(dat) && files.AddArchive(dat) >= 0) out.archives.push_back(dat);
        } else if (IsRegularFile(arg)) {
            // An archive by any name, or a program carrying one.
            if (!IsProgramFile(arg) && !HasArchiveTrailer(arg)) {
                if (files.AddArchive(arg) >= 0) out.archives.push_back(arg);
            } else {
                AddFileArchives(files, arg, out);
            }
        }
    }
    return out;
}

}  // namespace mivo
