/*
 * Decides where the files a game writes may go. HomeFolder finds the user's desktop and documents
 * folders: first the XDG variable, then $HOME, then the password entry. OpenGameWriteFolder picks
 * a root: the desktop or documents folder for a leading "{Desktop}" or "{MyDocuments}", otherwise
 * the game's own folder. It then converts the rest of the name from Shift-JIS to UTF-8, splits it
 * with BelowFolderParts and opens it through FolderBeneath. Each refusal returns null with a
 * reason in `why`. DiskNameOf drops the folder part of a game file name.
 */
#include "scenario/game_writes.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "core/sjis.hpp"
#include "core/text_encoding.hpp"

namespace mivo {

namespace {

// "" where the user has no home folder: then nothing is written there.
std::string HomeFolder(const char* xdg, const char* fallback) {
    // Each source counts only when it starts with '/'; an empty or relative value falls through to
    // the next. The XDG value is the folder itself, with no fallback name appended.
    if (const char* v = std::getenv(xdg); v && *v == '/') return v;
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/" + fallback;
    // The effective user's password entry, for a process started without a usable HOME.
    if (const struct passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return std::string(pw->pw_dir) + "/" + fallback;
    return {};
}

}  // namespace

std::string DesktopFolder() {
    return HomeFolder("XDG_DESKTOP_DIR", "Desktop");
}

std::string DocumentsFolder() {
    return HomeFolder("XDG_DOCUMENTS_DIR", "Documents");
}

std::unique_ptr<FolderBeneath> OpenGameWriteFolder(const GameWriteRoots& roots,
                                                   std::string_view folder_sjis, std::string& why,
                                                   FolderBeneath::Resolve how) {
    std::string folder(folder_sjis);
    std::string root;
    if (!folder.empty() && folder[0] == '{') {
        const size_t close = folder.find('}');
        // A "{" with no "}" makes `which` the whole text; both root tests below also need `close`,
        // so that text is refused.
        const std::string which = close == std::string::npos ? folder : folder.substr(1, close - 1);
        if (close != std::string::npos && sjis::SameText(which, "Desktop")) {
            root = roots.desktop;
        } else if (close != std::string::npos && sjis::SameText(which, "MyDocuments")) {
            root = roots.documents;
        } else {
            why = "\"" + SjisToUtf8(folder) + "\" names no folder a game may write to";
            return nullptr;
        }
        // Keeps what follows the '}': "{Desktop}\shots" leaves "\shots", whose leading separator
        // BelowFolderParts passes over.
        folder.erase(0, close + 1);
    } else {
        // Only folders inside the game's own folder; one that would climb
        // out of it or name a drive stands for the folder itself.
        if (folder.find("..") != std::string::npos || folder.find(':') != std::string::npos)
            folder.clear();
        root = roots.game;
    }
    // Empty when no home folder was found or the game has no folder to write to.
    if (root.empty()) {
        why = "no folder to write " + SjisToUtf8(folder_sjis) + " in";
        return nullptr;
    }
    // Doubled and leading separators are passed over, as Windows does; a
    // part that climbs out is refused.
    auto parts = BelowFolderParts(SjisToUtf8(folder), true);
    if (!parts) {
        why = "\"" + SjisToUtf8(folder_sjis) + "\" leads out of " + root;
        return nullptr;
    }
    // Opening can still fail; the FolderBeneath reports why through Ok and Why.
    auto opened = std::make_unique<FolderBeneath>(root, *parts, true, how);
    if (!opened->Ok()) {
        why = opened->Why();
        return nullptr;
    }
    return opened;
}

// Walks by Shift-JIS character so a trail byte equal to '\' is not taken as a separator; `start`
// ends one past the last single-byte separator. For "bg\room.vkx", the '\' at index 2 gives start
// 3 and the name "room.vkx".
std::string DiskNameOf(std::string_view game_name) {
    size_t start = 0;
    for (size_t i = 0; i < game_name.size();) {
        const size_t n = sjis::CharLen(game_name, i);
        if (n == 1 && (game_name[i] == '\\' || game_name[i] == '/' || game_name[i] == ':'))
            start = i + 1;
        i += n;
    }
    std::string name = SjisToUtf8(game_name.substr(start));
    // A name IsPlainFileName rejects is not altered; the caller gets "" instead.
    return IsPlainFileName(name) ? name : std::string();
}

}  // namespace mivo
