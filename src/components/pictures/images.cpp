/*
 * Sorts a source name by its extension and switches a framed component to it. ApplyPictureSource
 * unlends the picture and clears the list and the motion, then loads either a picture's frames or
 * a film as the motion. TMivoImages keeps one list and restores its frame, countdown and size
 * after a load.
 */
#include "components/pictures/images.hpp"

#include "components/world/base_list.hpp"
#include "core/sjis.hpp"
#include "data/streams.hpp"
#include "core/text_encoding.hpp"

namespace mivo {

SourceKind KindOfSource(const std::string& source) {
    const size_t dot = source.rfind('.');
    // Only the text after the last dot counts, and case is ignored: "A.VKX" is a picture, and a
    // name without a dot is Other.
    const std::string ext = dot == std::string::npos ? std::string() : sjis::LowerCase(source.substr(dot));
    if (ext == ".vkx") return SourceKind::Picture;
    if (ext == ".zmt") return SourceKind::Film;
    return SourceKind::Other;
}

void ApplyPictureSource(TMivoCustomImages& c, TMivoImageList& list, const std::string& source) {
    // The picture is unlent before the list is cleared, because it may point into the list's
    // frames.
    c.LendPicture(nullptr, nullptr);
    c.Index = -1;
    list.Clear();
    c.AttachMotion(nullptr);
    switch (KindOfSource(source)) {
        case SourceKind::Picture:
            c.Invalidate();
            c.LoadFramesInto(list, source);
            c.RestartFrames();
            break;
        case SourceKind::Film:
            // The film plays as the component's motion, from its beginning.
            c.LoadMotion(source);
            break;
        case SourceKind::Other: break;
    }
}

void TMivoImages::SetSource(const std::string& v) {
    if (v == Source) return;
    Source = v;
    ApplyPictureSource(*this, frames_, v);
    // A source that is no picture leaves nothing to show.
    if (KindOfSource(v) == SourceKind::Other) SetBounds(Left, Top, 0, 0);
}

void TMivoImages::SaveOwnFields(TStream& s) const {
    TMivoCustomImages::SaveOwnFields(s);
    WriteBool(s, Repeat);
    WriteBool(s, AutoScrap);
    WriteStr(s, Source);
    WriteStr(s, OnPlayEnd);
    WriteStr(s, OnIdle);
}

void TMivoImages::LoadOwnFields(TStream& s, int32_t version) {
    TMivoCustomImages::LoadOwnFields(s, version);
    // Setting the source restarts the frames and resizes to the first one, so the saved frame,
    // countdown and size are kept aside and put back.
    const int32_t index = Index, countdown = FrameCountdown;
    const int32_t width = Width, height = Height;
    Repeat = ReadBool(s);
    AutoScrap = ReadBool(s);
    std::string source = ReadStr(s);
    OnPlayEnd = ReadStr(s);
    // Streams of version 103 or older hold no OnIdle, so it keeps its value.
    if (version > 103) OnIdle = ReadStr(s);
    // Source is cleared so that SetSource does not return early on the same name.
    Source.clear();
    SetSource(source);
    // The frame and the size as they were saved.
    Index = -1;
    ShowFrame(index);
    FrameCountdown = countdown;
    Width = width, Height = height;
}

}  // namespace mivo
