/*
 * Resolves CP932 game names, split on '\' or '/', to real files below a root folder, and lists
 * real files back as game names. SplitGameName refuses names that are absolute or step upwards and
 * yields clean parts. FindFileUnder hands each part to FindPart, which tries the CP932 and UTF-8
 * spellings exactly and then scans the folder ignoring case. FindFileInside adds a realpath check
 * that the result stays under root. ListFilesUnder resolves its start folder the same way, then
 * walks it recursively, keeping the disk's own letter case in the names it returns.
 */
#include "data/loosefiles.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>

#include "core/sjis.hpp"
#include "core/text_encoding.hpp"

namespace mivo {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// An empty dir yields the bare part; no second slash is added when dir already ends in one.
std::string JoinPath(const std::string& dir, const std::string& part) {
    if (dir.empty()) return part;
    return dir.back() == '/' ? dir + part : dir + "/" + part;
}

// UTF-8 never carries ASCII bytes inside a multi-byte character, so plain
// ASCII folding is safe there.
bool Utf8SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (sjis::AsciiLower(a[i]) != sjis::AsciiLower(b[i])) return false;
    return true;
}

// A string passes when each lead byte's top bits give a length of 1 to 4 and every continuation
// byte has the form 10xxxxxx. For example, 0xE3 (1110xxxx) needs two more such bytes. A CP932 lead
// byte such as 0x82 (10000010) gives length 0, so most double-byte CP932 names fail here.
bool IsUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// A file name on disk as the game spells it: UTF-8 names are converted,
// anything else is taken to be CP932 already.
std::string GameNameOf(const std::string& disk_name) {
    return IsUtf8(disk_name) ? Utf8ToSjis(disk_name) : disk_name;
}

// Finds one path part inside dir: exact bytes first (CP932 or UTF-8 spelling),
// then a case-insensitive scan of the directory.
std::optional<std::string> FindPart(const std::string& dir, const std::string& part,
                                    bool want_dir) {
    std::string utf8 = SjisToUtf8(part);
    auto ok = [&](const std::string& p) { return want_dir ? IsDirectory(p) : IsRegularFile(p); };
    // The cast gives both pointers the same type so the braced list can deduce one element type.
    // The exact spellings are tried before any directory scan.
    for (const std::string* cand : {&part, static_cast<const std::string*>(&utf8)}) {
        std::string p = JoinPath(dir, *cand);
        if (ok(p)) return p;
    }
    // An unreadable or missing folder gives nothing.
    DIR* d = ::opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        // The first entry in readdir order that matches either spelling and has the wanted kind
        // wins. When several case variants exist, which one is chosen depends on the directory's
        // order.
        if (sjis::SameText(n, part) || Utf8SameText(n, utf8)) {
            std::string p = JoinPath(dir, n);
            // An entry with the right name but the wrong kind, such as a file where a folder is
            // wanted, is passed over and the scan continues.
            if (ok(p)) {
                found = p;
                break;
            }
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name is walked by sjis::CharLen so that a 0x5C trail byte stays inside its character. Empty
// parts and "." are dropped, so "a\\\\b" and "a\\.\\b" both give {"a","b"}. A ".." anywhere
// refuses the whole name.
std::optional<std::vector<std::string>> SplitGameName(std::string_view name) {
    if (name.empty() || IsSeparator(name[0])) return std::nullopt;
    // Any name whose second byte is ':' is refused, for example "C:foo".
    if (name.size() >= 2 && name[1] == ':') return std::nullopt;  // drive letter
    std::vector<std::string> parts;
    std::string cur;
    for (size_t i = 0; i < name.size();) {
        size_t n = sjis::CharLen(name, i);
        if (n == 1 && IsSeparator(name[i])) {
            parts.push_back(cur);
            cur.clear();
        } else {
            // An embedded NUL byte would cut the C path short, so the name is refused.
            if (n == 1 && name[i] == '\0') return std::nullopt;
            cur.append(name.substr(i, n));
        }
        i += n;
    }
    parts.push_back(cur);
    std::vector<std::string> out;
    for (auto& p : parts) {
        if (p.empty() || p == ".") continue;
        if (p == "..") return std::nullopt;
        out.push_back(std::move(p));
    }
    // Names made only of separators and dots, such as "." or "a/..", never reach here as empty
    // results; "." is refused at this point.
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> FindFileUnder(const std::string& root, std::string_view name) {
    if (root.empty()) return std::nullopt;
    auto parts = SplitGameName(name);
    if (!parts) return std::nullopt;
    std::string path = root;
    for (size_t i = 0; i < parts->size(); ++i) {
        // Every part but the last must be a folder, and the last must be a regular file.
        auto next = FindPart(path, (*parts)[i], i + 1 < parts->size());
        if (!next) return std::nullopt;
        path = *next;
    }
    return path;
}

// Both paths are resolved with realpath; if either fails, the answer is false. The trailing '/'
// stops "/game" from matching "/gamedata/x".
bool LiesInside(const std::string& root, const std::string& path) {
    char* real_root = ::realpath(root.c_str(), nullptr);
    char* real_path = ::realpath(path.c_str(), nullptr);
    bool inside = false;
    if (real_root && real_path) {
        std::string r = real_root, p = real_path;
        if (r.back() != '/') r += '/';
        inside = p.compare(0, r.size(), r) == 0;
    }
    std::free(real_root);
    std::free(real_path);
    return inside;
}

std::optional<std::string> FindFileInside(const std::string& root, std::string_view name) {
    auto path = FindFileUnder(root, name);
    // A name that is absent stays absent; only a found path can be refused.
    if (path && !LiesInside(root, *path)) return std::nullopt;
    return path;
}

std::vector<std::string> ListFilesUnder(const std::string& root, std::string_view folder,
                                        std::vector<std::string>* skipped) {
    std::vector<std::string> out;
    std::string start = root;
    std::string prefix;
    if (!folder.empty()) {
        auto parts = SplitGameName(folder);
        if (!parts) return out;
        for (const auto& p : *parts) {
            auto next = FindPart(start, p, true);
            if (!next) return out;
            start = *next;
            // The prefix uses each folder's name as found on disk, converted to CP932. The listed
            // names therefore carry the disk's letter case, not the caller's.
            prefix += GameNameOf(std::filesystem::path(start).filename().string()) + "\\";
        }
    }
    // Folders already walked, by device and inode.
    std::set<std::pair<uint64_t, uint64_t>> seen;
    // This records the folder's device and inode and returns false if stat fails or the pair was
    // already recorded. The start folder is recorded first, so a link back to it is also passed
    // over.
    auto first_visit = [&](const std::string& dir) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0) return false;
        return seen.emplace(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino))
            .second;
    };
    auto skip = [&](const std::string& path, const char* why) {
        if (skipped) skipped->push_back(path + ": " + why);
    };
    std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& dir,
                                                                           const std::string& rel) {
        DIR* d = ::opendir(dir.c_str());
        if (!d) return;
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
        // Sorting the raw byte names makes the order independent of readdir.
        std::sort(names.begin(), names.end());
        for (const auto& n : names) {
            std::string p = JoinPath(dir, n);
            // The name is round-tripped through CP932; a UTF-8 name that changes on the way has
            // characters CP932 cannot spell. A name that is not UTF-8 is kept as CP932 unchanged.
            if (IsUtf8(n) && SjisToUtf8(Utf8ToSjis(n)) != n) {
                skip(p, "the name has no CP932 spelling; passed over");
                continue;
            }
            std::string game = rel + GameNameOf(n);
            // IsDirectory follows links, so linked folders are walked, but each device and inode
            // pair is walked only once.
            if (IsDirectory(p)) {
                if (first_visit(p))
                    walk(p, game + "\\");
                else
                    skip(p, "a link to a folder already walked; not followed");
            } else if (IsRegularFile(p)) {
                // Entries that are neither folders nor regular files, such as broken links, are
                // dropped without a note.
                out.push_back(game);
            }
        }
    };
    if (IsDirectory(start) && first_visit(start)) walk(start, prefix);
    return out;
}

// Only '\' counts here, not '/', and it is found by whole characters. For example, "a\\b\\c.txt"
// gives "a\\b" and "c.txt" gives "".
std::string GameFolderOf(std::string_view name) {
    size_t cut = std::string_view::npos;
    for (size_t i = 0; i < name.size();) {
        size_t n = sjis::CharLen(name, i);
        if (n == 1 && name[i] == '\\') cut = i;
        i += n;
    }
    return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut));
}

std::string GameExtensionOf(std::string_view name) {
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < name.size();) {
        size_t n = sjis::CharLen(name, i);
        if (n == 1 && name[i] == '.') dot = i;
        // A '\' after a dot discards that dot, so "dir.x\\file" gives "" while "a.b.c" gives ".c".
        if (n == 1 && name[i] == '\\') dot = std::string_view::npos;
        i += n;
    }
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

}  // namespace mivo
