/*
 * Implements the 64-bit streams: a file spread over 1 GiB segment files, a memory stream, a
 * read-only window onto a module resource, a buffered forward reader, and locked windows over any
 * of them. TTpBigFileStream keeps one descriptor per segment and a single logical position.
 * Segmented splits every transfer at segment boundaries through Locate and SegmentFd, and Read and
 * Write each supply the per-chunk operation, which also treats long zero runs as holes.
 * TRangeStream clamps its window once in Place, then maps Seek and Read onto the source's own
 * position under its mutex.
 */
#include "data/bigstreams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/error.hpp"
#include "data/peresource.hpp"

namespace mivo {

namespace {

// Appended runs of zeros at least this long are left as holes.
constexpr int64_t kSparseRun = 0x10000;

// True only for a non-empty run: after checking that the first byte is zero, it compares the
// buffer with itself shifted by one, so every byte equals its neighbour and therefore zero. For n
// = 3 it compares bytes 0..1 with bytes 1..2.
bool IsAllZero(const char* p, int64_t n) {
    return n > 0 && p[0] == 0 && std::memcmp(p, p + 1, static_cast<size_t>(n - 1)) == 0;
}

}  // namespace

// Zero or negative counts read nothing and never raise; any short Read, including one at the end
// of the stream, becomes an Error.
void TTpBigStream::ReadBuffer(void* buffer, int64_t count) {
    if (count > 0 && Read(buffer, count) != count) throw Error("stream read error");
}

// --- TTpBigFileStream ----------------------------------------------------------

std::string TTpBigFileStream::SegmentName(const std::string& name, int i) {
    // Segment 0 keeps the name unchanged, so a file that was never split opens under its own name.
    if (i == 0) return name;
    std::filesystem::path p(name);
    // The extension is replaced by the number: "dir/game.dat" with i = 12 gives "dir/game.012"; a
    // name without an extension gets the number appended, "game" -> "game.012".
    std::string stem = p.has_extension() ? (p.parent_path() / p.stem()).string() : name;
    char buf[16];
    // %.3d pads to at least three digits; numbers above 999 take more, and the 16-byte buffer
    // holds them.
    std::snprintf(buf, sizeof buf, ".%.3d", i);
    return stem + buf;
}

TTpBigFileStream::TTpBigFileStream(const std::string& name, uint32_t mode, std::string suffix)
    : name_(name), suffix_(std::move(suffix)), mode_(mode) {
    // The low two bits select access: 0 read, 1 write, 2 read-write. fmCreate (0xFFFF) has both
    // bits set, so it takes this branch together with fmOpenWrite.
    uint32_t access = mode & 3;
    if (access != 0 && access != 2) {
        // Write-only or create: the old file and all its segments go; segments
        // are made again as they are written.
        for (int i = 0;; ++i) {
            // Deletion stops at the first segment that cannot be unlinked, normally the first
            // missing one.
            if (::unlink(SegmentPath(i).c_str()) != 0) break;
        }
        // No descriptor is opened here; SegmentFd creates segment 0 on the first Write.
        return;
    }
    // Segments are opened in sequence until one is missing. Only a failure on segment 0 other than
    // ENOENT raises, so a missing file gives an empty stream of size 0.
    int flags = (access == 2 ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    for (int i = 0;; ++i) {
        int fd = ::open(SegmentPath(i).c_str(), flags);
        if (fd < 0) {
            if (i == 0 && errno != ENOENT) throw Error(name + ": " + std::strerror(errno));
            break;
        }
        segments_.push_back(fd);
        struct stat st {};
        // Every segment before this one is taken to be exactly kSegmentSize long, which is what
        // Locate's division relies on.
        if (::fstat(fd, &st) == 0 && st.st_size > kSegmentSize) {
            // A file in one piece: whatever lies beside it is not its continuation.
            open_ended_ = true;
            break;
        }
    }
}

TTpBigFileStream::~TTpBigFileStream() {
    // CloseSegments flushes writable segments before the descriptors are released.
    CloseSegments();
}

void TTpBigFileStream::CloseSegments() {
    for (int fd : segments_) {
        // fsync runs before close so written data reaches the disk; its result is not checked.
        if (Writable()) ::fsync(fd);
        ::close(fd);
    }
    // After clearing, the stream is empty at position 0 with no open-ended segment, so a later
    // Write recreates segment 0 truncated.
    segments_.clear();
    open_ended_ = false;
    position_ = 0;
}

bool TTpBigFileStream::Writable() const {
    // Any nonzero access bits (write, read-write or create) allow writing.
    return (mode_ & 3) != 0;
}

int TTpBigFileStream::SegmentFd(size_t index, bool create) {
    // Segments are only appended in order and truncated on creation. Writing at position 1 GiB
    // with one segment open creates segment 1.
    while (create && index >= segments_.size()) {
        std::string seg = SegmentPath(static_cast<int>(segments_.size()));
        int fd = ::open(seg.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) throw Error(seg + ": " + std::strerror(errno));
        segments_.push_back(fd);
    }
    // Without create, an index past the last segment gives -1, which ends a read.
    return index < segments_.size() ? segments_[index] : -1;
}

std::pair<size_t, int64_t> TTpBigFileStream::Locate(int64_t p) const {
    // Plain division: position 0x50000000 (1.25 GiB) gives segment 1 at offset 0x10000000.
    size_t seg = static_cast<size_t>(p / kSegmentSize);
    // An open-ended last segment takes every position from its start on, so the offset may exceed
    // kSegmentSize.
    if (open_ended_ && seg >= segments_.size() - 1) seg = segments_.size() - 1;
    return {seg, p - static_cast<int64_t>(seg) * kSegmentSize};
}

int64_t TTpBigFileStream::GetSize() {
    // The size is the sum of the segment sizes on disk, so holes made by ftruncate count as bytes.
    int64_t total = 0;
    for (int fd : segments_) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) total += st.st_size;
    }
    return total;
}

void TTpBigFileStream::SetPosition(int64_t p) {
    // Positions are clamped to [0, size]. A seek past the end lands at the end, so a write cannot
    // leave a gap between segments.
    position_ = std::max<int64_t>(p, 0);
    int64_t size = GetSize();
    if (position_ > size) position_ = size;
}

template <class Op>
int64_t TTpBigFileStream::Segmented(int64_t count, bool create, Op op) {
    // Each pass transfers at most up to the current segment's end, and the advanced position makes
    // Locate pick the next segment. op receives the descriptor, the offset inside the segment, the
    // chunk length and the bytes already done, which is its offset in the caller's buffer.
    int64_t total = 0;
    while (count > 0) {
        auto [seg, offset] = Locate(position_);
        int fd = SegmentFd(seg, create);
        if (fd < 0) break;
        // Only the open-ended last segment takes the whole remaining count, since it has no 1 GiB
        // limit.
        bool last = open_ended_ && seg + 1 == segments_.size();
        int64_t chunk = last ? count : std::min(kSegmentSize - offset, count);
        int64_t done = op(fd, offset, chunk, total);
        position_ += done;
        total += done;
        count -= done;
        if (done < chunk) break;  // a short segment ends the transfer
    }
    return total;
}

int64_t TTpBigFileStream::Read(void* buffer, int64_t count) {
    char* out = static_cast<char*>(buffer);
    return Segmented(count, false, [&](int fd, int64_t offset, int64_t chunk, int64_t at) {
        int64_t got = 0;
        // Only chunks of at least kSparseRun (64 KiB) look for holes; shorter ones go straight to
        // pread.
        if (chunk >= kSparseRun) {
            // A hole reads as zeros without asking the file system for them.
            off_t data = ::lseek(fd, offset, SEEK_DATA);
            struct stat st{};
            // SEEK_DATA fails with ENXIO when no data follows the offset, so everything up to the
            // file's size is then hole.
            if (data < 0 && errno == ENXIO && ::fstat(fd, &st) == 0) data = st.st_size;  // a hole to the end
            // When data begins after the offset, the bytes before it are zero-filled without a
            // read, capped at the chunk and at the file's end, and pread resumes at the first data
            // byte. Offset 0, data at 0x30000, chunk 0x40000: 0x30000 zeros, then a pread of
            // 0x10000 bytes.
            if (data > offset) {
                got = std::min<int64_t>(chunk, data - offset);
                if (::fstat(fd, &st) == 0) got = std::min<int64_t>(got, st.st_size - offset);
                got = std::max<int64_t>(got, 0);
                std::memset(out + at, 0, static_cast<size_t>(got));
            }
        }
        // pread is retried on EINTR and stops at end of file or on an error, leaving a short
        // count.
        while (got < chunk) {
            ssize_t r = ::pread(fd, out + at + got, static_cast<size_t>(chunk - got), offset + got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += r;
        }
        return got;
    });
}

int64_t TTpBigFileStream::Write(const void* buffer, int64_t count) {
    // A read-only stream writes nothing and reports 0 bytes.
    if (!Writable()) return 0;
    const char* in = static_cast<const char*>(buffer);
    return Segmented(count, true, [&](int fd, int64_t offset, int64_t chunk, int64_t at) {
        // Zeros appended at the end become a hole: a big file copied from a
        // sparse one stays sparse.
        if (chunk >= kSparseRun && IsAllZero(in + at, chunk)) {
            struct stat st {};
            // Extending the file with ftruncate equals writing zeros only when nothing lies at or
            // after the offset in this segment; inside existing data the zeros must be written.
            if (::fstat(fd, &st) == 0 && st.st_size <= offset) {
                // A failed ftruncate falls through to an ordinary pwrite.
                if (::ftruncate(fd, offset + chunk) == 0) return chunk;
            }
        }
        int64_t put = 0;
        while (put < chunk) {
            ssize_t r = ::pwrite(fd, in + at + put, static_cast<size_t>(chunk - put), offset + put);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            put += r;
        }
        return put;
    });
}

int64_t TTpBigFileStream::CopyFromBig(TTpBigStream& source, int64_t count) {
    if (!Writable()) return 0;
    // The buffer holds min(count, kCopyBufferSize) bytes and at least one, so small copies
    // allocate little.
    std::vector<char> buf(static_cast<size_t>(std::clamp<int64_t>(count, 1, kCopyBufferSize)));
    int64_t done = 0;
    while (done < count) {
        int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(buf.size()));
        int64_t got = source.Read(buf.data(), n);
        if (got <= 0) break;
        int64_t put = Write(buf.data(), got);
        done += put;
        // Stops on a short write, or when the source gave less than asked, taken as its end.
        if (put < got || got < n) break;
    }
    return done;
}

int64_t TTpBigFileStream::CopyFrom(TStream& source, int64_t count) {
    if (!Writable()) return 0;
    // A count of 0 means the whole source from its start: the source is rewound and its size
    // becomes the count.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    std::vector<char> buf(static_cast<size_t>(std::clamp<int64_t>(count, 1, kCopyBufferSize)));
    int64_t done = 0;
    while (done < count) {
        int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(buf.size()));
        int64_t got = source.Read(buf.data(), n);
        if (got <= 0) break;
        int64_t put = Write(buf.data(), got);
        done += put;
        // Unlike CopyFromBig, a short read from the source does not end the loop; only a read of
        // nothing does.
        if (put < got) break;
    }
    return done;
}

int64_t TTpBigFileStream::CopyTo(TStream& target, int64_t count) {
    // Copies from the current position. A count of 0 copies nothing, unlike CopyFrom.
    std::vector<char> buf(static_cast<size_t>(std::clamp<int64_t>(count, 1, kCopyBufferSize)));
    int64_t done = 0;
    while (done < count) {
        int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(buf.size()));
        int64_t got = Read(buf.data(), n);
        if (got <= 0) break;
        target.WriteBuffer(buf.data(), got);
        done += got;
        // A short read means this stream's end was reached.
        if (got < n) break;
    }
    return done;
}

// --- TTpBigMemoryStream -----------------------------------------------------------

int64_t TTpBigMemoryStream::CopyFromBig(TTpBigStream& source, int64_t count) {
    // Only another memory big stream can be a source; any other type, or a nonpositive count,
    // copies nothing.
    auto* mem = dynamic_cast<TTpBigMemoryStream*>(&source);
    if (!mem || count <= 0) return 0;
    TMemoryStream& src = mem->mem_;
    // Bytes are taken straight from the source's memory at its position, capped at what remains,
    // and the source then advances by the number written.
    int64_t n = std::min(count, src.Size() - src.Position());
    if (n <= 0) return 0;
    int64_t put = mem_.Write(src.Memory() + src.Position(), n);
    src.Seek(put, SeekOrigin::Current);
    return put;
}

int64_t TTpBigMemoryStream::CopyTo(TStream& target, int64_t count) {
    // Copies at most what lies between the position and the end, directly from memory, then
    // advances by that amount.
    int64_t n = std::min(count, mem_.Size() - mem_.Position());
    if (n <= 0) return 0;
    target.WriteBuffer(mem_.Memory() + mem_.Position(), n);
    mem_.Seek(n, SeekOrigin::Current);
    return n;
}

// --- TTpBigResourceStream ---------------------------------------------------------

TTpBigResourceStream::TTpBigResourceStream(const std::string& module, const std::string& res_name,
                                           const std::string& res_type)
    : res_name_(res_name), res_type_(res_type) {
    // The resource is looked up first, so a missing resource raises before the module is opened.
    // Only its byte window inside the file is kept.
    auto window = FindPeResource(module, res_name, res_type);
    if (!window) throw Error(module + ": no resource " + res_name + " of type " + res_type);
    fd_ = ::open(module.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw Error(module + ": " + std::strerror(errno));
    base_ = window->offset;
    size_ = window->size;
}

TTpBigResourceStream::~TTpBigResourceStream() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t TTpBigResourceStream::Read(void* buffer, int64_t count) {
    // Reads are clamped to what remains of the window: size 100, position 90, count 50 reads 10.
    // Negative counts read 0.
    int64_t n = std::clamp<int64_t>(size_ - position_, 0, std::max<int64_t>(count, 0));
    int64_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd_, static_cast<char*>(buffer) + got, static_cast<size_t>(n - got),
                            base_ + position_ + got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += r;
    }
    // The position advances only by the bytes actually read.
    position_ += got;
    return got;
}

// Resources are read-only, so copying into one reports 0.
int64_t TTpBigResourceStream::CopyFromBig(TTpBigStream&, int64_t) {
    return 0;
}

int64_t TTpBigResourceStream::CopyTo(TStream& target, int64_t count) {
    // The buffer is at most 1 MiB. Unlike the file stream's CopyTo, a short read does not end the
    // loop; only a read of nothing does.
    std::vector<char> buf(static_cast<size_t>(std::clamp<int64_t>(count, 1, 0x100000)));
    int64_t done = 0;
    while (done < count) {
        int64_t got =
            Read(buf.data(), std::min<int64_t>(count - done, static_cast<int64_t>(buf.size())));
        if (got <= 0) break;
        target.WriteBuffer(buf.data(), got);
        done += got;
    }
    return done;
}

// --- TTpBuffBigStream -------------------------------------------------------------

TTpBuffBigStream::~TTpBuffBigStream() {
    // Bytes read ahead into the buffer but not yet handed out are returned by moving the source
    // back left_ bytes. The source's next reader then starts right after what ReadBuffered
    // returned.
    if (left_ > 0) source_.SetPosition(source_.GetPosition() - left_);
}

int64_t TTpBuffBigStream::ReadBuffered(void* buffer, int64_t count) {
    char* out = static_cast<char*>(buffer);
    int64_t handed = 0;
    while (count > 0) {
        // When the buffer is spent it refills with up to kBufferSize bytes from the source's
        // current position, or stops when the source is at its end.
        if (left_ == 0) {
            buffer_.Clear();
            int64_t fill = std::min(source_.GetSize() - source_.GetPosition(), kBufferSize);
            if (fill <= 0) break;
            // CopyTo advances the source by the bytes buffered, and left_ counts them.
            left_ = source_.CopyTo(buffer_, fill);
            buffer_.SetPosition(0);
            if (left_ <= 0) {
                left_ = 0;
                break;
            }
        }
        int64_t n = std::min(count, left_);
        buffer_.ReadBuffer(out + handed, n);
        handed += n;
        count -= n;
        left_ -= n;
    }
    return handed;
}

// --- TRangeStream ------------------------------------------------------------------

TRangeStream::TRangeStream(std::unique_ptr<TTpBigStream> source, int64_t size, int64_t start,
                           bool exact_size)
    : owned_(std::move(source)), start_(start), size_(size) {
    // The big source's size bounds the window before the source is moved to its start.
    Place(owned_->GetSize(), exact_size);
}

TRangeStream::TRangeStream(TStream& source, int64_t size, int64_t start, bool exact_size)
    : plain_(&source), start_(start), size_(size) {
    Place(plain_->Size(), exact_size);
}

// Keeps the window inside the source and puts the source at its start.
void TRangeStream::Place(int64_t total, bool exact_size) {
    // Start is clamped into [0, total]. Size falls back to everything after start when it is
    // negative, when it is 0 without exact_size, or when it would run past the end. Total 100,
    // start 120, size 10: start becomes 100 and size 0.
    start_ = std::clamp<int64_t>(start_, 0, total);
    if (size_ < 0 || (size_ == 0 && !exact_size) || start_ + size_ > total) size_ = total - start_;
    SetSourcePosition(start_);
}

int64_t TRangeStream::SourcePosition() {
    return owned_ ? owned_->GetPosition() : plain_->Position();
}

void TRangeStream::SetSourcePosition(int64_t p) {
    if (owned_)
        owned_->SetPosition(p);
    else
        plain_->SetPosition(p);
}

int64_t TRangeStream::Seek(int64_t offset, SeekOrigin origin) {
    std::lock_guard<std::mutex> hold(lock_);
    // Offsets are taken within the window: Begin counts from start_, Current from the source's own
    // position, End from start_ + size_.
    int64_t target = origin == SeekOrigin::Begin     ? start_ + offset
                     : origin == SeekOrigin::Current ? SourcePosition() + offset
                                                     : start_ + size_ + offset;
    // A seek outside the window stops at its edge, and the result is counted from start_.
    target = std::clamp(target, start_, start_ + size_);
    SetSourcePosition(target);
    return SourcePosition() - start_;
}

int64_t TRangeStream::Read(void* buffer, int64_t count) {
    std::lock_guard<std::mutex> hold(lock_);
    int64_t pos = SourcePosition();
    // A read is cut at the window's end: at position start + size - 5, a count of 20 reads at most
    // 5.
    if (pos + count > start_ + size_) count = start_ + size_ - pos;
    if (count <= 0) return 0;
    return owned_ ? owned_->Read(buffer, count) : plain_->Read(buffer, count);
}

TFileRangeStream::TFileRangeStream(const std::string& file, int64_t size, int64_t start,
                                   bool exact_size)
    : TRangeStream(std::make_unique<TTpBigFileStream>(file, fmOpenRead | fmShareDenyWrite), size,
                   start, exact_size) {}

// Raises through TTpBigResourceStream's constructor when the module lacks the resource. Window
// positions count from the resource's start.
TResourceRangeStream::TResourceRangeStream(const std::string& module, const std::string& res_name,
                                           int64_t size, int64_t start, const std::string& res_type,
                                           bool exact_size)
    : TRangeStream(std::make_unique<TTpBigResourceStream>(module, res_name, res_type), size, start,
                   exact_size) {}

}  // namespace mivo
