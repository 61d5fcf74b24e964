#pragma once
// One player per data folder. Two locks keyed by the folder's real path:
// an exclusive lock on a file named after that path in one machine-wide
// folder (the same for every user and every environment), and an exclusive
// lock on the data folder itself (the same folder under any name, and where
// the lock folder cannot be used). A player is refused only when another one
// holds either lock; a lock that cannot be taken for any other reason (a
// folder that cannot be written, a file system without locks) is passed
// over, never taken for another player.
#include <string>

namespace mivo {

class InstanceLock {
  public:
    // The machine-wide folder of the lock files.
    static constexpr const char* kLockFolder = "/tmp/mivoplayer-locks";

    explicit InstanceLock(const std::string& data_dir,
                          const std::string& lock_folder = kLockFolder);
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
    void Release();

    int file_fd_ = -1;
    int dir_fd_ = -1;
    bool busy_ = false;
    std::string path_;
    std::string real_;
};

}  // namespace mivo
