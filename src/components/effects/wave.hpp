#pragma once
// The wave: its children ripple sideways, each row of them shifted by its
// own offset along a sine that travels up the picture.
#include <vector>

#include "components/world/mivo_control.hpp"
#include "graphics/dibx_wave.hpp"

namespace mivo {

class TMivoWave : public TMivoControl {
  public:
    explicit TMivoWave(TMivoBaseList* owner);

    int32_t GetCompoType() const override { return LT_WAVE; }

    // ---- fields, in the order of the saved record
    int32_t Amp = 10;       // the widest shift, in pixels
    int32_t WaveLen = 200;  // rows in one wave
    int32_t Delay = 2000;   // ms for the wave to travel one whole wave
    std::string OnIdle;
    bool Paused = false;
    int32_t Phase = 0;  // 0..254
    int32_t PhaseRemainder = 0;

    int32_t GetAmp() const override { return Amp; }
    void SetAmp(int32_t v) override;
    int32_t GetWaveLen() const override { return WaveLen; }
    void SetWaveLen(int32_t v) override;
    int32_t GetDelay() const override { return Delay; }
    void SetDelay(int32_t v) override { Delay = std::max(v, 1); }
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }

    // The shifts of the rows now, one per row of the component.
    const std::vector<int32_t>& Offsets() const { return wave_.RowOffsets; }
    // The children's surface while the wave moves them.
    TCustomDIBX* GetSurface() const override;

    bool Update() override;
    bool Animating() const override;
    void Draw(TCustomDIBX& surface) override;
    // What the children change spreads as far as the wave moves them.
    void InvalidateRect(TRect& r) override;

  protected:
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  private:
    // The rows the wave moves: its height, at most a surface's.
    size_t WaveRows() const;
    // The rows' offsets for the phase; true when any changed.
    bool ComputeOffsets();
    TDIBX no_target_{0, 0, 32};
    mutable TDIBXWave wave_{no_target_};
};

}  // namespace mivo
