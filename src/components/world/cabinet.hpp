#pragma once
// An invisible container where the cabinet commands park controls. What lies
// in a cabinet is frozen: no drawing, no input, no idle events, no updates.
#include "components/world/mivo_control.hpp"

namespace mivo {

class TMivoCabinet : public TMivoControl {
  public:
    explicit TMivoCabinet(TMivoBaseList* owner) : TMivoControl(owner) {}

    int32_t GetCompoType() const override { return LT_CABINET; }
    bool IsCabinet() const override { return true; }
    bool GetVisible() const override { return false; }
    void Draw(TCustomDIBX&) override {}
    TMivoControl* HitTest(int32_t, int32_t, uint32_t) override { return nullptr; }
    TMivoControl* FindFocusTarget() override { return nullptr; }
};

}  // namespace mivo
