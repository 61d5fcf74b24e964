/*
 * Writes files so that the target path only ever holds a complete old version or a complete new
 * one. AtomicFileWriter writes to a mkstemp file beside the target; Commit sets mode 0644, fsyncs,
 * closes, renames it over the target and fsyncs the folder, and the destructor removes the
 * temporary when Commit was never reached. AtomicBigFile does the same for segmented
 * TTpBigFileStream output, naming its temporary segments by process id. RemoveStaleTemps and
 * IsTempSegmentOf recognise those names by parsing them back with SegmentIndexOfTemp.
 */
#include "data/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/error.hpp"

namespace mivo {

namespace {

// An fsync on the folder makes a rename inside it durable; if the folder cannot be opened, this
// step is skipped.
void SyncFolderOf(const std::string& path) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {
    std::filesystem::path target(path_);
    std::string dir = target.parent_path().empty() ? "." : target.parent_path().string();
    // The temporary sits in the target's folder so the final rename never crosses file systems.
    // mkstemp fills in XXXXXX inside temp_'s own buffer.
    temp_ = dir + "/." + target.filename().string() + ".XXXXXX";
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) throw Error(path_ + ": " + std::strerror(errno));
}

AtomicFileWriter::~AtomicFileWriter() {
    // fd_ is -1 after Commit or Fail, so only an abandoned writer removes its temporary here.
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
}

// Closes and deletes the temporary before throwing, which leaves the destructor nothing to do.
void AtomicFileWriter::Fail(int err) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    throw Error(path_ + ": " + std::strerror(err));
}

void AtomicFileWriter::Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t w = ::write(fd_, p + done, size - done);
        // write can be interrupted or write less than asked, so the loop retries until every byte
        // is out. A zero return is treated as EIO so the loop cannot spin.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) Fail(w < 0 ? errno : EIO);
        done += static_cast<size_t>(w);
    }
}

void AtomicFileWriter::Commit() {
    // mkstemp creates the file with mode 0600, so it is widened before the rename; the fsync comes
    // first so the renamed file never has unwritten data.
    if (::fchmod(fd_, 0644) != 0 || ::fsync(fd_) != 0) Fail(errno);
    int fd = fd_;
    // fd_ is cleared before close so a failed close is not repeated by the destructor; the
    // temporary is removed here instead.
    fd_ = -1;
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp_.c_str());
        throw Error(path_ + ": " + std::strerror(err));
    }
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        int err = errno;
        ::unlink(temp_.c_str());
        throw Error(path_ + ": " + std::strerror(err));
    }
    // Make the rename itself durable.
    SyncFolderOf(path_);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFileWriter out(path);
    out.Write(bytes.data(), bytes.size());
    out.Commit();
}

namespace {

// Segment index of a temporary segment of `path` ("<segment name>.tmp<pid>"),
// or -1 for any other name.
int SegmentIndexOfTemp(const std::string& path, const std::string& candidate, long* pid) {
    // Parses "<base>.tmp<digits>". For path "game.dat", "game.dat.tmp4242" gives index 0 and pid
    // 4242, and "game.001.tmp7" gives index 1 when SegmentName(path, 1) is "game.001". The cap on
    // p keeps it inside a long.
    size_t tmp = candidate.rfind(".tmp");
    if (tmp == std::string::npos || tmp + 4 == candidate.size()) return -1;
    long p = 0;
    for (size_t i = tmp + 4; i < candidate.size(); ++i) {
        char c = candidate[i];
        if (c < '0' || c > '9' || p > 99999999) return -1;
        p = p * 10 + (c - '0');
    }
    std::string base = candidate.substr(0, tmp);
    int index = -1;
    if (base == path) {
        index = 0;
    } else {
        size_t dot = base.rfind('.');
        // The suffix after the last dot must be 3 to 7 digits, and is then confirmed by rebuilding
        // the segment name from it.
        if (dot == std::string::npos || base.size() - dot < 4 || base.size() - dot > 8) return -1;
        int i = 0;
        for (size_t k = dot + 1; k < base.size(); ++k) {
            if (base[k] < '0' || base[k] > '9') return -1;
            i = i * 10 + (base[k] - '0');
        }
        if (i < 1 || TTpBigFileStream::SegmentName(path, i) != base) return -1;
        index = i;
    }
    if (pid) *pid = p;
    return index;
}

}  // namespace

AtomicBigFile::AtomicBigFile(std::string path) : path_(std::move(path)) {
    // fmCreate with TempSuffix makes the stream write every segment under a temporary name.
    stream_ = std::make_unique<TTpBigFileStream>(path_, fmCreate, TempSuffix());
}

AtomicBigFile::~AtomicBigFile() {
    if (committed_ || !stream_) return;
    // Segments are closed before being unlinked. Removal stops at the first index that cannot be
    // unlinked, since segments run unbroken from 0.
    stream_->CloseSegments();
    for (int i = 0;; ++i) {
        if (::unlink(stream_->SegmentPath(i).c_str()) != 0) break;
    }
}

std::string AtomicBigFile::TempSuffix() {
    return ".tmp" + std::to_string(::getpid());
}

bool AtomicBigFile::IsTempSegmentOf(const std::string& path, const std::string& candidate) {
    return SegmentIndexOfTemp(path, candidate, nullptr) >= 0;
}

int AtomicBigFile::RemoveStaleTemps(const std::string& path) {
    std::filesystem::path target(path);
    std::filesystem::path dir = target.parent_path().empty() ? "." : target.parent_path();
    std::error_code ec;
    int removed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string candidate = (target.parent_path() / entry.path().filename()).string();
        long pid = -1;
        if (SegmentIndexOfTemp(path, candidate, &pid) < 0) continue;
        // A writer that still runs keeps its files.
        if (pid == ::getpid() || std::filesystem::exists("/proc/" + std::to_string(pid), ec))
            continue;
        if (std::filesystem::remove(entry.path(), ec)) ++removed;
    }
    return removed;
}

void AtomicBigFile::Commit() {
    const int count = static_cast<int>(stream_->SegmentCount());
    stream_->CloseSegments();
    // No segment was created, so an empty file is written at path_ directly and the rename loop
    // does nothing.
    if (count == 0) {
        // Nothing was written: an empty file.
        WriteFileAtomically(path_, {});
    }
    // The highest segment goes first and segment 0 last, so the main name switches to the new file
    // only after every later segment is in place.
    for (int i = count - 1; i >= 0; --i) {
        std::string from = stream_->SegmentPath(i), to = TTpBigFileStream::SegmentName(path_, i);
        if (std::rename(from.c_str(), to.c_str()) != 0)
            throw Error(to + ": " + std::strerror(errno));
    }
    committed_ = true;
    // What is left of a longer older file would read as more segments.
    for (int i = std::max(count, 1);; ++i) {
        if (::unlink(TTpBigFileStream::SegmentName(path_, i).c_str()) != 0) break;
    }
    SyncFolderOf(path_);
}

}  // namespace mivo
