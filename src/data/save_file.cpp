/*
 * Keeps save.dat as an in-memory TVrFileCollection. Load, run by the constructor, removes stray
 * temporaries, reads the file and checks every entry; Put and Remove change only the collection;
 * Commit writes the whole image atomically. original_ holds the file's bytes, kept aside when
 * damaged. base_ and base_damaged_ hold the image and damaged set the entries last matched on
 * disk, and a failed Commit rebuilds from them. All messages go through Say, which reports each
 * distinct text once.
 */
#include "data/save_file.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/error.hpp"
#include "core/text_encoding.hpp"
#include "data/atomic_file.hpp"
#include "data/bigstreams.hpp"
#include "data/loosefiles.hpp"
#include "data/vrfiles.hpp"

namespace mivo {

// Uses local time, so the name follows the machine's time zone; the 15-character stamp fits the
// 32-byte buffer.
std::string DamagedCopyName(const std::string& path, int64_t unix_seconds) {
    time_t t = static_cast<time_t>(unix_seconds);
    struct tm tm {};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    return path + ".damaged-" + stamp;
}

TSaveFile::TSaveFile(std::string path, std::function<void(const std::string&)> report,
                     uint64_t unpacked_limit)
    : path_(std::move(path)), report_(std::move(report)), unpacked_limit_(unpacked_limit) {
    Load();
}

TSaveFile::~TSaveFile() = default;

// A message already said is dropped, so repeated failures of the same kind report only once per
// TSaveFile.
void TSaveFile::Say(const std::string& message) {
    if (!said_.insert(message).second) return;
    if (report_) report_(message);
}

namespace {

// Temporary files of writes cut short (the player killed mid-way): the
// atomic writer names them "." + file name + "." + six characters.
void RemoveStrayTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    // For "dir/save.dat" the prefix is ".save.dat.", and only a regular file of exactly that plus
    // six characters is removed. Errors go to ec and are ignored, so an unreadable folder just
    // skips the clean-up.
    const std::string prefix = "." + target.filename().string() + ".";
    std::error_code ec;
    fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            e.is_regular_file(ec))
            fs::remove(e.path(), ec);
    }
}

}  // namespace

// An empty image stands for no file on disk and gives an empty archive. copy_stored_entries is set
// here as it is in Load.
void TSaveFile::Rebuild(const std::string& image) {
    auto fresh = std::make_unique<TVrFileCollection>();
    fresh->copy_stored_entries = true;
    if (!image.empty()) {
        auto source = std::make_unique<TTpBigMemoryStream>();
        source->Memory().Bytes() = image;
        fresh->ReadFrom(std::move(source), path_);
    }
    archive_ = std::move(fresh);
    base_ = image;
}

void TSaveFile::Load() {
    RemoveStrayTemporaries(path_);
    archive_ = std::make_unique<TVrFileCollection>();
    archive_->copy_stored_entries = true;
    original_.clear();
    struct stat st {};
    const bool there = ::stat(path_.c_str(), &st) == 0;
    // A missing file, or a path through something that is not a folder, just means no saves yet:
    // the archive stays empty and nothing is reported. Any other stat failure counts as
    // unreadable.
    if (!there && (errno == ENOENT || errno == ENOTDIR)) return;
    try {
        if (!there) throw Error(std::strerror(errno));
        if (!S_ISREG(st.st_mode)) throw Error("not a plain file");
        TMemoryStream m;
        m.LoadFromFile(path_);
        // Kept even if parsing fails below, because KeepDamagedCopy writes exactly these bytes.
        original_ = std::move(m.Bytes());
    } catch (const std::exception& e) {
        // Whatever it holds is not written over: saving waits until the
        // file can be read.
        unreadable_ = path_ + " cannot be read (" + e.what() +
                      "); saved games are not available, and nothing is saved over it until it "
                      "can be read (check its permissions)";
        Say(unreadable_);
        return;
    }
    auto source = std::make_unique<TTpBigMemoryStream>();
    source->Memory().Bytes() = original_;
    try {
        archive_->ReadFrom(std::move(source), path_);
    } catch (const std::exception& e) {
        // The partly read archive is replaced by an empty one. base_ stays empty, so a failed
        // commit also comes back to an empty archive, and damaged_ makes the next Commit keep
        // original_ aside first.
        archive_ = std::make_unique<TVrFileCollection>();
        archive_->copy_stored_entries = true;
        damaged_ = true;
        Say(path_ + ": damaged (" + e.what() + "); it is kept aside and a new one is begun");
        return;
    }
    base_ = original_;
    // Every entry must unpack and match its checksum; one that does not
    // reads as absent. They are unpacked without being kept, and only as
    // far as the limit: nothing is allocated for an entry before its size is
    // known to be sound.
    uint64_t unpacked = 0;
    for (int i = 0; i < archive_->Count(); ++i) {
        const TVrFile& e = (*archive_)[i];
        const uint64_t before = unpacked;
        try {
            uint32_t found = 0;
            auto count = [&](const char*, size_t n) {
                unpacked += n;
                // There are two limits. With the default of 256 MiB, one entry may unpack to 64
                // MiB (limit / 4, shown as limit >> 22 MiB), and all entries together to 256 MiB
                // (limit >> 20).
                if (unpacked - before > unpacked_limit_ / 4)
                    throw FormatError("it unpacks to more than " +
                                      std::to_string(unpacked_limit_ >> 22) +
                                      " MiB, more than any save holds");
                if (unpacked > unpacked_limit_)
                    throw FormatError("with the entries before it, it unpacks to more than the " +
                                      std::to_string(unpacked_limit_ >> 20) +
                                      " MiB that all saves together may hold");
            };
            // A false return is reported as a checksum mismatch, giving the CRC found against the
            // one in the directory.
            if (!archive_->StreamEntry(e, count, &found)) {
                char crcs[64];
                std::snprintf(crcs, sizeof crcs, "CRC-32 %08x, the directory says %08x", found,
                              e.checksum);
                MarkDamaged(e.Name(), crcs);
            }
        } catch (const std::exception& ex) {
            // The failed entry's bytes are taken back out of the total, so one oversized entry
            // does not push later entries over the limit.
            unpacked = before;
            MarkDamaged(e.Name(), ex.what());
        }
    }
    // This damaged set is what a failed Commit restores.
    base_damaged_ = damaged_entries_;
}

std::vector<std::string> TSaveFile::Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < archive_->Count(); ++i) names.push_back((*archive_)[i].Name());
    return names;
}

bool TSaveFile::Has(std::string_view name) const {
    return archive_->Find(name) != nullptr;
}

int32_t TSaveFile::Timestamp(std::string_view name) const {
    const TVrFile* e = archive_->Find(name);
    return e ? e->timestamp : 0;
}

bool TSaveFile::Damaged(std::string_view name) const {
    const TVrFile* e = archive_->Find(name);
    // Looks up the stored name e->Name(), since that is the form damaged_entries_ keeps.
    return e && damaged_entries_.count(e->Name()) != 0;
}

std::optional<std::string> TSaveFile::Read(std::string_view name) {
    TVrFile* e = archive_->Find(name);
    if (!e || Damaged(name)) return std::nullopt;
    try {
        return archive_->ReadEntry(*e);
    } catch (const std::exception& ex) {
        // An entry that fails to read later on is marked, so further reads return nothing without
        // trying again.
        MarkDamaged(name, ex.what());
        return std::nullopt;
    }
}

void TSaveFile::Put(const std::string& name, std::string bytes) {
    // Writing an entry clears its damage mark. The erase uses the stored name and comes before
    // Delete, because Find has nothing to return after it.
    if (const TVrFile* e = archive_->Find(name)) damaged_entries_.erase(e->Name());
    archive_->Delete(name);
    TVrFile& e = archive_->AddInMemory(name);
    e.data->Bytes() = std::move(bytes);
    e.timestamp = DosDateTime(static_cast<int64_t>(std::time(nullptr)));
}

void TSaveFile::Remove(std::string_view name) {
    if (const TVrFile* e = archive_->Find(name)) damaged_entries_.erase(e->Name());
    archive_->Delete(name);
}

void TSaveFile::MarkDamaged(std::string_view name, const std::string& why) {
    const TVrFile* e = archive_->Find(name);
    // Only entries that exist are marked, and each only once, so its message and damaged_ are set
    // once.
    if (!e || !damaged_entries_.insert(e->Name()).second) return;
    damaged_ = true;
    Say(path_ + ": entry " + SjisToUtf8(name) + " is damaged (" + why +
        "); it is not used but kept as it is, and the file is kept aside before it is written "
        "again");
}

std::string TSaveFile::Image() {
    TTpBigMemoryStream out;
    archive_->SaveTo(out);
    return std::move(out.Memory().Bytes());
}

void TSaveFile::KeepDamagedCopy() {
    // damaged_ is cleared only after the copy is written, so a throw from the write leaves it set
    // and the next Commit tries again.
    if (!damaged_ || original_.empty()) return;
    std::string copy = DamagedCopyName(path_, static_cast<int64_t>(std::time(nullptr)));
    WriteFileAtomically(copy, original_);
    damaged_copy_ = copy;
    damaged_ = false;
    Say(path_ + ": the damaged file was kept as " + copy);
}

bool TSaveFile::Commit() {
    std::string image;
    try {
        // A file that exists but could not be read is never written over; every Commit fails until
        // a new TSaveFile can read it.
        if (!unreadable_.empty()) throw Error(unreadable_);
        KeepDamagedCopy();
        image = Image();
        WriteFileAtomically(path_, image);
    } catch (const std::exception& e) {
        last_error_ = e.what();
        Say(std::string("saving failed: ") + e.what());
        // What was not written is not kept either: the entries are those of
        // the file on disk again.
        Rebuild(base_);
        damaged_entries_ = base_damaged_;
        return false;
    }
    // From now on the entries are those of the new file, copied as stored
    // by the next write.
    Rebuild(image);
    base_damaged_ = damaged_entries_;
    original_ = std::move(image);
    return true;
}

}  // namespace mivo
