/*
 * Checks the command line before a game starts, so that a wrong argument raises an Error with one
 * message naming it and saying what to give instead. CheckDataArguments accepts each data argument
 * that is a folder, a program file, a file with an archive trailer, or a file that opens as an
 * archive. PrepareOutputPaths checks each output option that was given. An output file must not be
 * a folder, and its parent folder is made and tested by creating and removing a probe file. The
 * screenshot folder is checked only when screenshot_every is positive.
 */
#include "shell/start_checks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/error.hpp"
#include "data/loosefiles.hpp"
#include "data/vrfiles.hpp"
#include "shell/archive_discovery.hpp"

namespace mivo {

namespace fs = std::filesystem;

namespace {

// Why the file is no game archive, or nothing when it is one.
std::string NotAnArchive(const std::string& path) {
    // The archive is opened only to learn whether that succeeds. The exception text becomes the
    // reason shown in CheckDataArguments' message.
    try {
        TVrFileCollection archive;
        archive.Open(path);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

// A folder where a file can be made: made when missing, then a file created
// and removed there (the only test that holds for every file system and user).
void CheckWritableFolder(const fs::path& folder, const std::string& option,
                         const std::string& path) {
    const std::string advice = "; give " + option + " a path in a folder you can write to";
    std::error_code ec;
    // An empty parent means the current folder. A failure to make the folder is kept in ec for the
    // message below.
    if (!folder.empty()) fs::create_directories(folder, ec);
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    // When is_directory fails and ec holds no error, something other than a folder has that name.
    if (ec || !fs::is_directory(where))
        throw Error(path + ": cannot be written: the folder " + where.string() +
                    " cannot be made (" + (ec ? ec.message() : std::string("a file has its name")) +
                    ")" + advice);
    std::string probe = (where / ".mivoplayer-probe-XXXXXX").string();
    // mkstemp replaces the XXXXXX in the buffer itself, so probe then holds the real name that
    // unlink removes.
    int fd = ::mkstemp(probe.data());
    if (fd < 0)
        throw Error(path + ": cannot be written: no file can be made in " + where.string() + " (" +
                    std::strerror(errno) + ")" + advice);
    ::close(fd);
    ::unlink(probe.c_str());
}

void CheckOutputFile(const std::string& path, const std::string& option, const char* kind) {
    // An empty path means the option was not given, and nothing is checked.
    if (path.empty()) return;
    if (fs::is_directory(path))
        throw Error(path + ": cannot be written: it is a folder; give " + option +
                    " a file name ending in " + kind);
    CheckWritableFolder(fs::path(path).parent_path(), option, path);
}

}  // namespace

void CheckDataArguments(const PlayerOptions& options) {
    for (const std::string& arg : options.data) {
        if (IsDirectory(arg)) continue;
        if (!fs::exists(arg))
            throw Error(arg +
                        ": no such folder or file; name the game's folder, its game.dat or the "
                        "program file "
                        "that carries it");
        if (!IsRegularFile(arg))
            throw Error(arg +
                        ": neither a folder nor a file; name the game's folder, its game.dat or "
                        "the program "
                        "file that carries it");
        // These cheap tests come first. A full archive open is tried only when neither of them
        // matches.
        if (IsProgramFile(arg) || HasArchiveTrailer(arg)) continue;
        const std::string why = NotAnArchive(arg);
        if (!why.empty())
            throw Error(
                arg + ": neither a game archive nor a program file (" + why +
                "); name the game's folder, its game.dat or the program file that carries it");
    }
}

void PrepareOutputPaths(const PlayerOptions& options) {
    CheckOutputFile(options.screenshot, "--screenshot", ".png");
    CheckOutputFile(options.screenshot_screen, "--screenshot-screen", ".png");
    CheckOutputFile(options.audio_out, "--audio-out", ".wav");
    CheckOutputFile(options.trace_file, "--trace-file", ".txt");
    if (options.screenshot_every > 0) {
        const std::string& dir = options.screenshot_dir;
        // A missing folder passes this test and is made by CheckWritableFolder.
        if (fs::exists(dir) && !fs::is_directory(dir))
            throw Error(dir +
                        ": cannot be written: it is a file; give --screenshot-every a folder");
        CheckWritableFolder(dir, "--screenshot-every", dir);
    }
}

}  // namespace mivo
