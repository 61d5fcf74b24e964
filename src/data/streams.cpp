/*
 * Implements the byte streams and the little-endian helpers built on them. TStream derives Size,
 * the whole-buffer checks and copying from each subclass's Read, Write and Seek. TMemoryStream
 * keeps its bytes in a std::string with its own position, and TFileStream wraps a POSIX descriptor
 * and retries interrupted calls. Every helper reads and writes through ReadBuffer and WriteBuffer,
 * so a short stream raises an Error instead of giving a partial value.
 */
#include "data/streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/error.hpp"
#include "core/extended.hpp"
#include "data/atomic_file.hpp"

namespace mivo {

// Seeks to the end for the size and then back, so the position is unchanged. On a TFileStream
// without positions the first Seek raises an Error.
int64_t TStream::Size() {
    int64_t here = Position();
    int64_t end = Seek(0, SeekOrigin::End);
    Seek(here, SeekOrigin::Begin);
    return end;
}

void TStream::SetSize(int64_t) {
    throw Error("stream cannot change its size");
}

// Zero or negative counts do nothing; getting fewer than count bytes becomes an Error.
void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count > 0 && Read(buffer, count) != count) throw Error("stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count > 0 && Write(buffer, count) != count) throw Error("stream write error");
}

// Count 0 rewinds source and copies all of it, so an empty source copies nothing and returns 0.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // At most 1 MiB plus one byte is buffered: 3 MiB goes in two passes of 0x100001 bytes and a
    // third of 0xFFFFE.
    std::vector<char> buf(static_cast<size_t>(std::min<int64_t>(count, 0x100000)) + 1);
    int64_t done = 0;
    while (done < count) {
        int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(buf.size()));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        done += n;
    }
    return done;
}

// --- TMemoryStream -----------------------------------------------------------

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    // With 10 bytes, pos_ 8 and count 5 this copies 2 and leaves pos_ at 10; a position past the
    // end reads 0.
    int64_t n = std::clamp<int64_t>(Size() - pos_, 0, std::max<int64_t>(count, 0));
    if (n > 0) std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // Writing past the end grows the string, and resize fills the gap with zero bytes: with 10
    // bytes and pos_ 12, writing 3 gives 15 bytes, with bytes 10 and 11 zero.
    size_t end = static_cast<size_t>(pos_ + count);
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos_ : Size();
    // Negative results clamp to 0; a position past the end is kept.
    pos_ = std::max<int64_t>(0, base + offset);
    return pos_;
}

void TMemoryStream::SetSize(int64_t size) {
    data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    pos_ = std::min(pos_, Size());
}

void TMemoryStream::LoadFromFile(const std::string& path) {
    TFileStream f(path, TFileStream::OpenRead);
    // Seekable files are read in one ReadBuffer of their size, so a file yielding fewer bytes
    // raises an Error. Other inputs are read in 64 KiB pieces until Read returns 0.
    if (!f.Seekable()) {
        // A pipe or a terminal: what comes, up to its end.
        data_.clear();
        std::vector<char> piece(size_t{1} << 16);
        for (int64_t n; (n = f.Read(piece.data(), int64_t(piece.size()))) > 0;)
            data_.append(piece.data(), size_t(n));
        pos_ = 0;
        return;
    }
    int64_t n = f.Size();
    data_.assign(static_cast<size_t>(n), '\0');
    f.ReadBuffer(data_.data(), n);
    pos_ = 0;
}

// A file the game writes replaces the old one whole or not at all.
void TMemoryStream::SaveToFile(const std::string& path) const {
    WriteFileAtomically(path, data_);
}

// --- TFileStream -------------------------------------------------------------

TFileStream::TFileStream(const std::string& path, Mode mode) : path_(path) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenRead:
            flags |= O_RDONLY;
            break;
        case OpenReadWrite:
            flags |= O_RDWR;
            break;
        case Create:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        case CreateNew:
            flags |= O_RDWR | O_CREAT | O_EXCL;
            break;
    }
    // The mode bits apply only with O_CREAT: 0600 for CreateNew and 0644 for Create, each reduced
    // by the umask.
    fd_ = ::open(path.c_str(), flags, mode == CreateNew ? 0600 : 0644);
    if (fd_ < 0) throw Error(path + ": " + std::strerror(errno));
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

// read may return less than asked, so this loops. EINTR retries, while end of file or an error
// stops with the count so far, which ReadBuffer turns into an Error.
int64_t TFileStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        ssize_t r =
            ::read(fd_, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += r;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        ssize_t r = ::write(fd_, static_cast<const char*>(buffer) + done,
                            static_cast<size_t>(count - done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += r;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
    int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                 : origin == SeekOrigin::Current ? SEEK_CUR
                                                 : SEEK_END;
    const off_t r = ::lseek(fd_, offset, whence);
    if (r >= 0) return r;
    // A place the file cannot have leaves the position where it was; a
    // stream without places (a pipe) is an error, not a position.
    const off_t here = ::lseek(fd_, 0, SEEK_CUR);
    if (here < 0) throw Error(path_ + ": " + std::strerror(errno));
    return here;
}

// lseek fails on pipes and FIFOs, so those report false; the position does not move.
bool TFileStream::Seekable() const {
    return ::lseek(fd_, 0, SEEK_CUR) >= 0;
}

void TFileStream::SetSize(int64_t size) {
    if (::ftruncate(fd_, size) != 0) throw Error(path_ + ": " + std::strerror(errno));
}

void TFileStream::Flush() {
    ::fsync(fd_);
}

// --- serialisation helpers -----------------------------------------------------

namespace {
// Bytes are least significant first: 01 02 00 00 gives 513 as a uint32_t. Each byte is widened to
// U before shifting, so shifts of 32 and more work for 64-bit values.
template <class U>
U ReadLE(TStream& s) {
    uint8_t b[sizeof(U)];
    s.ReadBuffer(b, sizeof b);
    U v = 0;
    for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(b[i]) << (8 * i));
    return v;
}
template <class U>
void WriteLE(TStream& s, U v) {
    uint8_t b[sizeof(U)];
    for (size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    s.WriteBuffer(b, sizeof b);
}
}  // namespace

int32_t ReadInt32(TStream& s) {
    return static_cast<int32_t>(ReadLE<uint32_t>(s));
}
int64_t ReadInt64(TStream& s) {
    return static_cast<int64_t>(ReadLE<uint64_t>(s));
}
uint8_t ReadByte(TStream& s) {
    return ReadLE<uint8_t>(s);
}
bool ReadBool(TStream& s) {
    return ReadByte(s) != 0;
}

// The length must fit max_len and the bytes left before the end, checked before allocating. This
// check uses Size and Position, so the stream needs positions.
std::string ReadStr(TStream& s, int64_t max_len) {
    int32_t n = ReadInt32(s);
    if (n <= 0) return {};
    if (n > max_len || n > s.Size() - s.Position()) throw Error("string length beyond the data");
    std::string out(static_cast<size_t>(n), '\0');
    s.ReadBuffer(out.data(), n);
    return out;
}

long double ReadExtendedValue(TStream& s) {
    uint8_t b[10];
    s.ReadBuffer(b, 10);
    return DecodeExtended(b);
}

void WriteInt32(TStream& s, int32_t v) {
    WriteLE<uint32_t>(s, static_cast<uint32_t>(v));
}
void WriteInt64(TStream& s, int64_t v) {
    WriteLE<uint64_t>(s, static_cast<uint64_t>(v));
}
void WriteByte(TStream& s, uint8_t v) {
    WriteLE<uint8_t>(s, v);
}
void WriteBool(TStream& s, bool v) {
    WriteByte(s, v ? 1 : 0);
}
void WriteStr(TStream& s, std::string_view v) {
    WriteInt32(s, static_cast<int32_t>(v.size()));
    s.WriteBuffer(v.data(), static_cast<int64_t>(v.size()));
}
void WriteExtendedValue(TStream& s, long double v) {
    Extended10 e = EncodeExtended(v);
    s.WriteBuffer(e.data(), 10);
}

}  // namespace mivo
