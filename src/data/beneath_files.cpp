/*
 * Finds and writes files inside a root folder without following links or stepping out of it.
 * BelowFolderParts and IsPlainFileName check names as text. FolderBeneath then opens the chosen
 * folder as a descriptor, through openat2 confined below the root when the kernel allows it,
 * otherwise one component at a time with O_NOFOLLOW, and keeps either that descriptor or the
 * reason it failed in why_. Has and Write work relative to the descriptor, and Write replaces a
 * file with a freshly created temporary renamed over it.
 */
#include "data/beneath_files.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/error.hpp"

namespace mivo {

namespace {

std::string Errno(int err) {
    return std::strerror(err);
}

// The kernel resolves the whole path at once, refusing links and any step
// out of the root; -1 with errno ENOSYS where it cannot.
int OpenAt2Beneath(int root, const std::string& rel) {
#ifdef SYS_openat2
    // Value-initialised so that mode is 0, which openat2 requires when O_CREAT is absent.
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, root, rel.c_str(), &how, sizeof how));
#else
    (void)root, (void)rel;
    errno = ENOSYS;
    return -1;
#endif
}

// Errors of openat2 that say nothing about the path: the call is not there
// (an old kernel, a sandbox that filters it) or a rename raced with it.
bool TryPartByPart(int err) {
    // ENOENT is included because openat2 never creates folders; the part-by-part walk below can
    // make missing ones when make is set.
    return err == ENOSYS || err == EPERM || err == EINVAL || err == E2BIG || err == EAGAIN ||
           err == ENOENT;
}

}  // namespace

// Splits at '/' or '\\', dropping empty and "." parts; any "..", ':' or NUL refuses the whole
// path. For example "a//./b\\c" gives {a,b,c}, "a/../b" gives nothing, and "./" gives an empty
// list only when allow_empty is set.
std::optional<std::vector<std::string>> BelowFolderParts(std::string_view path, bool allow_empty) {
    std::vector<std::string> parts;
    std::string cur;
    auto end_part = [&]() -> bool {
        if (cur == "..") return false;
        if (!cur.empty() && cur != ".") parts.push_back(cur);
        cur.clear();
        return true;
    };
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!end_part()) return std::nullopt;
        } else if (c == ':' || c == '\0') {
            return std::nullopt;
        } else {
            cur.push_back(c);
        }
    }
    if (!end_part()) return std::nullopt;
    if (parts.empty() && !allow_empty) return std::nullopt;
    return parts;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // A string_view of length 3 so that the NUL is in the set; a plain literal would end at it.
    return name.find_first_of(std::string_view("/:\0", 3)) == std::string_view::npos;
}

bool FolderWritable(const std::string& folder) {
    // Making an entry in a folder needs both write and search permission.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

FolderBeneath::FolderBeneath(const std::string& root, const std::vector<std::string>& parts,
                             bool make, Resolve how) {
    // path_ is built in full before any check, so why_ names the whole path even when a part is
    // refused.
    path_ = root;
    std::string rel;
    for (const std::string& p : parts) {
        path_ += "/" + p;
        rel += (rel.empty() ? "" : "/") + p;
        if (!IsPlainFileName(p)) {
            why_ = path_ + ": not a folder name";
            return;
        }
    }
    if (make) {
        std::error_code ec;
        // Only the root is made here, and errors are left to the open below; folders under it are
        // made by mkdirat in the part-by-part walk.
        std::filesystem::create_directories(root, ec);
    }
    int cur = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (cur < 0) {
        why_ = root + ": " + Errno(errno);
        return;
    }
    if (parts.empty()) {
        fd_ = cur;
        return;
    }
    if (how == Resolve::Best) {
        const int fd = OpenAt2Beneath(cur, rel);
        if (fd >= 0) {
            ::close(cur);
            fd_ = fd;
            return;
        }
        if (!TryPartByPart(errno)) {
            // ELOOP or EXDEV mean a link or a step out of the root, and are reported without
            // falling back, so the weaker walk never opens that path.
            why_ = path_ + ": " +
                   (errno == ELOOP || errno == EXDEV ? "a link is in the way" : Errno(errno));
            ::close(cur);
            return;
        }
    }
    // Part by part: each folder opened inside the one before, never through
    // a link; made when missing.
    std::string done = root;
    for (const std::string& p : parts) {
        done += "/" + p;
        // Each step is opened relative to the previous descriptor, and O_NOFOLLOW makes a link in
        // that position fail instead of being followed.
        int next = ::openat(cur, p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && make) {
            // EEXIST means the folder appeared between the open and mkdirat; the second open then
            // uses it.
            if (::mkdirat(cur, p.c_str(), 0777) != 0 && errno != EEXIST) {
                why_ = done + ": " + Errno(errno);
                ::close(cur);
                return;
            }
            next = ::openat(cur, p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            struct stat st {};
            const int err = errno;
            // errno is saved first because fstatat may change it; the link check only improves the
            // message.
            const bool link =
                ::fstatat(cur, p.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            why_ = done + ": " + (link ? std::string("a link is in the way") : Errno(err));
            ::close(cur);
            return;
        }
        ::close(cur);
        cur = next;
    }
    fd_ = cur;
}

FolderBeneath::~FolderBeneath() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderBeneath::Has(const std::string& name) const {
    struct stat st {};
    // With AT_SYMLINK_NOFOLLOW, a link counts as present even when it points nowhere.
    return fd_ >= 0 && IsPlainFileName(name) &&
           ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FolderBeneath::Write(const std::string& name, std::string_view bytes,
                          std::string& refused) const {
    const std::string target = path_ + "/" + name;
    if (fd_ < 0) throw Error(why_);
    if (!IsPlainFileName(name)) {
        refused = target + ": not a file name";
        return false;
    }
    struct stat st {};
    // A missing target is fine, but an existing one must be a regular file, because renameat would
    // replace a link or any other entry.
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        refused =
            target + (S_ISLNK(st.st_mode) ? ": a link, not written through" : ": not a plain file");
        return false;
    }
    // A hidden temporary name beside it, made anew (never an existing file).
    std::random_device rd;
    std::string temp;
    int fd = -1;
    // O_CREAT|O_EXCL with a random suffix never reuses an existing file. EEXIST allows up to 16
    // tries, and any other error stops at once. The name is cut to 200 bytes to leave room for the
    // dot and suffix.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(rd()));
        temp = "." + name.substr(0, 200) + suffix;
        fd =
            ::openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw Error(target + ": " + Errno(errno));
    // Closes and deletes the temporary, then throws, which leaves Write.
    auto fail = [&](int err) {
        ::close(fd);
        ::unlinkat(fd_, temp.c_str(), 0);
        throw Error(target + ": " + Errno(err));
    };
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) fail(w < 0 ? errno : EIO);
        done += static_cast<size_t>(w);
    }
    // The data is flushed before the rename so the name never points at unwritten content.
    if (::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        fd = -1;
        const int err = errno;
        ::unlinkat(fd_, temp.c_str(), 0);
        throw Error(target + ": " + Errno(err));
    }
    // Both names are relative to fd_, so the rename happens in the opened folder even if its path
    // has changed since it was opened.
    if (::renameat(fd_, temp.c_str(), fd_, name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(fd_, temp.c_str(), 0);
        throw Error(target + ": " + Errno(err));
    }
    return true;
}

}  // namespace mivo
