#pragma once
// The button: a picture for each of its states (normal, under the pointer,
// pressed, clicked), clicks and their event, groups where one button stays
// selected, and a caption drawn over the picture.
#include <array>
#include <memory>

#include "components/pictures/images.hpp"
#include "text/tplabels.hpp"

namespace mivo {

class TMivoButton : public TMivoImages {
  public:
    enum State : int32_t { kNormal = 0, kHover = 1, kPressed = 2, kClicked = 3 };

    explicit TMivoButton(TMivoBaseList* owner);

    int32_t GetCompoType() const override { return LT_BUTTON; }
    TMivoImageList& FrameList() override;

    int32_t State = kNormal;
    int32_t StateAfterClick = kNormal;
    int32_t Pressing = 0;  // 1 pressed inside, −1 clicked and to go
    std::string HoverSource, PressedSource, ClickedSource;
    int32_t GroupIndex = 0;
    bool Selected = false;
    bool AllowAllUp = false;
    std::string OnNotify;
    // The caption: one label, drawn centred over the picture. Its look is
    // saved with the button; its text is not.
    TTpLabelList Caption;

    std::string GetHoverSource() const override { return HoverSource; }
    void SetHoverSource(const std::string& v) override { SetStateSource(kHover, HoverSource, v); }
    std::string GetPressedSource() const override { return PressedSource; }
    void SetPressedSource(const std::string& v) override {
        SetStateSource(kPressed, PressedSource, v);
    }
    std::string GetClickedSource() const override { return ClickedSource; }
    void SetClickedSource(const std::string& v) override {
        SetStateSource(kClicked, ClickedSource, v);
    }
    int32_t GetGroupIndex() const override { return GroupIndex; }
    void SetGroupIndex(int32_t v) override;
    bool GetSelected() const override { return Selected; }
    void SetSelected(bool v) override;
    bool GetAllowAllUp() const override { return AllowAllUp; }
    void SetAllowAllUp(bool v) override;
    std::string GetOnNotify() const override { return OnNotify; }
    void SetOnNotify(const std::string& v) override { OnNotify = v; }
    void SetPaused(bool v) override;
    std::string GetText() const override { return Caption.Text(0); }
    void SetText(const std::string& v) override;
    std::string GetFontName() const override { return Caption.FontName(); }
    void SetFontName(const std::string& v) override;
    int32_t GetFontHeight() const override { return Caption.FontSize(); }
    void SetFontHeight(int32_t v) override;
    int32_t GetFontStyle() const override { return Caption.Style(); }
    void SetFontStyle(int32_t v) override;
    int32_t GetFontColor() const override { return Caption.TextColor(); }
    void SetFontColor(int32_t v) override;
    bool GetAntiAlias() const override { return Caption.AntialiasLevel() != 0; }
    void SetAntiAlias(bool v) override;

    // Goes to state s (see the rules in button.cpp).
    void SetState(int32_t s);
    void Click();

    void LButtonDown() override;
    void LButtonUp() override;
    void MouseMove() override;
    void MouseLeave() override;
    void KeyRepeat() override;
    bool Update() override;

  protected:
    bool Repeats() const override { return State != kClicked; }
    bool FramesEnded() override;
    std::vector<TMivoImageList*> AllLists() override;
    void DrawOver(TCustomDIBX& surface) override;
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  public:
    // The motion of the current state (state 0: the control's own).
    TMivoMotion* GetMotion() const override;
    bool MotionEnded() override;

  private:
    void SetStateSource(int state, std::string& field, const std::string& v);
    // The buttons of this one's group among its siblings, in sibling order.
    std::vector<TMivoButton*> Group() const;
    void SettleGroup();
    void SelectDirectly(bool v);
    bool PointerOver() const;
    void CaptionChanged() { Invalidate(); }

    std::array<TMivoImageList, 3> state_lists_;  // hover, pressed, clicked
    // A state whose source is a film plays it instead of frames.
    std::array<std::unique_ptr<TMivoMotion>, 3> state_motions_;
};

}  // namespace mivo
