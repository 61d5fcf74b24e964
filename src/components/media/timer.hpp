#pragma once
// The timer: an event at a fixed interval of the game clock. A tick that
// finds the previous event still waiting or running is dropped, so a slow
// handler is never called again and again to catch up.
#include <string>

#include "components/world/mivo_component.hpp"

namespace mivo {

class TMivoTimer : public TMivoComponent {
public:
    explicit TMivoTimer(TMivoBaseList* owner);

    int32_t GetCompoType() const override { return LT_TIMER; }
    std::string GetOnNotify() const override { return OnNotify; }
    void SetOnNotify(const std::string& v) override;
    int32_t GetDelay() const override { return Delay; }
    void SetDelay(int32_t v) override;
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override;
    bool GetAutoScrap() const override { return AutoScrap; }
    void SetAutoScrap(bool v) override { AutoScrap = v; }

    bool Update() override;
    bool Animating() const override { return !Paused && Delay >= 0; }
    void SaveToStream(TStream& s) const override;
    void LoadFromStream(TStream& s, int32_t version) override;

    std::string OnNotify;
    int32_t Delay = 0;
    bool Paused = false;
    bool AutoScrap = false;
    bool Fired = false;
    int32_t LastTime = 0;

private:
    // Waiting events go and the interval starts again.
    void Restart();
    int32_t Clock() const;
};

}  // namespace mivo
