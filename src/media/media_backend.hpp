#pragma once
// What turns a source file into decoded PCM. The core reads WAVE itself;
// Ogg Vorbis, Windows Media, FLAC and movies come from the platform's decoders,
// which read through the same window streams on archive entries (never
// through working files).
#include <memory>
#include <string>

#include "data/streams.hpp"
#include "media/pcm_decoder.hpp"
#include "media/video_decoder.hpp"

namespace mivo {

class IMediaBackend {
public:
    virtual ~IMediaBackend() = default;
    // An Ogg Vorbis source (is_ogg) or a WAVE one. Raises a FormatError that
    // names the file when the data cannot be decoded.
    virtual std::unique_ptr<IPcmDecoder> OpenOgg(std::unique_ptr<TStream> source, bool is_ogg, const std::string& name);
    // A Windows Media source (WMA, the sound of ASF and WMV).
    virtual std::unique_ptr<IPcmDecoder> OpenWmp(std::unique_ptr<TStream> source, const std::string& name);
    // A ripped CD track: Ogg Vorbis, FLAC or WAVE, told by the name's extension.
    virtual std::unique_ptr<IPcmDecoder> OpenTrack(std::unique_ptr<TStream> source, const std::string& name);
    // The pictures of a movie (its sound opens through OpenWmp). With exact
    // the pictures are the same bytes on every machine (headless runs).
    // Raises a FormatError that names the file when they cannot be decoded.
    virtual std::unique_ptr<IVideoDecoder> OpenVideo(std::unique_ptr<TStream> source,
                                                     const std::string& name, bool exact);
};

// The extension of a name in lower case, with its dot ("" without one).
std::string LowerExtension(const std::string& name);

}  // namespace mivo
