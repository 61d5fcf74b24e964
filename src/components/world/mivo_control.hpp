#pragma once
// A visible component: position, size, visibility, children, the common
// mouse and key events, clipping, drawing and hit testing. Every kind that
// shows something derives from it, and so do the two bases.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/world/mivo_component.hpp"
#include "components/world/motion.hpp"
#include "graphics/rect.hpp"

namespace mivo {

class TCustomDIBX;
class TMivoBase;
class TTypingTarget;

struct TPoint {
    int32_t x = 0, y = 0;
};

class TMivoControl : public TMivoComponent {
  public:
    explicit TMivoControl(TMivoBaseList* owner);
    ~TMivoControl() override;

    TMivoControl* AsControl() override { return this; }
    // A control takes the name and the older control of that name is
    // renamed "name_2" (or the next free number).
    void SetName(const std::string& name) override;

    // ---- fields, in declared order (write them through the setters, which
    // redraw what changed)
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    int32_t OffsetX = 0, OffsetY = 0;  // the reference point inside the control
    bool Visible = true;
    TMivoControl* Parent = nullptr;       // not owned
    int32_t Color = 0;                    // 0x00BBGGRR
    std::vector<TMivoControl*> Children;  // kept in sibling order; freed by the world
    TRect ReservedRect{0, 0, 1, 1};       // carried in saves only
    std::string OnMouseMove, OnMouseIn, OnMouseOut, OnLBtnDown, OnLBtnUp, OnRBtnDown, OnRBtnUp,
        OnWheelDown, OnWheelUp;
    uint8_t IgnoreMouse = IM_NONE;
    std::string Cursor;
    bool PosZoomed = false;
    int32_t ClipLeft = 0, ClipTop = 0, ClipWidth = 0, ClipHeight = 0;
    int32_t MotionX = 0, MotionY = 0;
    int32_t PlusX = 0, PlusY = 0;
    bool AniPaused = false;
    bool HandleKey = false;
    std::string OnKeyDown, OnKeyUp, OnKeyRepeat, OnFocusIn, OnFocusOut;
    std::unique_ptr<TMivoMotion> Motion;

    // ---- the properties every control has
    TMivoControl* GetParent() const override { return Parent; }
    void SetParent(TMivoControl* parent) override;
    void SetPriority(int32_t priority) override;
    void SetMotionPriority(int32_t priority) override;

    bool GetVisible() const override { return Visible; }
    void SetVisible(bool value) override;
    int32_t GetLeft() const override { return Left; }
    void SetLeft(int32_t value) override;
    int32_t GetTop() const override { return Top; }
    void SetTop(int32_t value) override;
    int32_t GetWidth() const override { return Width; }
    void SetWidth(int32_t value) override;
    int32_t GetHeight() const override { return Height; }
    void SetHeight(int32_t value) override;
    int32_t GetOffsetX() const override { return OffsetX; }
    void SetOffsetX(int32_t value) override;
    int32_t GetOffsetY() const override { return OffsetY; }
    void SetOffsetY(int32_t value) override;
    int32_t GetColor() const override { return Color; }
    void SetColor(int32_t value) override;
    int32_t GetIgnoreMouse() const override { return IgnoreMouse; }
    void SetIgnoreMouse(int32_t value) override { IgnoreMouse = static_cast<uint8_t>(value); }
    std::string GetCursor() const override { return Cursor; }
    void SetCursor(const std::string& value) override { Cursor = value; }
    bool GetPosZoomed() const override { return PosZoomed; }
    void SetPosZoomed(bool value) override;
    int32_t GetClipLeft() const override { return ClipLeft; }
    void SetClipLeft(int32_t value) override;
    int32_t GetClipTop() const override { return ClipTop; }
    void SetClipTop(int32_t value) override;
    int32_t GetClipWidth() const override { return ClipWidth; }
    void SetClipWidth(int32_t value) override;
    int32_t GetClipHeight() const override { return ClipHeight; }
    void SetClipHeight(int32_t value) override;
    int32_t GetPlusX() const override { return PlusX; }
    void SetPlusX(int32_t value) override;
    int32_t GetPlusY() const override { return PlusY; }
    void SetPlusY(int32_t value) override;
    bool GetAniPaused() const override;
    void SetAniPaused(bool value) override { AniPaused = value; }
    int32_t GetHandleKey() const override { return HandleKey ? 1 : 0; }
    void SetHandleKey(int32_t value) override;
    bool GetPlaying() const override;
    std::string GetOnMouseMove() const override { return OnMouseMove; }
    void SetOnMouseMove(const std::string& v) override { OnMouseMove = v; }
    std::string GetOnMouseIn() const override { return OnMouseIn; }
    void SetOnMouseIn(const std::string& v) override { OnMouseIn = v; }
    std::string GetOnMouseOut() const override { return OnMouseOut; }
    void SetOnMouseOut(const std::string& v) override { OnMouseOut = v; }
    std::string GetOnLBtnDown() const override { return OnLBtnDown; }
    void SetOnLBtnDown(const std::string& v) override { OnLBtnDown = v; }
    std::string GetOnLBtnUp() const override { return OnLBtnUp; }
    void SetOnLBtnUp(const std::string& v) override { OnLBtnUp = v; }
    std::string GetOnRBtnDown() const override { return OnRBtnDown; }
    void SetOnRBtnDown(const std::string& v) override { OnRBtnDown = v; }
    std::string GetOnRBtnUp() const override { return OnRBtnUp; }
    void SetOnRBtnUp(const std::string& v) override { OnRBtnUp = v; }
    std::string GetOnWheelDown() const override { return OnWheelDown; }
    void SetOnWheelDown(const std::string& v) override { OnWheelDown = v; }
    std::string GetOnWheelUp() const override { return OnWheelUp; }
    void SetOnWheelUp(const std::string& v) override { OnWheelUp = v; }
    std::string GetOnKeyDown() const override { return OnKeyDown; }
    void SetOnKeyDown(const std::string& v) override { OnKeyDown = v; }
    std::string GetOnKeyUp() const override { return OnKeyUp; }
    void SetOnKeyUp(const std::string& v) override { OnKeyUp = v; }
    std::string GetOnKeyRepeat() const override { return OnKeyRepeat; }
    void SetOnKeyRepeat(const std::string& v) override { OnKeyRepeat = v; }
    std::string GetOnFocusIn() const override { return OnFocusIn; }
    void SetOnFocusIn(const std::string& v) override { OnFocusIn = v; }
    std::string GetOnFocusOut() const override { return OnFocusOut; }
    void SetOnFocusOut(const std::string& v) override { OnFocusOut = v; }

    // The position a running keyframe motion imposes.
    void SetMotionX(int32_t value);
    void SetMotionY(int32_t value);
    // Left, top, width and height at once, with one pair of redraws.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

    // ---- tree
    // The base the control lies on (a base answers itself); null when the
    // control hangs nowhere.
    virtual TMivoBase* GetBase() const;
    // The surface the control draws on (its base's).
    virtual TCustomDIBX* GetSurface() const;
    bool IsAncestorOf(const TMivoControl* control) const;
    bool IsInCabinet() const override;
    // Visible, on the current base, with every ancestor visible.
    bool IsShown() const;
    // Adds a child and puts it in its place among its siblings.
    void AddChild(TMivoControl* child);
    void RemoveChild(TMivoControl* child);
    void SortChildren();
    // The keyframe motion that drives the control now, when one does (a
    // button has one for each of its states).
    virtual TMivoMotion* GetMotion() const { return Motion.get(); }
    // Attaches a motion (the film player makes them); null detaches.
    void AttachMotion(std::unique_ptr<TMivoMotion> motion);
    // Attaches a motion that plays a film; a film that cannot be played
    // attaches none.
    void LoadMotion(const std::string& file);
    virtual void RestartMotion();
    // Whether the control shows films of its own, so that a film's picture
    // tracks leave its mask settings alone.
    virtual bool PlaysOwnFilms() const { return false; }
    // A picture, for the kinds that show one (coordinates of zoomed children
    // are measured in its pixels).
    virtual TCustomDIBX* GetImage() const { return nullptr; }
    // Whether the control is placed by its reference point (OffsetX, OffsetY)
    // and zoom; tiles are placed by their corner alone.
    virtual bool PlacedByReferencePoint() const { return true; }
    // The afterimage's source, for afterimages of pictures (they sort
    // directly behind it).
    virtual const TMivoControl* AfterimageSource() const { return nullptr; }

    // ---- coordinates (Left/Top/… are in the parent's coordinates)
    int32_t GetScreenLeft() const { return ScreenCoord(kHorizontal); }
    int32_t GetScreenTop() const { return ScreenCoord(kVertical); }
    int32_t GetLocalLeft() const { return LocalCoord(kHorizontal); }
    int32_t GetLocalTop() const { return LocalCoord(kVertical); }
    // The reference point carried through the parent chain.
    TPoint GetScreenPos() const;
    TPoint ClientToScreen(TPoint p) const { return {p.x + GetScreenLeft(), p.y + GetScreenTop()}; }
    TPoint ScreenToClient(TPoint p) const { return {p.x - GetScreenLeft(), p.y - GetScreenTop()}; }
    // (left, top, width, height) on the base; picture kinds widen it by their zoom.
    virtual TRect GetScreenRect() const;
    // The clip rectangle on the base; false when the control clips nothing.
    bool GetClipRect(TRect& out) const;

    // ---- drawing
    // Marks the control's area on its base for redrawing; or only a part of
    // it (base coordinates).
    void Invalidate();
    void InvalidatePart(const TRect& part);
    // A hook that kinds use to spread the redrawn area.
    virtual void InvalidateRect(TRect& r) { (void)r; }
    // Draws the control (its own picture, then its children) inside the
    // surface's current clip.
    virtual void Draw(TCustomDIBX& surface);
    void DrawChildren(TCustomDIBX& surface);
    virtual void BoundsChanged();
    virtual void ClipChanged();
    virtual void ReleaseSurfaces();
    virtual void RestoreSurfaces();

    // ---- input
    // The topmost visible control under a base point that accepts the mask.
    virtual TMivoControl* HitTest(int32_t x, int32_t y, uint32_t mask);
    virtual void LButtonDown() { ButtonDown(true); }
    virtual void LButtonUp() { ButtonUp(true); }
    virtual void RButtonDown() { ButtonDown(false); }
    virtual void RButtonUp() { ButtonUp(false); }
    virtual void MouseMove();
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void CapturedMove() {}
    // The wheel turned with the pointer over the control: its wheel event.
    virtual void WheelTurned(bool down);
    virtual void KeyDown();
    virtual void KeyUp();
    virtual void KeyRepeat();
    // Asked of the controls that close on a right click; true when the
    // control closed itself and used the click up.
    virtual bool RightClickClose() { return false; }
    virtual TMivoControl* FindFocusTarget();
    virtual void FocusEntered() {}
    // The world's focus moved from this control to another (or to none).
    virtual void FocusLeft() {}
    // A text field that typing can go to; null for every other kind.
    virtual TTypingTarget* AsTypingTarget() { return nullptr; }
    virtual std::string GetHoverCursor() const { return Cursor; }
    virtual void CabinetAttached() {}
    virtual void CabinetDetached() {}
    // The pointer relative to the control's top-left corner, as the X and Y
    // parameters of mouse events.
    std::vector<std::string> PointerParams() const;

    // ---- frame life
    bool Update() override;
    // The motion came to its end this frame: true to destroy the control;
    // otherwise the end event goes out.
    virtual bool MotionEnded();
    bool Animating() const override;
    bool GetEventsSuppressed() const override;

    // ---- saved record (common fields, then the kind's, then children)
    void SaveToStream(TStream& s) const override;
    void LoadFromStream(TStream& s, int32_t version) override;

  protected:
    // The kind's own fields of the saved record, between the common control
    // fields and the children.
    virtual void SaveOwnFields(TStream& s) const { (void)s; }
    virtual void LoadOwnFields(TStream& s, int32_t version) { (void)s, (void)version; }
    // Draws the control's own picture (children come after).
    virtual void DrawSelf(TCustomDIBX& surface) { (void)surface; }
    // A geometric field changes: redraw the old and the new area.
    void ChangeGeometry(int32_t& field, int32_t value, bool bounds);
    void ChangeClip(int32_t& field, int32_t value);
    // Whether a child takes part in hit testing.
    virtual bool HitsChild(const TMivoControl& child) const {
        (void)child;
        return true;
    }
    // The common press and release handling of either button.
    void ButtonDown(bool left);
    void ButtonUp(bool left);
    bool Paused() const { return GetPaused(); }

  private:
    enum Axis { kHorizontal, kVertical };
    int32_t ScreenCoord(Axis a) const;
    int32_t LocalCoord(Axis a) const;
    int32_t ReferenceOffset(Axis a) const;
    int32_t Position(Axis a) const;
    void SaveChildren(TStream& s) const;
    void LoadChildren(TStream& s, int32_t version);
};

// Sibling order: negative when a lies further back (is drawn earlier).
int CompareSiblings(const TMivoControl* a, const TMivoControl* b);

}  // namespace mivo
