#include "platform/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace mivo {

namespace {

uint64_t Fnv(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The folder every user shares, made like /tmp itself (anyone may add a
// file, only its owner may remove it).
bool MakeSharedFolder(const std::string& dir) {
    if (::mkdir(dir.c_str(), 01777) == 0) {
        ::chmod(dir.c_str(), 01777);  // past the umask
        return true;
    }
    struct stat st {};
    return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

}  // namespace

InstanceLock::InstanceLock(const std::string& data_dir, const std::string& lock_folder) {
    std::error_code ec;
    real_ = std::filesystem::weakly_canonical(std::filesystem::absolute(data_dir, ec), ec).string();
    if (real_.empty()) real_ = data_dir;
    while (real_.size() > 1 && real_.back() == '/') real_.pop_back();

    // 1. The lock file, readable and writable by every user so that a
    // player of another user finds it too.
    char name[40];
    std::snprintf(name, sizeof name, "/%016llx.lock", static_cast<unsigned long long>(Fnv(real_)));
    path_ = lock_folder + name;
    if (MakeSharedFolder(lock_folder)) {
        int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);  // another user's file
        if (fd >= 0) {
            ::fchmod(fd, 0666);  // past the umask; fails quietly on another user's file
            busy_ = TakeLock(fd, file_fd_);
        }
    }
    // 2. The folder itself.
    int fd = ::open(real_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) busy_ = TakeLock(fd, dir_fd_) || busy_;
    if (busy_) Release();
}

void InstanceLock::Release() {
    if (file_fd_ >= 0) ::close(file_fd_);
    if (dir_fd_ >= 0) ::close(dir_fd_);
    file_fd_ = dir_fd_ = -1;
}

InstanceLock::~InstanceLock() {
    Release();
}

}  // namespace mivo
