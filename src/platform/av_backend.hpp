#pragma once
// The media back end of the player: Ogg Vorbis through libvorbisfile,
// Windows Media, FLAC and movies through FFmpeg, WAVE through the core's
// reader.
// Every decoder reads its source through the window stream it is given,
// never through a working file; a source that cannot be decoded (damaged,
// truncated, of another kind) raises a FormatError that names it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/media_backend.hpp"

namespace mivo {

class TAvMediaBackend : public IMediaBackend {
public:
    std::unique_ptr<IPcmDecoder> OpenOgg(std::unique_ptr<TStream> source, bool is_ogg, const std::string& name) override;
    std::unique_ptr<IPcmDecoder> OpenWmp(std::unique_ptr<TStream> source, const std::string& name) override;
    std::unique_ptr<IPcmDecoder> OpenTrack(std::unique_ptr<TStream> source, const std::string& name) override;
    std::unique_ptr<IVideoDecoder> OpenVideo(std::unique_ptr<TStream> source,
                                             const std::string& name, bool exact) override;
};

// Where a C library's seek (SEEK_SET, SEEK_CUR, SEEK_END from whence)
// would take a stream; -1 outside it.
int64_t SeekTarget(TStream& s, int64_t offset, int whence);

std::unique_ptr<IPcmDecoder> OpenVorbis(std::unique_ptr<TStream> source, const std::string& name);
std::unique_ptr<IPcmDecoder> OpenFfmpeg(std::unique_ptr<TStream> source, const std::string& name);
std::unique_ptr<IVideoDecoder> OpenFfmpegVideo(std::unique_ptr<TStream> source,
                                               const std::string& name, bool exact);

// Ogg Vorbis of 16-bit samples (interleaved, 1 or 2 channels) at a quality
// of -0.1 … 1; the same samples give the same bytes.
std::string EncodeOggVorbis(const int16_t* samples, size_t frames, int channels, int rate, float quality);
// Windows Media Audio (WMA v2 in ASF) of 16-bit samples, for test material.
std::string EncodeWindowsMedia(const int16_t* samples, size_t frames, int channels, int rate);

// A movie made from pictures the project draws and, optionally, a sound:
// Windows Media (WMV 2 pictures, WMA 2 sound, in ASF) or MPEG-4 part 2
// pictures with MPEG audio layer II in AVI. The same input gives the same
// bytes. For the tests, the benchmark and the demo's opening.
struct MovieRecipe {
    enum Kind { kWindowsMedia, kMpeg4Avi };
    Kind kind = kWindowsMedia;
    int width = 320, height = 240;
    int fps = 30;
    int frames = 0;
    // Draws picture `index` as 32-bit pixels 0x00RRGGBB, `pitch` bytes a row.
    std::function<void(int index, uint32_t* pixels, ptrdiff_t pitch)> draw;
    // Interleaved 16-bit sound (none when empty) of `channels` at `rate`.
    std::vector<int16_t> samples;
    int channels = 2, rate = 44100;
    int64_t bit_rate = 1500000;
    int key_interval = 30;  // pictures between key pictures
};
std::string EncodeMovie(const MovieRecipe& recipe);

}  // namespace mivo
