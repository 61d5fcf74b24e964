#pragma once
// The pictures of a movie, decoded one after another: what a movie file
// becomes before it is shown, whatever it was on disk (Windows Media,
// MPEG-1/2, MPEG-4, H.264 in ASF, AVI or MPEG files). The sound of a movie is
// decoded apart, as PCM (pcm_decoder.hpp), and mixed like any sound.
//
// A decoder is used by one thread at a time: the movie's own decoding
// thread. It never throws once it is open; a stream damaged part-way ends
// early and says why in Problem().
#include <cstdint>
#include <string>

namespace mivo {

class IVideoDecoder {
  public:
    virtual ~IVideoDecoder() = default;
    // The size of the pictures in pixels.
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Milliseconds of the whole movie.
    virtual int32_t LengthMs() const = 0;
    // Whether the file has a sound track too.
    virtual bool HasSound() const { return false; }
    // Decodes the next picture: the times (ms) from which it shows and at
    // which the next one takes its place. False at the end of the pictures.
    virtual bool Decode(int32_t& start_ms, int32_t& end_ms) = 0;
    // Writes the picture last decoded as 32-bit pixels 0x00RRGGBB (blue
    // first in memory), Height rows of Width pixels, `pitch` bytes apart.
    // A picture that will never be shown is not converted at all.
    virtual void Convert(uint8_t* pixels, ptrdiff_t pitch) = 0;
    // Goes back or forward: the pictures decoded next lead up to the one
    // showing at a time (they start at a key picture at or before it).
    virtual void Seek(int32_t ms) = 0;
    // Why the pictures ended early; empty while nothing went wrong.
    virtual std::string Problem() const { return {}; }
};

}  // namespace mivo
