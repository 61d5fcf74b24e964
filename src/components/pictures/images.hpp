#pragma once
// The picture component (ImgNew): one picture file's frames, animated when
// it has several, or a keyframe film that moves it.
#include "components/pictures/custom_images.hpp"

namespace mivo {

class TMivoImages : public TMivoCustomImages {
public:
    explicit TMivoImages(TMivoBaseList* owner) : TMivoCustomImages(owner) {}

    int32_t GetCompoType() const override { return LT_IMAGES; }
    TMivoImageList& FrameList() override { return frames_; }

    bool Repeat = false;
    bool AutoScrap = false;
    std::string Source, OnPlayEnd, OnIdle;

    bool GetRepeat() const override { return Repeat; }
    void SetRepeat(bool v) override { Repeat = v; }
    bool GetAutoScrap() const override { return AutoScrap; }
    void SetAutoScrap(bool v) override { AutoScrap = v; }
    std::string GetSource() const override { return Source; }
    void SetSource(const std::string& v) override;
    std::string GetOnPlayEnd() const override { return OnPlayEnd; }
    void SetOnPlayEnd(const std::string& v) override { OnPlayEnd = v; }
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }

protected:
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

private:
    TMivoImageList frames_;
};

// What a picture component's source names: a layered image, a keyframe
// film, or nothing it can show. The extension decides, in any case.
enum class SourceKind { Picture, Film, Other };
SourceKind KindOfSource(const std::string& source);

// Sets a picture component's source into one of its lists: the frames are
// dropped first, then a picture is loaded and shown from its first frame; a
// film is reported (films are played by the film player); anything else
// leaves the component without a picture.
void ApplyPictureSource(TMivoCustomImages& c, TMivoImageList& list, const std::string& source);

}  // namespace mivo
