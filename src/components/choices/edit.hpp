#pragma once
// The edit: a one-line text field the player types into (a name entry),
// drawn by the player itself over the component's rectangle: its text in
// the field's font and colours, the caret, a selection made with the mouse
// or Shift and the keys, word jumps with Ctrl, the clipboard, one step of
// undo, and an input method's composition shown underlined at the caret
// until it is committed. Like a window of its own over the game, it is shown
// only while it lies on the current base with its centre uncovered, and
// while it holds the keyboard the keys are its own, not the game's: a key
// goes down as OnNotify with [the key's code, the text].
//
// The memo (memo.hpp) is the same field with several lines.
#include <string>
#include <vector>

#include "components/world/mivo_control.hpp"
#include "components/world/typing.hpp"
#include "graphics/dibx.hpp"
#include "text/edit_buffer.hpp"
#include "text/edit_lines.hpp"

namespace mivo {

class TFontPixelManager;

class TMivoEdit : public TMivoControl, public TTypingTarget {
  public:
    static constexpr int32_t kMarginX = 2;  // between the edge and the text
    static constexpr int32_t kMarginY = 1;
    static constexpr int32_t kBlinkMs = 530;               // the caret's half period
    static constexpr int32_t kDefaultColour = 0xFFFFFF;    // the field where Color is none
    static constexpr int32_t kSelectionColour = 0xD77800;  // the selection's ground
    static constexpr int32_t kSelectedTextColour = 0xFFFFFF;
    static constexpr int32_t kDisabledTextColour = 0x6D6D6D;

    explicit TMivoEdit(TMivoBaseList* owner) : TMivoEdit(owner, false) {}

    int32_t GetCompoType() const override { return LT_EDIT; }

    // ---- fields, in the order of the saved record
    bool Paused = false;  // disabled: greyed, no keyboard, no mouse
    TEditBuffer Buffer;   // the text, the caret and the selection
    std::string FontName;
    int32_t FontHeight = 12;  // as written; a negative height reads as its size
    uint8_t FontStyle = 0;
    int32_t FontColor = 0;
    bool ReadOnly = false;
    std::string OnNotify;
    // ---- the field as shown
    bool NativeShown = false;           // shown and taking input (the placement rule)
    bool HasInput = false;              // holds the keyboard
    bool CaretOn = true;                // the blinking caret's phase
    std::vector<uint16_t> Composition;  // an input method's composition, not yet text
    int32_t CompositionCaret = 0;

    // ---- properties
    std::string GetText() const override;
    void SetText(const std::string& v) override;
    std::string GetFontName() const override { return FontName; }
    void SetFontName(const std::string& v) override;
    int32_t GetFontHeight() const override { return FontHeight < 0 ? -FontHeight : FontHeight; }
    void SetFontHeight(int32_t v) override;
    int32_t GetFontStyle() const override { return FontStyle; }
    void SetFontStyle(int32_t v) override;
    int32_t GetFontColor() const override { return FontColor; }
    void SetFontColor(int32_t v) override;
    bool GetReadOnly() const override { return ReadOnly; }
    void SetReadOnly(bool v) override;
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override;
    std::string GetOnNotify() const override { return OnNotify; }
    void SetOnNotify(const std::string& v) override { OnNotify = v; }
    int32_t GetHandleKey() const override { return 1; }
    void SetHandleKey(int32_t v) override { (void)v; }
    // Visibility, the parent, and every change of place or size (which all
    // come to BoundsChanged) place the field again.
    void SetVisible(bool v) override;
    void SetParent(TMivoControl* parent) override;
    void BoundsChanged() override;

    // ---- the field over the game
    // Shows the field when it is visible, its parent is, it lies on the
    // current base and the topmost control at its centre is itself; a field
    // so shown takes the keyboard.
    void PlaceNative();
    bool ShownByPlacement() const;
    void FocusEntered() override;
    void FocusLeft() override;

    // ---- typing
    TTypingTarget* AsTypingTarget() override { return this; }
    bool TakesTyping() const override { return HasInput && NativeShown && !Paused; }
    void Typed(const TTypedInput& input) override;

    // ---- mouse
    void LButtonDown() override;
    void LButtonUp() override;
    void MouseMove() override;

    bool Update() override;
    bool Animating() const override;
    void Destroying() override;
    void RestoreSurfaces() override;

    // ---- layout, for the drawing and the tests
    int32_t LineHeight() const;
    // The text's rectangle on the base (inside the margins and, for a memo,
    // left of its scroll bar).
    TRect TextRect() const;
    const TEditLines& Lines() const { return lines_; }
    // Where a caret position is drawn: its left edge and its line's top.
    TPoint CaretPoint() const;
    // The caret position nearest a base point, and nearest an x on a line.
    size_t PositionAt(int32_t x, int32_t y) const;
    size_t PositionOnLine(size_t line, int32_t x) const;
    int64_t ScrollX() const { return scroll_x_; }
    size_t TopLine() const { return top_line_; }

  protected:
    TMivoEdit(TMivoBaseList* owner, bool multi_line);

    void DrawSelf(TCustomDIBX& surface) override;
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;
    // The memo's own fields in its record (its alignment).
    virtual void SaveAlignment(TStream& s) const { (void)s; }
    virtual void LoadAlignment(TStream& s) { (void)s; }

    // ---- what the memo changes
    virtual int32_t ScrollBarWidth() const { return 0; }
    virtual void DrawScrollBar(TCustomDIBX& surface) { (void)surface; }
    // A press on the scroll bar: true when it took the press.
    virtual bool PressScrollBar(int32_t x, int32_t y) {
        (void)x, (void)y;
        return false;
    }
    // Where a line starts within the text's width (the memo aligns).
    virtual int64_t LineOffset(const TEditLine& line) const {
        (void)line;
        return 0;
    }
    // A key the field handles after OnNotify went out.
    virtual void EditKey(int32_t key, bool shift, bool ctrl);

    // ---- for the memo
    TFontPixelManager* Fonts() const;
    int32_t VisibleLines() const;
    size_t MaxTopLine() const;
    void SetTopLine(size_t line);
    void MoveCaretTo(size_t pos, bool extend);
    // A change of the buffer: advances, lines, the scroll, a redraw.
    void Apply(const std::optional<TEditChange>& change);
    void KeepCaretVisible();
    // Redraws lines [first, last) where they show (the memo's scroll bar
    // too when they run to the end), or the caret.
    void InvalidateLines(size_t first, size_t last);
    void InvalidateCaret();

    // The field does not show the pointer's events: it takes the mouse.
    bool drag_selecting_ = false;
    size_t top_line_ = 0;  // the memo's first line shown

  private:
    void SetNativeShown(bool v);
    void TakeInput();
    void ReleaseInput();
    void ResetBlink();
    void TellCaret();
    void Remeasure();
    void Relayout();
    int32_t Advance(uint16_t code) const;
    std::string Face() const;
    int32_t TextColour() const;
    void DrawLine(TCustomDIBX& s, size_t index, const TRect& text, const TRect& area);
    void Copy();
    void Paste();

    std::vector<int32_t> advances_;  // per character of the buffer
    TEditLines lines_;
    mutable std::string text_;  // the buffer's text, made when asked
    mutable bool text_known_ = false;
    int64_t scroll_x_ = 0;  // the edit's horizontal scroll
    int32_t blink_ms_ = 0;
    int64_t width_laid_ = -1;                           // the wrap width the lines were made for
    TDIBX line_colour_{0, 0, 8}, line_alpha_{0, 0, 8};  // one line's glyphs
};

}  // namespace mivo
