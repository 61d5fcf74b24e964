#pragma once
// The fire: a flame simulation on a small grid of heat values, stepped 25
// times a second and drawn through a flame palette, added to what lies
// beneath, zoomed to the component's size.
#include <array>
#include <memory>
#include <vector>

#include "components/world/mivo_control.hpp"
#include "graphics/dibx.hpp"

namespace mivo {

class TMivoFire : public TMivoControl {
  public:
    explicit TMivoFire(TMivoBaseList* owner);

    int32_t GetCompoType() const override { return LT_FIRE; }

    // ---- fields, in the order of the saved record where they are saved
    int32_t Power = 1;                      // 0..255: how high the flames reach
    int32_t OrigWidth = 0, OrigHeight = 0;  // the simulation's size
    int32_t ZoomX = 256, ZoomY = 256;
    std::string OnIdle;
    bool Paused = false;  // reported only

    // ---- the simulation
    TDIBX Heat{0, 0, 8};
    std::vector<uint8_t> Noise;  // 0..8
    std::vector<int32_t> RowCycle, ColCycle;
    int32_t RowPhase = 0, ColPhase = 0;
    std::array<uint8_t, 1024> Cooling{};
    std::array<uint8_t, 256> Clamp{};
    bool Initialised = false;
    int32_t Elapsed = 0;

    // The cooling table for a divisor (4.5 at creation; Power sets it).
    void MakeCooling(long double divisor);
    // The divisor a power gives: 4.2175 at 128, 5.5 at 0.
    static long double DivisorOf(int32_t power);
    // A new grid of the simulation's size, cold, with fresh noise.
    void Initialise();
    // One step of 40 ms.
    void Step();

    int32_t GetPower() const override { return Power; }
    void SetPower(int32_t v) override;
    int32_t GetOrigWidth() const override { return OrigWidth; }
    void SetOrigWidth(int32_t v) override;
    int32_t GetOrigHeight() const override { return OrigHeight; }
    void SetOrigHeight(int32_t v) override;
    int32_t GetZoomX() const override { return ZoomX; }
    void SetZoomX(int32_t v) override;
    int32_t GetZoomY() const override { return ZoomY; }
    void SetZoomY(int32_t v) override;
    // The size follows the simulation and the zoom; setting it does nothing.
    void SetWidth(int32_t) override {}
    void SetHeight(int32_t) override {}
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }
    bool GetPlaying() const override { return !Paused && !GetAniPaused(); }

    bool Update() override;
    bool Animating() const override;

  protected:
    void DrawSelf(TCustomDIBX& surface) override;
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  private:
    void Resize();
};

// The flame palette of a surface format: 256 native pixel values from black
// through red and orange to pale yellow.
const uint32_t* FlamePalette(const TCustomDIBX& target);

}  // namespace mivo
