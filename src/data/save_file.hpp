#pragma once
// save.dat: the archive that keeps everything the player stores between runs
// (one entry per saved game, the status record, the files a game stores
// under "save:" names). It is read once into memory and rewritten whole on
// every change, atomically: a failed write leaves the old file as it was.
// A damaged file, or a damaged entry, is never fatal: what cannot be read
// reads as absent, and the damaged file is kept beside it (as
// "save.dat.damaged-<date>") before anything is written over it. A damaged
// entry (its data does not unpack or does not match its CRC-32, or the
// player does not know its name) stays in the file exactly as it was until
// the game writes an entry of that name.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mivo {

class TVrFileCollection;

class TSaveFile {
  public:
    // What all entries together may unpack to, and a quarter of it what one
    // entry may: more than any game saves. Entries beyond are damaged (a
    // file made to fill the memory).
    static constexpr uint64_t kUnpackedLimit = uint64_t{256} << 20;

    // Reads `path` when it exists. Problems are told through `report` (each
    // message once), never raised.
    TSaveFile(std::string path, std::function<void(const std::string&)> report,
              uint64_t unpacked_limit = kUnpackedLimit);
    ~TSaveFile();
    TSaveFile(const TSaveFile&) = delete;
    TSaveFile& operator=(const TSaveFile&) = delete;

    const std::string& Path() const { return path_; }
    // Entry names in archive order.
    std::vector<std::string> Names() const;
    bool Has(std::string_view name) const;
    // The entry's DOS date-time (date in the high word); 0 when absent.
    int32_t Timestamp(std::string_view name) const;
    // The entry's bytes; nothing when absent or damaged.
    std::optional<std::string> Read(std::string_view name);
    // Whether the entry was found damaged (it reads as absent).
    bool Damaged(std::string_view name) const;

    // Changes, kept in memory until Commit.
    void Put(const std::string& name, std::string bytes);
    void Remove(std::string_view name);
    // An entry whose record turned out unreadable: it reads as absent from
    // now on but stays in the file as it is, and the file is kept aside
    // before the next write.
    void MarkDamaged(std::string_view name, const std::string& why);
    // Writes the archive over the file; false (and a report) when that fails,
    // in which case the file on disk is unchanged and so are the entries in
    // memory: the changes since the last commit are undone. A file that was
    // there but could not be read is never written over.
    bool Commit();
    // Why the last commit failed.
    const std::string& LastError() const { return last_error_; }
    // The bytes Commit would write.
    std::string Image();

    // The copy made of a damaged file ("" when none was needed).
    const std::string& DamagedCopy() const { return damaged_copy_; }

  private:
    void Load();
    void Say(const std::string& message);
    void KeepDamagedCopy();
    // The entries as the file on disk has them (after loading or the last
    // commit), where a failed commit goes back to.
    void Rebuild(const std::string& image);

    std::string path_;
    std::function<void(const std::string&)> report_;
    uint64_t unpacked_limit_;
    std::unique_ptr<TVrFileCollection> archive_;
    std::string original_;  // the file's bytes as read
    std::string base_;      // the image the entries were read from ("" none)
    std::set<std::string> base_damaged_;
    std::string unreadable_;  // why the file on disk could not be read
    std::string last_error_;
    bool damaged_ = false;  // the original must be kept before a write
    std::string damaged_copy_;
    std::set<std::string> said_;
    std::set<std::string> damaged_entries_;  // names as the archive has them
};

// "save.dat.damaged-YYYYMMDD-HHMMSS" beside `path` for the local time `t`.
std::string DamagedCopyName(const std::string& path, int64_t unix_seconds);

}  // namespace mivo
