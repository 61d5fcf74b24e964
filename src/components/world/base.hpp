#pragma once
// One of the world's two screens. The current base is the one the player
// sees; the other is where a scene can be built before a transition brings
// it forward. A base holds the mouse state the window writes and the input
// step reads, and the list of its areas that must be redrawn.
#include <memory>
#include <string>

#include "components/world/clip_list.hpp"
#include "components/world/mivo_control.hpp"

namespace mivo {

class TDIBX;

class TMivoBase : public TMivoControl {
  public:
    explicit TMivoBase(TMivoBaseList* owner);
    ~TMivoBase() override;

    bool IsBase() const override { return true; }
    TMivoBase* GetBase() const override { return const_cast<TMivoBase*>(this); }
    // The world's screen for the current base while no transition runs, the
    // base's own surface otherwise.
    TCustomDIBX* GetSurface() const override;
    // Bases are never moved to another parent.
    void SetParent(TMivoControl* parent) override { (void)parent; }
    void SetWidth(int32_t value) override { Resize(value, Height); }
    void SetHeight(int32_t value) override { Resize(Width, value); }
    // A new size: the surface follows and everything is redrawn.
    void Resize(int32_t width, int32_t height);

    // Adds an area (clamped to the base) to the dirty list.
    void AddDirtyRect(const TRect& r);
    void InvalidateAll() { AddDirtyRect(TRect{0, 0, Width, Height}); }
    // Redraws the dirty areas onto the base's surface.
    void Draw(TCustomDIBX& surface) override;
    void DrawDirty();

    void ReleaseSurfaces() override;
    void RestoreSurfaces() override;
    // Whether this base is the world's current one.
    bool IsCurrent() const;

    std::unique_ptr<TDIBX> Surface;
    TClipList DirtyList;

    // ---- mouse state: written by the window, latched by the input step
    int32_t MouseX = 0, MouseY = 0;
    bool LeftPressPending = false, LeftPress = false;
    bool RightPressPending = false, RightPress = false;
    bool LeftHeld = false, RightHeld = false;
    bool Moved = false;
    uint8_t CaptureFlags = 0;  // kCaptureLeft, kCaptureRight
    TMivoControl* Hovered = nullptr;
    bool WheelDownPending = false, WheelDown = false;
    bool WheelUpPending = false, WheelUp = false;
    std::string LastCursorFile;

    static constexpr uint8_t kCaptureLeft = 4;
    static constexpr uint8_t kCaptureRight = 8;
};

}  // namespace mivo
