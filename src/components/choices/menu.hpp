#pragma once
// The menu: how a scenario offers choices. A list that opens and closes at
// once or rolling down and up, tells the scenario about it through events,
// closes on a right click or Escape, and goes once its closing handlers have
// run when it closed by itself.
#include "components/choices/list_box.hpp"

namespace mivo {

class TMivoMenu : public TMivoCustomListBox {
  public:
    explicit TMivoMenu(TMivoBaseList* owner);
    ~TMivoMenu() override;

    int32_t GetCompoType() const override { return LT_MENU; }

    // ---- fields, in declared order
    int32_t FullHeight = 0;  // the height rolled to, or from
    int32_t PhaseStart = 0;  // the game clock when the roll began
    int32_t Delay = 0;       // ms a roll takes
    int32_t HoverColor = -1;
    bool AutoScrap = false;    // a selection closes the menu
    bool RClickScrap = false;  // a right click or Escape closes it
    uint8_t State =
        LP_STOP;  // LP_PLAY open, LP_PLAYFADE opening, LP_STOP closed, LP_STOPFADE closing
    std::string OnOpening, OnOpened, OnClosing, OnClosed;
    bool Closing = false;  // the menu's events are held back while it closes

    int32_t GetDelay() const override { return Delay; }
    void SetDelay(int32_t v) override { Delay = v; }
    int32_t GetHoverColor() const override { return HoverColor; }
    void SetHoverColor(int32_t v) override;
    bool GetAutoScrap() const override { return AutoScrap; }
    void SetAutoScrap(bool v) override { AutoScrap = v; }
    bool GetRClickScrap() const override { return RClickScrap; }
    void SetRClickScrap(bool v) override { RClickScrap = v; }
    std::string GetOnOpening() const override { return OnOpening; }
    void SetOnOpening(const std::string& v) override { OnOpening = v; }
    std::string GetOnOpened() const override { return OnOpened; }
    void SetOnOpened(const std::string& v) override { OnOpened = v; }
    std::string GetOnClosing() const override { return OnClosing; }
    void SetOnClosing(const std::string& v) override { OnClosing = v; }
    std::string GetOnClosed() const override { return OnClosed; }
    void SetOnClosed(const std::string& v) override { OnClosed = v; }
    // While rolling, the height it rolls to or from.
    int32_t GetOrigHeight() const override;

    // Open (LP_PLAY at once, LP_PLAYFADE rolling) or close (LP_STOP at
    // once, LP_STOPFADE rolling); nothing when already open or closed.
    int32_t GetPlayState() const override { return State; }
    void SetPlayState(int32_t s) override;
    bool IsClosed() const { return State == LP_STOP || State == LP_STOPFADE || Closing; }

    bool GetEventsSuppressed() const override;
    bool ScrollBarShown() const override { return HasScrollBar() && Phase == 0; }
    void Select() override;

    void LButtonDown() override;
    void RButtonDown() override;
    void WheelTurned(bool down) override;
    void KeyDown() override;
    void KeyUp() override;
    void KeyRepeat() override;
    bool RightClickClose() override;
    TMivoControl* FindFocusTarget() override;

    bool Update() override;
    bool Animating() const override;

  protected:
    void ApplyLayout(int32_t width, int32_t height) override;
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  private:
    // The opening and closing events go out whether or not the menu's other
    // events are held back.
    void QueueOwnEvent(uint8_t kind, const std::string& page_ref);
    void TakeFocus();
    void GiveUpFocus();
    int32_t Elapsed() const;
};

}  // namespace mivo
