#pragma once
// The map image: a picture whose named regions (read from a region file)
// light up under the pointer, through a second picture cut to the region,
// and are chosen with a click or the keys. A choice sets "@SelStr" and
// "@SelIndex" and raises the select event; a right click or Escape cancels.
#include <memory>
#include <vector>

#include "components/pictures/frame_player.hpp"
#include "components/pictures/image_list.hpp"
#include "components/world/mivo_control.hpp"
#include "data/map_regions.hpp"

namespace mivo {

class TMivoMapImage : public TMivoControl {
  public:
    explicit TMivoMapImage(TMivoBaseList* owner);
    ~TMivoMapImage() override;

    int32_t GetCompoType() const override { return LT_MAPIMG; }

    // ---- fields, in the order of the saved record
    std::string Source, HoverSource, MapSource;
    int32_t Alpha = 255;
    int32_t Brightness = 0;
    std::string OnMapIn, OnMapOut;
    bool AutoScrap = false, RClickScrap = false;
    std::string OnIdle;
    bool Paused = false;
    std::string OnSelect;
    int32_t CloseState = 0;  // 100 closing asked, 101 closed

    std::vector<TMapRegion> Regions;
    int32_t Current = -1;  // the region under the pointer or the keys
    bool Closing = false;

    std::string GetSource() const override { return Source; }
    void SetSource(const std::string& v) override;
    std::string GetHoverSource() const override { return HoverSource; }
    void SetHoverSource(const std::string& v) override;
    std::string GetMapSource() const override { return MapSource; }
    void SetMapSource(const std::string& v) override;
    int32_t GetAlpha() const override { return Alpha; }
    void SetAlpha(int32_t v) override;
    int32_t GetBrightness() const override { return Brightness; }
    void SetBrightness(int32_t v) override;
    std::string GetOnMapIn() const override { return OnMapIn; }
    void SetOnMapIn(const std::string& v) override { OnMapIn = v; }
    std::string GetOnMapOut() const override { return OnMapOut; }
    void SetOnMapOut(const std::string& v) override { OnMapOut = v; }
    bool GetAutoScrap() const override { return AutoScrap; }
    void SetAutoScrap(bool v) override { AutoScrap = v; }
    bool GetRClickScrap() const override { return RClickScrap; }
    void SetRClickScrap(bool v) override { RClickScrap = v; }
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }
    std::string GetOnSelect() const override { return OnSelect; }
    void SetOnSelect(const std::string& v) override { OnSelect = v; }

    // The region at a point of the component (its first in file order), -1
    // for none.
    int32_t RegionAt(int32_t x, int32_t y) const;
    void SetCurrent(int32_t i);
    // The current region is chosen.
    void Select();
    // Nothing is chosen: "@SelStr" is empty, "@SelIndex" -1, and it closes.
    void Cancel();

    bool Update() override;
    bool Animating() const override;
    void Destroying() override;
    void ReleaseSurfaces() override;
    void RestoreSurfaces() override;

    void LButtonDown() override;
    void MouseMove() override;
    void MouseLeave() override;
    void KeyRepeat() override;
    bool RightClickClose() override;
    bool GetEventsSuppressed() const override {
        return TMivoControl::GetEventsSuppressed() || Closing;
    }

  protected:
    void DrawSelf(TCustomDIBX& surface) override;
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  private:
    // A picture's frames with the masks this component cuts for itself
    // (the cache's stay as they are: other components may show them).
    struct Picture {
        TMivoImageList list;
        TFramePlayer player;
        std::vector<std::unique_ptr<TDIBX>> cut;  // per frame
        std::vector<int32_t> cut_for;             // the region each was cut for (-2 none yet)
    };
    void Load(Picture& p, const std::string& file);
    // The shown frame's mask: the base without the region, or the hover
    // picture only inside it.
    TCustomDIBX* CutMask(Picture& p, bool inside);
    void DrawFrame(TCustomDIBX& s, Picture& p, bool inside, bool cut);
    TRect RegionBox(int32_t i) const;
    std::vector<std::string> RegionParams(int32_t i) const;
    Picture base_, hover_;
};

}  // namespace mivo
