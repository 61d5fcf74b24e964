/*
 * Picks the decoder for each kind of media file: TWaveDecoder, OpenVorbis, OpenFfmpeg or
 * OpenFfmpegVideo, chosen by flag or by extension.
 */
#include "platform/av_backend.hpp"

#include <cstdio>

#include "core/error.hpp"
#include "media/wave_file.hpp"

namespace mivo {

// SEEK_SET counts from 0 and SEEK_CUR from Position; any other whence counts from Size. Example:
// size 1000, position 200, SEEK_CUR −300 gives −100, which returns −1.
int64_t SeekTarget(TStream& s, int64_t offset, int whence) {
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s.Position() : s.Size();
    const int64_t target = base + offset;
    return target < 0 || target > s.Size() ? -1 : target;
}

std::unique_ptr<IPcmDecoder> TAvMediaBackend::OpenOgg(std::unique_ptr<TStream> source, bool is_ogg,
                                                      const std::string& name) {
    // When is_ogg is false, the stream is decoded as a WAVE file.
    if (is_ogg) return OpenVorbis(std::move(source), name);
    return std::make_unique<TWaveDecoder>(std::move(source), name);
}

std::unique_ptr<IPcmDecoder> TAvMediaBackend::OpenWmp(std::unique_ptr<TStream> source, const std::string& name) {
    return OpenFfmpeg(std::move(source), name);
}

std::unique_ptr<IPcmDecoder> TAvMediaBackend::OpenTrack(std::unique_ptr<TStream> source, const std::string& name) {
    // Only .ogg, .wav and .flac are accepted, compared in lower case. Any other extension raises
    // FormatError naming the file.
    const std::string ext = LowerExtension(name);
    if (ext == ".ogg") return OpenVorbis(std::move(source), name);
    if (ext == ".wav") return std::make_unique<TWaveDecoder>(std::move(source), name);
    if (ext == ".flac") return OpenFfmpeg(std::move(source), name);
    throw FormatError(name + ": not a kind of file a CD track is ripped to");
}

std::unique_ptr<IVideoDecoder> TAvMediaBackend::OpenVideo(std::unique_ptr<TStream> source,
                                                          const std::string& name, bool exact) {
    return OpenFfmpegVideo(std::move(source), name, exact);
}

}  // namespace mivo
