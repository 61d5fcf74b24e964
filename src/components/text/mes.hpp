#pragma once
// The message box (MesNew): shows scenario text page by page, each page
// revealing its characters over time through the text engine; reports the
// page's start, its progress and its end, notify marks and clicked links as
// events; registers what it showed with the message history and the read
// marks.
#include <memory>
#include <string>
#include <vector>

#include "components/text/mes_data.hpp"
#include "components/world/mivo_control.hpp"
#include "components/world/text_host.hpp"
#include "data/streams.hpp"
#include "text/tpword.hpp"

namespace mivo {

class TMivoMes : public TMivoControl {
  public:
    explicit TMivoMes(TMivoBaseList* owner);
    ~TMivoMes() override;

    int32_t GetCompoType() const override { return LT_MES; }

    // ---- fields, in declared order
    std::unique_ptr<TWorldWordHost> Words;  // what the engine asks the world for
    TTpWord Engine;
    std::vector<std::unique_ptr<TWdPage>> Pages;
    int32_t Index = -1;
    int32_t ScrollY = 0;
    int32_t Spare = 0;
    std::string Reserved[3];
    std::string OnPlaying, OnPlayStart, OnPlayEnd, OnLink, OnNotify;
    bool Paused = false, TextPaused = false;
    int32_t TextDelay = 256;
    uint8_t HistoryMode =
        0;  // 0 plain text, 1 a text command's text (read marks kept), 2 history on show
    std::string HistoryKey;   // the scenario page of the text command
    int32_t HistoryLine = 0;  // its index
    TMivoNewMesData MessageData;
    std::string Text;  // the last text set through PR_TEXT
    int32_t StartWait = 0;
    std::string OnIdle;
    uint8_t AppendMode = 0;
    int32_t AppendOffset = 0;
    bool StartPending = false, RestartPage = false;
    bool CaptureLink = false;
    std::unique_ptr<TMemoryStream> LoadedPageStates;

    // ---- the text
    // PR_TEXT: marked-up text replaces everything.
    void SetText(const std::string& text) override;
    std::string GetText() const override;
    // Written by a script: neither registered nor marked read.
    void SetTextProperty(const std::string& text) override;
    // Builds the pages anew from the message data (text commands, history).
    void Rebuild(bool fire_start, bool history_vars);
    int32_t GetIndex() const override { return Index; }
    void SetIndex(int32_t i) override;
    int32_t GetCount() const override { return static_cast<int32_t>(Pages.size()); }
    bool GetPlaying() const override;
    // 2 when no page is shown or it has finished, 0 while it plays.
    int32_t PlayState() const;
    TWdPage* CurrentPage() const;
    // After a saved game was loaded: the pages again, as they were.
    void AfterLoad();

    // ---- properties
    // The layout takes the box's size.
    void BoundsChanged() override;
    std::string GetFontName() const override { return Engine.FontName; }
    void SetFontName(const std::string& v) override;
    int32_t GetFontHeight() const override { return Engine.FontSize; }
    void SetFontHeight(int32_t v) override;
    int32_t GetFontColor() const override { return Engine.TextColor; }
    void SetFontColor(int32_t v) override { Restyle(Engine.TextColor, v); }
    int32_t GetFontLinkColor() const override { return Engine.LinkColor; }
    void SetFontLinkColor(int32_t v) override { Restyle(Engine.LinkColor, v); }
    int32_t GetFontHoverColor() const override { return Engine.HoverColor; }
    void SetFontHoverColor(int32_t v) override { Restyle(Engine.HoverColor, v); }
    int32_t GetFontBorderColor() const override { return Engine.BorderColor; }
    void SetFontBorderColor(int32_t v) override { Restyle(Engine.BorderColor, v); }
    int32_t GetFontShadowColor() const override { return Engine.ShadowColor; }
    void SetFontShadowColor(int32_t v) override { Restyle(Engine.ShadowColor, v); }
    int32_t GetFontBorder() const override { return Engine.BorderWidth; }
    void SetFontBorder(int32_t v) override { Restyle(Engine.BorderWidth, v); }
    int32_t GetFontShadow() const override { return Engine.ShadowWidth; }
    void SetFontShadow(int32_t v) override { Restyle(Engine.ShadowWidth, v); }
    int32_t GetLineSpace() const override { return Engine.LineSpace; }
    void SetLineSpace(int32_t v) override;
    bool GetAntiAlias() const override { return Engine.Antialias != 0; }
    void SetAntiAlias(bool v) override;
    int32_t GetAlpha() const override { return Engine.GlobalAlpha; }
    void SetAlpha(int32_t v) override;
    int32_t GetDelay() const override { return Engine.FadeTime; }
    void SetDelay(int32_t v) override { Engine.FadeTime = std::max(0, v); }
    int32_t GetTextDelay() const override { return TextDelay; }
    void SetTextDelay(int32_t v) override;
    bool GetFontChangeabled() const override { return Engine.FontChangeable; }
    void SetFontChangeabled(bool v) override { Engine.FontChangeable = v; }
    void GetCaretPos(int32_t& x, int32_t& y) const override;
    int32_t GetCaretHeight() const override { return Engine.CaretHeight; }
    int32_t GetScrollY() const override { return ScrollY; }
    void SetScrollY(int32_t v) override;
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override;
    bool GetTextPaused() const override { return TextPaused; }
    void SetTextPaused(bool v) override;
    bool GetCaptureLink() const override { return CaptureLink; }
    void SetCaptureLink(bool v) override { CaptureLink = v; }
    std::string GetOnPlaying() const override { return OnPlaying; }
    void SetOnPlaying(const std::string& v) override { OnPlaying = v; }
    std::string GetOnPlayStart() const override { return OnPlayStart; }
    void SetOnPlayStart(const std::string& v) override { OnPlayStart = v; }
    std::string GetOnPlayEnd() const override { return OnPlayEnd; }
    void SetOnPlayEnd(const std::string& v) override { OnPlayEnd = v; }
    std::string GetOnLink() const override { return OnLink; }
    void SetOnLink(const std::string& v) override { OnLink = v; }
    std::string GetOnNotify() const override { return OnNotify; }
    void SetOnNotify(const std::string& v) override;
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }

    // ---- the frame
    bool Update() override;
    bool Animating() const override;
    TMivoControl* HitTest(int32_t x, int32_t y, uint32_t mask) override;
    void LButtonDown() override;
    void MouseMove() override;
    void MouseLeave() override;
    void Destroying() override;

  protected:
    void DrawSelf(TCustomDIBX& surface) override;
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  private:
    TWorldHost* WorldHost() const;
    void Restyle(int32_t& field, int32_t v);
    void UpdatePaused();
    void FreePages();
    void FirePageStart();
    void RegisterPage();
    void CommitHistory();
    void Notify(const std::string& value);
    // The pointer on the box, or (-1, -1) when links may not light.
    void Hover();
};

}  // namespace mivo
