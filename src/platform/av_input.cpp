/*
 * Adapts one of the player's streams to FFmpeg's demuxer. IoRead and IoSeek serve as FFmpeg's
 * custom I/O callbacks, with the TStream itself as the opaque pointer. The constructor first looks
 * for an ASF header whose declared file size is larger than the stream. It then builds the I/O
 * context and the format context and reads the stream headers. Any failure goes through Fail,
 * which frees whatever exists and throws a FormatError carrying the name. Free closes the format
 * context before releasing the I/O buffer and context that it reads through.
 */
#include "platform/av_input.hpp"

#include <cstring>

#include "core/error.hpp"
#include "platform/av_backend.hpp"

namespace mivo {

namespace {

constexpr int kIoBuffer = 32768;

int IoRead(void* opaque, uint8_t* buf, int size) {
    const int64_t got = static_cast<TStream*>(opaque)->Read(buf, size);
    // Zero and negative counts both report end of file, so FFmpeg stops reading instead of asking
    // again.
    return got > 0 ? static_cast<int>(got) : AVERROR_EOF;
}

int64_t IoSeek(void* opaque, int64_t offset, int whence) {
    TStream* s = static_cast<TStream*>(opaque);
    // AVSEEK_SIZE asks only for the total length; the position is not moved.
    if (whence & AVSEEK_SIZE) return s->Size();
    // AVSEEK_FORCE is only a hint, so it is stripped and SeekTarget sees a plain SEEK_SET,
    // SEEK_CUR or SEEK_END.
    const int64_t target = SeekTarget(*s, offset, whence & ~AVSEEK_FORCE);
    return target < 0 ? -1 : s->Seek(target, SeekOrigin::Begin);
}

uint64_t Le64(const uint8_t* p) {
    uint64_t v = 0;
    // Little-endian: byte 0 is the lowest. For example, the bytes 10 00 00 00 00 00 00 00 give 16.
    for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

// An ASF file says its own size in its file-properties object; a file cut
// short is smaller than that.
bool AsfCutShort(TStream& s) {
    static const uint8_t kHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                        0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    static const uint8_t kFileProps[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                           0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    uint8_t head[30];
    s.SetPosition(0);
    if (s.Read(head, 30) != 30 || std::memcmp(head, kHeader, 16) != 0) return false;
    int64_t at = 30;
    const int64_t size = s.Size();
    // Walks the objects that follow the 30-byte header. Each object starts with a 16-byte
    // identifier and an 8-byte length at offset 16. At most 64 objects are visited, and each must
    // offer 48 readable bytes.
    for (int n = 0; n < 64 && at + 48 <= size; ++n) {
        uint8_t obj[48];
        s.SetPosition(at);
        if (s.Read(obj, 48) != 48) return false;
        const uint64_t len = Le64(obj + 16);
        if (std::memcmp(obj, kFileProps, 16) == 0) {
            const uint64_t declared = Le64(obj + 40);
            // The declared size sits at offset 40, and 0 counts as unknown rather than short. For
            // example, a declared 5000 on a 4000-byte stream gives true.
            return declared != 0 && declared > static_cast<uint64_t>(size);
        }
        // A length under 24 cannot cover the object's own identifier and length, and would never
        // move the walk forward, so the walk stops.
        if (len < 24) return false;
        at += static_cast<int64_t>(len);
    }
    return false;
}

}  // namespace

TAvInput::TAvInput(TStream& source, const std::string& name) : name_(name) {
    av_log_set_level(AV_LOG_QUIET);
    if (AsfCutShort(source)) Fail("the file is shorter than its header says (truncated)");
    // AsfCutShort has moved the stream, so it is rewound before FFmpeg starts reading.
    source.SetPosition(0);
    auto* buf = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    io_ = buf ? avio_alloc_context(buf, kIoBuffer, 0, &source, IoRead, nullptr, IoSeek) : nullptr;
    if (!io_) {
        av_free(buf);
        Fail("out of memory");
    }
    fmt_ = avformat_alloc_context();
    if (!fmt_) Fail("out of memory");
    fmt_->pb = io_;
    // Marks pb as the caller's, so avformat_close_input leaves io_ to be released by Free.
    fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&fmt_, nullptr, nullptr, nullptr) < 0) {
        fmt_ = nullptr;  // freed by the failed open
        Fail("not a file that can be decoded");
    }
    if (avformat_find_stream_info(fmt_, nullptr) < 0) Fail("damaged stream headers");
}

TAvInput::~TAvInput() {
    Free();
}

void TAvInput::Free() {
    if (fmt_) avformat_close_input(&fmt_);
    if (io_) {
        // FFmpeg may have swapped the buffer, so the context's current buffer is the one freed,
        // not the original buf.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

void TAvInput::Fail(const std::string& what) {
    Free();
    throw FormatError(name_ + ": " + what);
}

int64_t TAvInput::DurationMs(int stream) const {
    const AVStream* st = fmt_->streams[stream];
    // The stream's duration is in its own time base. For example, 441000 at 1/44100 gives 10000
    // ms.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        return av_rescale_q(st->duration, st->time_base, AVRational{1, 1000});
    if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
        return av_rescale_q(fmt_->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, 1000});
    return 0;
}

}  // namespace mivo
