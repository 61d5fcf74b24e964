#pragma once
// An FFmpeg demuxer over one of the player's streams: the file is read
// through a custom I/O context (a window on an archive entry, never a
// working file). Shared by the sound and the movie decoders.
extern "C" {
#include <libavformat/avformat.h>
}

#include <string>

#include "data/streams.hpp"

namespace mivo {

class TAvInput {
  public:
    // Opens the container and reads its stream headers; raises a
    // FormatError naming the file when they cannot be read. The stream must
    // outlive the input.
    TAvInput(TStream& source, const std::string& name);
    ~TAvInput();
    TAvInput(const TAvInput&) = delete;
    TAvInput& operator=(const TAvInput&) = delete;

    AVFormatContext* Context() const { return fmt_; }
    const std::string& Name() const { return name_; }
    // Milliseconds of a stream, from its own duration or else the file's; 0
    // when neither is known.
    int64_t DurationMs(int stream) const;

  private:
    void Free();
    [[noreturn]] void Fail(const std::string& what);

    std::string name_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* fmt_ = nullptr;
};

}  // namespace mivo
