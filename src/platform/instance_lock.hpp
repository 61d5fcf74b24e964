#pragma once
// One player per data folder. Two locks keyed by the folder's real path:
// an exclusive lock on a file named after that path in this user's own lock
// folder, and an exclusive lock on the data folder itself (the same folder
// under any name, from any user and any environment, and where the lock
// folder cannot be used). A player is refused only when another one holds
// either lock; a lock that cannot be taken for any other reason (a folder
// that cannot be written, a file system without locks) is passed over,
// never taken for another player.
//
// The lock folder is one only its user can write ($XDG_RUNTIME_DIR, else a
// folder of mode 0700 in the user's cache). It is used only when it is a
// real folder (not a link) owned by the user and closed to others, and the
// lock file is opened without following links and never has its mode
// changed: nobody else can plant a file or a link there to have the player
// open, change or block it. The lock file is removed when the player ends.
#include <string>

namespace mivo {

class InstanceLock {
  public:
    // This user's lock folder: "$XDG_RUNTIME_DIR/mivoplayer" where that is a
    // private folder of this user, else "mivoplayer/locks" in the user's
    // cache ($XDG_CACHE_HOME or ~/.cache), whose parents it makes.
    static std::string DefaultFolder();

    explicit InstanceLock(const std::string& data_dir,
                          const std::string& lock_folder = DefaultFolder());
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Another player runs on this data folder.
    bool Busy() const { return busy_; }
    // Locks this player holds (none when neither could be taken).
    bool HeldFile() const { return file_fd_ >= 0; }
    bool HeldFolder() const { return dir_fd_ >= 0; }
    const std::string& LockPath() const { return path_; }
    const std::string& RealPath() const { return real_; }

  private:
    void TakeFileLock(const std::string& lock_folder);
    void Release();

    int folder_fd_ = -1;  // the lock folder, while the file lock is held
    int file_fd_ = -1;
    int dir_fd_ = -1;
    bool busy_ = false;
    std::string name_;  // the lock file's name in its folder
    std::string path_;
    std::string real_;
};

// An exclusive lock on a folder, held while the object lives (one player per
// save folder). Busy when another process holds it; a folder that cannot be
// opened or locked is passed over (not busy, nothing held).
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Busy() const { return busy_; }
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
    bool busy_ = false;
};

}  // namespace mivo
