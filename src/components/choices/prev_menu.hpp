#pragma once
// The preview menu: a menu of picture buttons designed as a whole and kept in
// a file of its own (a title screen, a save screen). Each button is an
// internal picture that shows one of up to nineteen pictures or films for its
// state (normal, hovered, leaving, clicked, disabled, selected), with an
// effect picture over it; buttons form radio groups, are enabled, hidden and
// selected from scripts, chosen with the mouse or the keys, and report hover,
// choice and the end of a click through events.
#include <memory>
#include <vector>

#include "components/pictures/images.hpp"
#include "data/prev_menu_file.hpp"

namespace mivo {

class TMivoPrevMenu;
struct TVuskItem;

// A button's picture or its effect: a picture component that reports the
// end of a picture that does not repeat to its menu.
class TMivoPrevImages : public TMivoImages {
  public:
    explicit TMivoPrevImages(TMivoBaseList* owner) : TMivoImages(owner) {}
    // A new picture starts plain: no alpha, turn, zoom, flips or clip.
    void SetSource(const std::string& v) override;
    bool PlaysOwnFilms() const override { return true; }

  protected:
    bool FramesEnded() override;
    bool MotionEnded() override;

  private:
    TMivoPrevMenu* Menu() const;
};

// What the menu knows of one button.
struct TMivoPrevMenuData {
    std::string Normal, Hover, Leave, Click, Disabled, DisabledHover, DisabledLeave, HoverEffect,
        LeaveEffect, ClickEffect, DisabledHoverEffect, DisabledLeaveEffect, Selected, SelectedHover,
        SelectedLeave, SelectedClickEffect, DeselectedClickEffect, SelectedHoverEffect,
        SelectedLeaveEffect;
    int32_t EffectX = 0, EffectY = 0;
    std::string Name;
    int32_t Index = 0;
    int32_t Group = 0;  // 0 none; > 0 one is always selected; < 0 it can be clicked off
};

// The buttons of a menu: their pictures, records, effects and the pictures
// kept decoded for them.
struct TPrevMenuList {
    std::vector<TMivoPrevImages*> Images;  // components of the world, one per button
    std::vector<TMivoPrevMenuData> Items;
    std::vector<TMivoPrevImages*> Effects;   // per button, or null
    std::vector<std::string> Preloaded;      // upper-case names
    std::vector<TVuskItem*> PreloadedItems;  // in step, or null for a film's name
};

class TMivoPrevMenu : public TMivoControl {
  public:
    explicit TMivoPrevMenu(TMivoBaseList* owner);
    ~TMivoPrevMenu() override;

    int32_t GetCompoType() const override { return LT_PREVMENU; }

    // ---- fields
    bool Paused = false, AutoScrap = false, RClickScrap = false;
    std::string Source;
    std::string OnSelect, OnIdle, OnMapIn, OnMapOut, OnPlayEnd;
    TPrevMenuList List;
    int32_t Hover = -1, Pressed = -1, Busy = 0;
    // Per button (the control's own Visible is the menu's).
    std::vector<uint8_t> EnabledFlags, VisibleFlags, SelectedFlags;

    std::string GetSource() const override { return Source; }
    // Reads the menu's file and makes its buttons; a file that is no preview
    // menu, or damaged, leaves no buttons and raises its error.
    void SetSource(const std::string& v) override;
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }
    bool GetAutoScrap() const override { return AutoScrap; }
    void SetAutoScrap(bool v) override { AutoScrap = v; }
    bool GetRClickScrap() const override { return RClickScrap; }
    void SetRClickScrap(bool v) override { RClickScrap = v; }
    std::string GetOnSelect() const override { return OnSelect; }
    void SetOnSelect(const std::string& v) override { OnSelect = v; }
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }
    std::string GetOnMapIn() const override { return OnMapIn; }
    void SetOnMapIn(const std::string& v) override { OnMapIn = v; }
    std::string GetOnMapOut() const override { return OnMapOut; }
    void SetOnMapOut(const std::string& v) override { OnMapOut = v; }
    std::string GetOnPlayEnd() const override { return OnPlayEnd; }
    void SetOnPlayEnd(const std::string& v) override { OnPlayEnd = v; }
    int32_t GetCount() const override { return int32_t(List.Items.size()); }
    std::string GetText() const override;

    // ---- the buttons, by index (outside the list: false, 0, "", nothing)
    int32_t GetItemCount() const override { return GetCount(); }
    std::string GetItemText(int32_t i) const override;
    bool GetItemEnabled(int32_t i) const override;
    void SetItemEnabled(int32_t i, bool v) override;
    bool GetItemVisible(int32_t i) const override;
    void SetItemVisible(int32_t i, bool v) override;
    bool GetItemSelected(int32_t i) const override;
    void SetItemSelected(int32_t i, bool v) override;
    int32_t GetItemGroup(int32_t i) const override;
    int32_t IndexOfItemName(const std::string& name) const override;

    void SetHover(int32_t a);
    void Click();
    // A picture of the menu that does not repeat came to its end.
    void AnimationEnded(TMivoPrevImages* child);

    // ---- input
    TMivoControl* HitTest(int32_t x, int32_t y, uint32_t mask) override;
    void MouseMove() override;
    void MouseLeave() override;
    void LButtonDown() override;
    void LButtonUp() override;
    void RButtonDown() override;
    bool RightClickClose() override;
    void KeyRepeat() override;
    std::string GetHoverCursor() const override;

    bool Animating() const override;
    void Destroying() override;

  protected:
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  private:
    bool Valid(int32_t i) const { return i >= 0 && size_t(i) < List.Items.size(); }
    void ClearList();
    void Build(const TContSelList& file);
    void Preload(const std::string& name, bool masks);
    // Shows a picture on a button, looping or once.
    void Show(int32_t i, const std::string& picture, bool loop);
    void ShowResting(int32_t i);
    void ShowEffect(int32_t i, const std::string& picture, bool loop, int32_t priority);
    void DropEffect(int32_t i);
    // The first button whose picture is hit at a point.
    int32_t ButtonAt(int32_t x, int32_t y) const;
    void Finish();
    std::vector<std::string> Params(int32_t i) const;
};

}  // namespace mivo
