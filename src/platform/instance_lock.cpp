#include "platform/instance_lock.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace mivo {

namespace {

uint64_t Fnv(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// A folder that only this user can change: owned by the user and writable
// by nobody else. `st` comes from the folder itself (lstat or fstat), so a
// link is never taken for the folder it points to.
bool PrivateFolder(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// The lock folder, opened without following a link and checked to be
// private; made (mode 0700) when missing. -1 when it cannot be used.
int OpenLockFolder(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !PrivateFolder(st)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An exclusive lock on fd, without waiting: kept in `held` when had, the
// descriptor closed otherwise; true when another process holds it.
bool TakeLock(int fd, int& held) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        held = fd;
        return false;
    }
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    if (const struct passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return pw->pw_dir;
    return {};
}

}  // namespace

std::string InstanceLock::DefaultFolder() {
    // The session's runtime folder is the user's own (mode 0700 by its
    // rules); taken only when it is so.
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/') {
        struct stat st {};
        if (::lstat(run, &st) == 0 && PrivateFolder(st)) return std::string(run) + "/mivoplayer";
    }
    std::string cache;
    if (const char* c = std::getenv("XDG_CACHE_HOME"); c && *c == '/')
        cache = c;
    else if (std::string home = HomeFolder(); !home.empty())
        cache = home + "/.cache";
    else
        return {};
    std::error_code ec;
    std::filesystem::create_directories(cache + "/mivoplayer", ec);
    return cache + "/mivoplayer/locks";
}

InstanceLock::InstanceLock(const std::string& data_dir, const std::string& lock_folder) {
    std::error_code ec;
    real_ = std::filesystem::weakly_canonical(std::filesystem::absolute(data_dir, ec), ec).string();
    if (real_.empty()) real_ = data_dir;
    while (real_.size() > 1 && real_.back() == '/') real_.pop_back();

    // 1. The lock file in this user's folder.
    char name[40];
    std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(Fnv(real_)));
    name_ = name;
    path_ = lock_folder + "/" + name_;
    if (!lock_folder.empty()) TakeFileLock(lock_folder);
    // 2. The folder itself: the lock every user's player sees.
    int fd = ::open(real_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) busy_ = TakeLock(fd, dir_fd_) || busy_;
    if (busy_) Release();
}

void InstanceLock::TakeFileLock(const std::string& lock_folder) {
    folder_fd_ = OpenLockFolder(lock_folder);
    if (folder_fd_ < 0) return;
    // A player that ends removes its lock file while it still holds the
    // lock. Another one may have opened the file just before, and gets the
    // lock on a file that is no longer there: it tries again with the file
    // that the name now stands for.
    for (int attempt = 0; attempt < 8 && file_fd_ < 0 && !busy_; ++attempt) {
        const int fd = ::openat(folder_fd_, name_.c_str(),
                                O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) break;  // a link, or a folder that cannot be written
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            break;
        }
        busy_ = TakeLock(fd, file_fd_);
        if (file_fd_ < 0) break;
        struct stat now {};
        if (::fstatat(folder_fd_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            break;
        ::close(file_fd_);
        file_fd_ = -1;
    }
    if (file_fd_ < 0) {
        ::close(folder_fd_);
        folder_fd_ = -1;
    }
}

void InstanceLock::Release() {
    if (file_fd_ >= 0) {
        // Removed while still locked, so that no other player takes a lock
        // on it after this one (see TakeFileLock).
        ::unlinkat(folder_fd_, name_.c_str(), 0);
        ::close(file_fd_);
    }
    if (folder_fd_ >= 0) ::close(folder_fd_);
    if (dir_fd_ >= 0) ::close(dir_fd_);
    folder_fd_ = file_fd_ = dir_fd_ = -1;
}

InstanceLock::~InstanceLock() {
    Release();
}

FolderLock::FolderLock(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) busy_ = TakeLock(fd, fd_);
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace mivo
