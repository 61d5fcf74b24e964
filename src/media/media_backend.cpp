/*
 * Default decoding back end: only WAVE data is decoded here, by a TWaveDecoder over the given
 * stream, and every other kind raises a FormatError whose message begins with the source name.
 * OpenTrack chooses by the lower-cased extension from LowerExtension, so only a track named .wav
 * decodes. All four openers are virtual, so a platform back end can replace any of them.
 */
#include "media/media_backend.hpp"

#include "core/error.hpp"
#include "media/wave_file.hpp"

namespace mivo {

std::string LowerExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    const size_t sep = name.find_last_of("\\/");
    // A dot before the last path separator belongs to a folder, not to the file: "dir.v2/readme"
    // gives "", while "Music/Song.WAV" gives ".WAV", lowered below to ".wav".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    std::string ext = name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

std::unique_ptr<IPcmDecoder> IMediaBackend::OpenOgg(std::unique_ptr<TStream> source, bool is_ogg, const std::string& name) {
    if (is_ogg) throw FormatError(name + ": Ogg Vorbis cannot be decoded here");
    return std::make_unique<TWaveDecoder>(std::move(source), name);
}

std::unique_ptr<IPcmDecoder> IMediaBackend::OpenWmp(std::unique_ptr<TStream>, const std::string& name) {
    throw FormatError(name + ": Windows Media cannot be decoded here");
}

std::unique_ptr<IPcmDecoder> IMediaBackend::OpenTrack(std::unique_ptr<TStream> source, const std::string& name) {
    if (LowerExtension(name) == ".wav") return std::make_unique<TWaveDecoder>(std::move(source), name);
    throw FormatError(name + ": this kind of track cannot be decoded here");
}

std::unique_ptr<IVideoDecoder> IMediaBackend::OpenVideo(std::unique_ptr<TStream>,
                                                        const std::string& name, bool) {
    throw FormatError(name + ": movies cannot be decoded here");
}

}  // namespace mivo
