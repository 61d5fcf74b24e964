#pragma once
// The media back end of the player: Ogg Vorbis through libvorbisfile,
// Windows Media and FLAC through FFmpeg, WAVE through the core's reader.
// Every decoder reads its source through the window stream it is given,
// never through a working file; a source that cannot be decoded (damaged,
// truncated, of another kind) raises a FormatError that names it.
#include <memory>
#include <string>

#include "media/media_backend.hpp"

namespace mivo {

class TAvMediaBackend : public IMediaBackend {
public:
    std::unique_ptr<IPcmDecoder> OpenOgg(std::unique_ptr<TStream> source, bool is_ogg, const std::string& name) override;
    std::unique_ptr<IPcmDecoder> OpenWmp(std::unique_ptr<TStream> source, const std::string& name) override;
    std::unique_ptr<IPcmDecoder> OpenTrack(std::unique_ptr<TStream> source, const std::string& name) override;
};

// Where a C library's seek (SEEK_SET, SEEK_CUR, SEEK_END from whence)
// would take a stream; -1 outside it.
int64_t SeekTarget(TStream& s, int64_t offset, int whence);

std::unique_ptr<IPcmDecoder> OpenVorbis(std::unique_ptr<TStream> source, const std::string& name);
std::unique_ptr<IPcmDecoder> OpenFfmpeg(std::unique_ptr<TStream> source, const std::string& name);

// Ogg Vorbis of 16-bit samples (interleaved, 1 or 2 channels) at a quality
// of -0.1 … 1; the same samples give the same bytes.
std::string EncodeOggVorbis(const int16_t* samples, size_t frames, int channels, int rate, float quality);
// Windows Media Audio (WMA v2 in ASF) of 16-bit samples, for test material.
std::string EncodeWindowsMedia(const int16_t* samples, size_t frames, int channels, int rate);

}  // namespace mivo
