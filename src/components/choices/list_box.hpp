#pragma once
// The mechanics of a list of text items that the player picks from, shared
// by the menu: items from the lines of a text, a frame of nine pictures
// around them, a scroll bar picture cut in seven parts, check marks, the
// item under the pointer or the keyboard cursor, scrolling by arrows, track,
// thumb and wheel, and the selection with its events. Never made on its own.
#include <array>
#include <string>
#include <vector>

#include "components/pictures/frame_player.hpp"
#include "components/pictures/image_list.hpp"
#include "components/world/mivo_control.hpp"
#include "text/tplabels.hpp"

namespace mivo {

class TMivoCustomListBox : public TMivoControl {
  public:
    // More lines than this are not made items: a runaway script or a damaged
    // record must not make millions of labels.
    static constexpr int32_t kMaxItems = 10000;
    static constexpr int32_t kRepeatDelay = 300;    // ms before an arrow repeats
    static constexpr int32_t kRepeatInterval = 50;  // ms between repeats

    // What a left press started.
    enum PressModes : int32_t {
        kIdle = -1,
        kThumb = 0,
        kUpArrow = 1,
        kDownArrow = 2,
        kTrackAbove = 3,
        kTrackBelow = 4,
        kItems = 5,
    };

    explicit TMivoCustomListBox(TMivoBaseList* owner);
    ~TMivoCustomListBox() override;

    // ---- fields, in declared order
    std::string Text;  // the items, one a line
    int32_t LineSpace = 0;
    int32_t Alpha = 255;  // of the box, the frame pictures, the highlight and the parts
    int32_t MarginX = 0, MarginY = 0;
    int32_t BorderWidth = 0, BorderColor = -1;
    int32_t RowCount = 1;  // rows shown
    // The frame pictures: 0 top-left, 1 top, 2 top-right, 3 left, 4 middle,
    // 5 right, 6 bottom-left, 7 bottom, 8 bottom-right.
    std::array<std::string, 9> BorderSources;
    // Phases of the repeated slices: horizontal for 1, 4, 7, vertical for 3,
    // 4, 5 (0 start, 1 centre, 2 end).
    std::array<uint8_t, 9> BorderHAlign{}, BorderVAlign{};
    std::string ScrollSource, CheckSource;
    int32_t TopIndex = 0;  // the first item shown
    uint8_t HAlign = 0;
    int32_t Hover = -1;  // the item under the pointer or the keyboard cursor
    int32_t DragOffset = 0;
    int32_t PressMode = kIdle;
    int32_t RepeatTime = 0, RepeatCountdown = 0;
    bool ArrowPressed = false, TrackPressed = false;
    std::string OnMapIn, OnMapOut, OnSelect;
    bool Paused = false;
    int32_t Index = -1;  // the item selected last
    int32_t Phase = 0;   // the menu's step (saved with the list)
    std::string OnIdle;
    TTpLabelList Labels, HoverLabels;  // one label per item, normal and under the pointer
    std::vector<uint8_t> Checked;
    bool NeedsLayout = false;

    // ---- items
    void SetText(const std::string& v) override;
    std::string GetText() const override { return Text; }
    int32_t GetCount() const override { return static_cast<int32_t>(items_.size()); }
    int32_t GetItemCount() const override { return GetCount(); }
    std::string GetItemText(int32_t i) const override;
    bool GetItemChecked(int32_t i) const override;
    void SetItemChecked(int32_t i, bool v) override;
    int32_t GetTopIndex() const override { return TopIndex; }
    void SetTopIndex(int32_t v) override;

    // ---- properties
    int32_t GetLineSpace() const override { return LineSpace; }
    void SetLineSpace(int32_t v) override { Relayout(LineSpace, v); }
    int32_t GetAlpha() const override { return Alpha; }
    void SetAlpha(int32_t v) override { Redraw(Alpha, v); }
    int32_t GetMarginX() const override { return MarginX; }
    void SetMarginX(int32_t v) override { Relayout(MarginX, v); }
    int32_t GetMarginY() const override { return MarginY; }
    void SetMarginY(int32_t v) override { Relayout(MarginY, v); }
    int32_t GetBorderWidth() const override { return BorderWidth; }
    void SetBorderWidth(int32_t v) override { Relayout(BorderWidth, v); }
    int32_t GetBorderColor() const override { return BorderColor; }
    void SetBorderColor(int32_t v) override { Redraw(BorderColor, v); }
    int32_t GetRowCount() const override { return RowCount; }
    void SetRowCount(int32_t v) override;
    std::string GetBorderSource(int i) const override;
    void SetBorderSource(int i, const std::string& v) override;
    int32_t GetBorderHAlign(int i) const override;
    void SetBorderHAlign(int i, int32_t v) override;
    int32_t GetBorderVAlign(int i) const override;
    void SetBorderVAlign(int i, int32_t v) override;
    std::string GetScrollSource() const override { return ScrollSource; }
    void SetScrollSource(const std::string& v) override;
    std::string GetCheckSource() const override { return CheckSource; }
    void SetCheckSource(const std::string& v) override;
    int32_t GetHAlign() const override { return HAlign; }
    void SetHAlign(int32_t v) override;
    std::string GetOnMapIn() const override { return OnMapIn; }
    void SetOnMapIn(const std::string& v) override { OnMapIn = v; }
    std::string GetOnMapOut() const override { return OnMapOut; }
    void SetOnMapOut(const std::string& v) override { OnMapOut = v; }
    std::string GetOnSelect() const override { return OnSelect; }
    void SetOnSelect(const std::string& v) override { OnSelect = v; }
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }
    int32_t GetIndex() const override { return Index; }
    void SetIndex(int32_t v) override { Index = v; }
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }
    // The size follows the items: a size set from outside lasts until the
    // next layout.
    void SetWidth(int32_t v) override;
    void SetHeight(int32_t v) override;
    // The typography: the font's name, size and smoothing serve both label
    // lists, the rest the normal or the hover labels.
    std::string GetFontName() const override { return Labels.FontName(); }
    void SetFontName(const std::string& v) override;
    int32_t GetFontHeight() const override { return Labels.FontSize(); }
    void SetFontHeight(int32_t v) override;
    bool GetAntiAlias() const override { return Labels.AntialiasLevel() != 0; }
    void SetAntiAlias(bool v) override;
    int32_t GetFontStyle() const override { return Labels.Style(); }
    void SetFontStyle(int32_t v) override;
    int32_t GetFontColor() const override { return Labels.TextColor(); }
    void SetFontColor(int32_t v) override;
    int32_t GetFontBorderColor() const override { return Labels.BorderColor(); }
    void SetFontBorderColor(int32_t v) override;
    int32_t GetFontShadowColor() const override { return Labels.ShadowColor(); }
    void SetFontShadowColor(int32_t v) override;
    int32_t GetFontBorder() const override { return Labels.BorderWidth(); }
    void SetFontBorder(int32_t v) override;
    int32_t GetFontShadow() const override { return Labels.ShadowWidth(); }
    void SetFontShadow(int32_t v) override;
    int32_t GetFontHoverColor() const override { return HoverLabels.TextColor(); }
    void SetFontHoverColor(int32_t v) override;
    int32_t GetFontHoverStyle() const override { return HoverLabels.Style(); }
    void SetFontHoverStyle(int32_t v) override;
    int32_t GetFontHoverBorder() const override { return HoverLabels.BorderWidth(); }
    void SetFontHoverBorder(int32_t v) override;
    int32_t GetFontHoverBorderColor() const override { return HoverLabels.BorderColor(); }
    void SetFontHoverBorderColor(int32_t v) override;
    int32_t GetFontHoverShadow() const override { return HoverLabels.ShadowWidth(); }
    void SetFontHoverShadow(int32_t v) override;
    int32_t GetFontHoverShadowColor() const override { return HoverLabels.ShadowColor(); }
    void SetFontHoverShadowColor(int32_t v) override;

    // ---- geometry (base coordinates)
    // Widest of the left, right slices; tallest of the top, bottom ones.
    int32_t LeftW() const;
    int32_t RightW() const;
    int32_t TopH() const;
    int32_t BottomH() const;
    int32_t ItemHeight() const;
    int32_t ScrollW() const { return scroll_w_; }
    int32_t ScrollH() const { return scroll_h_; }
    int32_t CheckW() const { return check_w_; }
    int32_t CheckH() const { return check_h_; }
    // More items than rows: the scroll bar takes its column.
    bool HasScrollBar() const { return RowCount < GetCount(); }
    // The scroll bar is shown and answers the pointer.
    virtual bool ScrollBarShown() const { return HasScrollBar(); }
    // The item under a base point: −1 outside the rows (it may name an item
    // beyond the last one, which has no text).
    int32_t ItemAt(int32_t x, int32_t y) const;
    // The largest TopIndex.
    int32_t MaxTopIndex() const;
    // Width and height from the items, the frame and the parts, now.
    void Layout();
    void LayoutIfNeeded() {
        if (NeedsLayout) Layout();
    }

    // ---- choosing
    void SetHover(int32_t h);
    // The item under the hover becomes the selection ("@SelStr", "@SelIndex"
    // and the select event).
    virtual void Select();

    // ---- input
    void LButtonDown() override;
    void LButtonUp() override;
    void MouseMove() override;
    void MouseLeave() override;
    void CapturedMove() override;
    void WheelTurned(bool down) override;
    void KeyRepeat() override;

    bool Update() override;
    bool Animating() const override;
    void ReleaseSurfaces() override;
    void RestoreSurfaces() override;
    void Destroying() override;

  protected:
    void DrawSelf(TCustomDIBX& surface) override;
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;
    // The size layout found: a menu keeps a closed one at height 0.
    virtual void ApplyLayout(int32_t width, int32_t height);
    // Steps the animated frame pictures (redraws when a frame changes).
    void StepBorderFrames();
    // Tells the game what was chosen.
    void ReportSelection(const std::string& text, int32_t index);
    bool ListPaused() const { return Paused; }

  private:
    struct Bar {
        int32_t x = 0, top = 0, bottom = 0;  // the column, arrows included
        int32_t thumb = 0;                   // the thumb's top
        int32_t span = 0;                    // what the thumb travels
    };
    Bar ScrollBarGeometry() const;
    // x0, y0 and W of the rows.
    void RowGeometry(int32_t& x0, int32_t& y0, int32_t& w) const;
    void Relayout(int32_t& field, int32_t v);
    void Redraw(int32_t& field, int32_t v);
    void LoadPicture(TMivoImageList& list, const std::string& file);
    void PartsChanged();
    // The list's keys of this frame: the keyboard cursor and the scroll.
    void MoveByKeys();
    // One step of a pressed arrow or track.
    void ScrollStep();
    bool PointerOverPressedPart() const;
    void DragThumb(int32_t y);
    // A setting of the labels changed their size.
    void LabelsChanged() {
        NeedsLayout = true;
        Invalidate();
    }
    // A setting that both label lists share.
    template <class F>
    void BothLists(F f) {
        f(Labels);
        f(HoverLabels);
        LabelsChanged();
    }
    void DrawFrame(TCustomDIBX& s, const TRect& area);
    void DrawScrollBar(TCustomDIBX& s);
    void DrawRows(TCustomDIBX& s);

    std::vector<std::string> items_;
    std::array<TMivoImageList, 9> borders_;
    std::array<TFramePlayer, 9> border_players_;
    std::array<TPoint, 9> slices_{};  // (width, height) of each frame picture
    TMivoImageList scroll_, check_;
    int32_t scroll_w_ = 0, scroll_h_ = 0, check_w_ = 0, check_h_ = 0;
};

}  // namespace mivo
