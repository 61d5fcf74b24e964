#pragma once
// The component world: two bases, the registry of every component in
// creation order, the event queue, the keyboard and its focus, and the three
// steps of each frame (input, update, drawing). A cinema runs a second,
// smaller world of the same class inside its own area.
#include <array>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "components/world/base.hpp"
#include "components/world/mivo_component.hpp"
#include "components/world/timer_list.hpp"
#include "components/world/typing.hpp"
#include "components/world/world_host.hpp"

namespace mivo {

class TCustomDIBX;
class TDIBX;
class TCustomWipe;
struct WipeContext;
class IScreenOverlay;

class TMivoBaseList : public TMivoComponent {
  public:
    static constexpr int32_t kKeyRepeatDelay = 300;
    static constexpr int32_t kKeyRepeatInterval = 50;
    static constexpr int kMaxLoadDepth = 64;

    // host may be null (quiet defaults); screen is the surface the current
    // base draws onto (the screen manager's), or null for a world that keeps
    // its own.
    TMivoBaseList(TWorldHost* host, TCustomDIBX* screen, int32_t width, int32_t height);
    ~TMivoBaseList() override;

    TWorldHost& Host() const { return *host_; }
    // "\001BASE0" and "\001BASE1".
    static const char* BaseName(int i);

    // ---- the two bases and the screen
    TMivoBase* GetBaseByIndex(int i) const { return bases_[i & 1]; }
    TMivoBase* CurrentBase() const { return bases_[Current & 1]; }
    TMivoBase* OtherBase() const { return bases_[(Current & 1) ^ 1]; }
    int32_t GetWidth() const override { return Width; }
    int32_t GetHeight() const override { return Height; }
    void SetSize(int32_t width, int32_t height);
    TCustomDIBX& Screen() const;
    // The surface the current base draws onto (the screen manager's), or
    // null for a world that keeps its own.
    void SetScreen(TCustomDIBX* screen);
    // The bit count of the world's pictures.
    int SurfaceBitCount() const { return host_->SurfaceBitCount(); }

    int32_t Width = 0, Height = 0;
    int32_t TransitionKind = 0;
    TRect TransitionRect;
    int32_t Current = 0;
    TTimerList EventQueue;
    int32_t ScreenScale = 100;
    bool SoundOn = true;

    // ---- registry
    // Takes a new component into the world: names it "objectN" when it
    // wants a name, and registers it. Controls still need a parent.
    template <class T>
    T* Create() {
        auto obj = std::make_unique<T>(this);
        T* raw = obj.get();
        Adopt(std::move(obj));
        return raw;
    }
    void Adopt(std::unique_ptr<TMivoComponent> obj);
    // The factory behind saved games and the creating functions: the kind
    // byte masked with 0x7F; null for a kind without a class.
    TMivoComponent* CreateByKind(int kind);
    // Whether CreateByKind makes something for that kind.
    static bool CanBuildKind(int kind);
    // A record names a kind CreateByKind did not make there: an
    // UnsupportedError for a kind of the authoring tool that this player
    // cannot build yet, a FormatError for a kind there is not.
    [[noreturn]] static void RefuseKind(int kind, const std::string& where);
    const std::vector<std::unique_ptr<TMivoComponent>>& Registry() const { return registry_; }
    bool IsRegistered(const TMivoObject* obj) const { return obj && live_.count(obj) != 0; }
    int IndexOfName(const std::string& name) const;
    std::string UniqueName(const std::string& prefix) const;
    // Parent lookup: "" the current base, "\001" the other, "\001BASE0" and
    // "\001BASE1" that base, else the first registered control of the name
    // not scheduled for destruction.
    TMivoControl* FindParent(const std::string& name) const;
    // Any-component lookup: "" or "\001BASE0" the current base, "\001" or
    // "\001BASE1" the other, else the first registered component of the
    // name not scheduled for destruction.
    TMivoComponent* FindObject(const std::string& name) const;
    // Names of the components of a kind (0: any) whose parent is the given
    // control (null: any parent), in registry order; the count.
    int ListNames(std::vector<std::string>& out, int kind, const TMivoControl* parent) const;

    void ScheduleDestroy(TMivoComponent* obj);
    void UnscheduleDestroy(TMivoComponent* obj);
    // Frees a component now (and a control's children first).
    void Destroy(TMivoComponent* obj);

    // ---- keyboard
    void SetKey(int code, bool down);
    void SetKeyTyped(int code, bool down);
    bool IsKeyHeld(int code) const {
        return code >= 0 && code < 256 && KeyHeld[static_cast<size_t>(code)];
    }
    bool WasKeyTyped(int code) const {
        return code >= 0 && code < 256 && KeyTypedSeen[static_cast<size_t>(code)];
    }
    bool IsKeyRepeat(int code) const {
        return code >= 0 && code < 256 && KeyRepeatSeen[static_cast<size_t>(code)];
    }
    void ClearKeys();
    std::array<uint8_t, 256> KeyHeld{}, KeyTyped{}, KeyTypedSeen{}, KeyRepeatEdge{},
        KeyRepeatSeen{};
    std::array<int32_t, 256> KeyRepeatCountdown{};
    bool AnyKeyDown = false, AnyKeyUp = false, AnyKeyRepeat = false;
    std::vector<int32_t> KeysDown, KeysUp, KeysRepeat;

    // ---- typing into the text field that has the focus
    // The field that takes typing now, or null (the keys are the game's).
    TTypingTarget* TypingTarget() const;
    // Keys, text and compositions for the field, handed to it in the next
    // input step.
    void QueueTyping(TTypedInput input) { typing_.push_back(std::move(input)); }

    // ---- focus
    TMivoControl* Focus() const { return focus_; }
    void SetFocus(TMivoControl* control);
    void RequestFocusSearch() { FocusSearchRequested = true; }
    bool FocusSearchRequested = false;

    // ---- the controls that close on a right click (menus, map images,
    // preview menus join while they live)
    void AddRightClickControl(TMivoControl* control);
    void RemoveRightClickControl(TMivoControl* control);

    // ---- pictures shown over the finished screen (movies that show
    // themselves): while registered, painted by every Draw that needs it
    void AddOverlay(IScreenOverlay* overlay);
    // The screen is redrawn where it was painted.
    void RemoveOverlay(IScreenOverlay* overlay);

    // ---- the frame
    void ProcessInput();
    bool Update() override;
    void Draw();
    // Empties both bases' dirty lists (after the screen was presented).
    void ClearDirty();
    // The areas of the screen changed by the last Draw.
    std::vector<TRect> ScreenChanges() const;
    // Nothing moves by itself: nothing was drawn by the last frame or waits
    // to be, no event waits or runs, no key repeats, no transition runs and
    // no component animates; only input can change the picture.
    bool Quiet() const;

    // Makes base `index` current; with a transition kind (and none running,
    // or with `immediate`) starts a transition from the current base's
    // picture to the other's and returns it for the caller to set up (its
    // parameters, its name) and prepare; every call sets the running
    // transition's progress. Kind 0 exchanges at once.
    TCustomWipe* SetCurrentBase(int index, int kind, int32_t duration, int32_t progress, bool immediate,
                                bool reverse);
    TCustomWipe* Transition() const { return transition_.get(); }
    void SetSoundOn(bool on);
    // Back to two empty bases of the same size.
    void Clear();
    void ReleaseSurfaces();
    void RestoreSurfaces();

    // ---- the world record of saved games
    void SaveToStream(TStream& s) const override;
    // A damaged record raises a FormatError and leaves the world as it was.
    void LoadFromStream(TStream& s, int32_t version) override;
    // The nesting depth while a record loads (bounded against damaged data).
    int load_depth_ = 0;

    // For the control setters.
    void ControlHidden(TMivoControl* control);

  private:
    void CreateBases();
    void FreeAll();
    void Unregister(TMivoComponent* obj);
    void ProcessMouse(TMivoBase& base);
    void ProcessKeys();
    void RepeatKeys();
    void DeliverTyping();
    void ShowCursorFor(TMivoBase& base, TMivoControl* target);
    void LoadRecord(TStream& s, int32_t version);
    void UncoverOverlays();
    void PaintOverlays();

    TWorldHost* host_;
    std::unique_ptr<TWorldHost> own_host_;
    TCustomDIBX* screen_ = nullptr;
    std::unique_ptr<TDIBX> world_surface_;
    std::array<TMivoBase*, 2> bases_{};
    std::vector<std::unique_ptr<TMivoComponent>> registry_;
    std::unordered_set<const TMivoObject*> live_;
    std::vector<TMivoComponent*> scheduled_;
    int32_t update_index_ = 0;
    std::vector<TMivoControl*> right_click_list_;
    TMivoControl* focus_ = nullptr;
    std::vector<TTypedInput> typing_;
    bool drew_ = false;
    std::unique_ptr<TCustomWipe> transition_;
    std::unique_ptr<WipeContext> default_wipes_;
    struct OverlayPlace {
        IScreenOverlay* overlay;
        TRect painted;  // where it was painted last
    };
    std::vector<OverlayPlace> overlays_;
    std::vector<TRect> overlay_changes_;  // painted by the last Draw
};

}  // namespace mivo
