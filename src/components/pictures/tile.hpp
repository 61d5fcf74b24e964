#pragma once
// The tiled picture: one picture repeated over the component's rectangle,
// with a scroll phase and optional gaps between the copies. Its place
// ignores the reference point and the zoom, and it never takes its size
// from the picture.
#include "components/pictures/custom_images.hpp"

namespace mivo {

class TMivoTile : public TMivoCustomImages {
public:
    explicit TMivoTile(TMivoBaseList* owner) : TMivoCustomImages(owner) {}

    int32_t GetCompoType() const override { return LT_TILE; }
    TMivoImageList& FrameList() override { return frames_; }

    int32_t ScrollX = 0, ScrollY = 0;  // the pattern's phase
    std::string Source, OnIdle;
    int32_t DistanceX = 0, DistanceY = 0;  // gaps between the copies

    bool GetRepeat() const override { return true; }
    int32_t GetScrollX() const override { return ScrollX; }
    void SetScrollX(int32_t v) override;
    int32_t GetScrollY() const override { return ScrollY; }
    void SetScrollY(int32_t v) override;
    std::string GetSource() const override { return Source; }
    void SetSource(const std::string& v) override;
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }
    int32_t GetDistanceX() const override { return DistanceX; }
    void SetDistanceX(int32_t v) override;
    int32_t GetDistanceY() const override { return DistanceY; }
    void SetDistanceY(int32_t v) override;

    void ResizeFromPicture() override {}
    // A tile's size is its own: setting it does not turn the zoom off.
    void SetWidth(int32_t v) override { TMivoControl::SetWidth(v); }
    void SetHeight(int32_t v) override { TMivoControl::SetHeight(v); }
    TRect GetScreenRect() const override { return TMivoControl::GetScreenRect(); }
    bool PlacedByReferencePoint() const override { return false; }

protected:
    void DrawSelf(TCustomDIBX& surface) override;
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

private:
    void Change(int32_t& field, int32_t v);
    TMivoImageList frames_;
};

}  // namespace mivo
