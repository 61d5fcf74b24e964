#pragma once
// The glyphs of the text engine: what a text is made of (characters,
// pictures, variables, line ends and the control marks), and what layout
// makes of them (rows, pages, indent fillers). A text's own glyphs are owned
// by its engine in text order; the characters of a variable's value belong
// to the variable; rows and pages point at glyphs they do not own.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/rect.hpp"
#include "script/mivo_parser.hpp"
#include "text/word_host.hpp"

namespace mivo {

struct TDecorate;
class TStream;
class TTpWord;
class TWdRow;
class TWdPage;

enum class WdType : uint8_t {
    Char,       // TWdChar
    VarChar,    // TWdVarChar
    Space,      // TWdSpace
    Img,        // TWdImg
    Return,     // TWdOpeReturn
    VarReturn,  // TWdVarReturn
    Align,      // TWdOpeAlign
    Indent,     // TWdOpeIndent
    Undent,     // TWdOpeUndent
    Event,      // TWdOpeEvent
    Var,        // TWdOpeVar
    HistChar,   // TWdOpeHistChar
    Row,        // TWdRow
    Page,       // TWdPage
};

// Alignments of rows: 1 left, 2 right, 3 centre.
enum : uint8_t { kAlignLeft = 1, kAlignRight = 2, kAlignCenter = 3 };
// Vertical alignment of a picture in its row, as compiled blocks store it.
enum : uint8_t { kImgCenter = 3, kImgTop = 4, kImgBottom = 5 };

class TWdGlyph {
  public:
    explicit TWdGlyph(WdType t) : type(t) {}
    virtual ~TWdGlyph() = default;
    TWdGlyph(const TWdGlyph&) = delete;
    TWdGlyph& operator=(const TWdGlyph&) = delete;

    // A copy of what the text says (not what layout made of it).
    virtual std::unique_ptr<TWdGlyph> Clone() const = 0;

    bool IsChar() const { return type == WdType::Char || type == WdType::VarChar; }
    bool IsReal() const { return IsChar() || type == WdType::Img; }
    bool IsReturn() const { return type == WdType::Return || type == WdType::VarReturn; }
    bool IsVar() const { return type == WdType::Var || type == WdType::HistChar; }
    // Milliseconds (at text speed 256) the reveal waits after the glyph.
    virtual int32_t Wait() const { return 0; }

    const WdType type;
    TDecorate* deco = nullptr;  // the engine's; null for glyphs without a look
    TWdRow* row = nullptr;      // set by layout
    int32_t pos = 0;  // index in the engine's glyph list (a variable's characters: the variable's)
    // Set by layout: the cell in the box (top-left, size).
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// A glyph that shows something: it fades in when revealed.
class TWdReal : public TWdGlyph {
  public:
    using TWdGlyph::TWdGlyph;
    int32_t Wait() const override { return wait; }

    int32_t wait = 0;
    std::string link;      // the link target; empty for none
    int32_t alpha = 255;   // 0 hidden .. 255 fully shown
    int32_t link_id = -1;  // the link group on its page (set by layout)
    TRect drawn;           // what rendering covered, in the box

  protected:
    void CopyTo(TWdReal& o) const {
        o.deco = deco;
        o.wait = wait;
        o.link = link;
    }
};

class TWdChar : public TWdReal {
  public:
    explicit TWdChar(uint16_t c, WdType t = WdType::Char) : TWdReal(t), code(c) {}
    std::unique_ptr<TWdGlyph> Clone() const override {
        auto g = std::make_unique<TWdChar>(code);
        CopyTo(*g);
        return g;
    }
    uint16_t code;
};

class TWdOpeVar;

// A character of a variable's value.
class TWdVarChar : public TWdChar {
  public:
    TWdVarChar(uint16_t c, TWdOpeVar* v) : TWdChar(c, WdType::VarChar), owner(v) {}
    TWdOpeVar* owner;
};

// The filler at the start of an indented row.
class TWdSpace : public TWdGlyph {
  public:
    explicit TWdSpace(int32_t w) : TWdGlyph(WdType::Space) { width = w; }
    std::unique_ptr<TWdGlyph> Clone() const override { return std::make_unique<TWdSpace>(width); }
};

class TWdImg : public TWdReal {
  public:
    TWdImg() : TWdReal(WdType::Img) {}
    std::unique_ptr<TWdGlyph> Clone() const override {
        auto g = std::make_unique<TWdImg>();
        CopyTo(*g);
        g->source = source;
        g->valign = valign;
        return g;
    }
    std::string source;
    uint8_t valign = kImgBottom;
    std::unique_ptr<TWordPicture> picture;  // loaded when the text is prepared
    int frame = 0;
    int32_t frame_time = 0;
};

class TWdOpeReturn : public TWdGlyph {
  public:
    explicit TWdOpeReturn(bool c, WdType t = WdType::Return) : TWdGlyph(t), clear(c) {}
    std::unique_ptr<TWdGlyph> Clone() const override {
        return std::make_unique<TWdOpeReturn>(clear);
    }
    bool clear;  // the line end also ends the page
};

// A line end inside a variable's value.
class TWdVarReturn : public TWdOpeReturn {
  public:
    explicit TWdVarReturn(TWdOpeVar* v) : TWdOpeReturn(false, WdType::VarReturn), owner(v) {}
    TWdOpeVar* owner;
};

class TWdOpeAlign : public TWdGlyph {
  public:
    explicit TWdOpeAlign(uint8_t a) : TWdGlyph(WdType::Align), align(a) {}
    std::unique_ptr<TWdGlyph> Clone() const override {
        return std::make_unique<TWdOpeAlign>(align);
    }
    uint8_t align;
};

class TWdOpeIndent : public TWdGlyph {
  public:
    TWdOpeIndent() : TWdGlyph(WdType::Indent) {}
    std::unique_ptr<TWdGlyph> Clone() const override { return std::make_unique<TWdOpeIndent>(); }
};

class TWdOpeUndent : public TWdGlyph {
  public:
    TWdOpeUndent() : TWdGlyph(WdType::Undent) {}
    std::unique_ptr<TWdGlyph> Clone() const override { return std::make_unique<TWdOpeUndent>(); }
};

class TWdOpeEvent : public TWdGlyph {
  public:
    TWdOpeEvent(std::string v, bool e) : TWdGlyph(WdType::Event), value(std::move(v)), end(e) {}
    std::unique_ptr<TWdGlyph> Clone() const override {
        return std::make_unique<TWdOpeEvent>(value, end);
    }
    int32_t Wait() const override { return end ? 1 : 0; }
    std::string value;
    bool end;  // read from a compiled block with a leading 0x01
};

// A variable: an expression whose value is shown where it stands.
class TWdOpeVar : public TWdGlyph {
  public:
    explicit TWdOpeVar(WdType t = WdType::Var) : TWdGlyph(t) {}
    std::unique_ptr<TWdGlyph> Clone() const override {
        auto g = std::make_unique<TWdOpeVar>(type);
        CopyTo(*g);
        return g;
    }
    int32_t Wait() const override { return wait; }
    // The text the captured values are kept under.
    const std::string& Key() const { return text; }

    int32_t wait = 0;
    std::string link;
    std::string text;                               // the expression's source
    std::unique_ptr<script::TMivoParser> compiled;  // made from text, or read from an old block
    bool stored = false;  // compiled was read from a block (text is derived)
    // While prepared: the value shown (when there is one) and its glyphs
    // (TWdVarChar, TWdVarReturn).
    std::optional<std::string> value;
    std::vector<std::unique_ptr<TWdGlyph>> expansion;
    bool prepared = false;

  protected:
    void CopyTo(TWdOpeVar& o) const {
        o.deco = deco;
        o.wait = wait;
        o.link = link;
        o.text = text;
        o.stored = stored;
        if (compiled) {
            o.compiled = std::make_unique<script::TMivoParser>();
            o.compiled->Assign(*compiled);
        }
    }
};

// A variable shown only when the history is shown.
class TWdOpeHistChar : public TWdOpeVar {
  public:
    TWdOpeHistChar() : TWdOpeVar(WdType::HistChar) {}
};

// A glyph made of glyphs.
class TWdComposite : public TWdGlyph {
  public:
    using TWdGlyph::TWdGlyph;
};

// One line: its glyphs in order, left to right.
class TWdRow : public TWdComposite {
  public:
    TWdRow() : TWdComposite(WdType::Row) {}
    std::unique_ptr<TWdGlyph> Clone() const override { return nullptr; }

    std::vector<TWdGlyph*> glyphs;
    std::unique_ptr<TWdSpace> indent;  // the filler glyphs[0] points at, when indented
    uint8_t align = kAlignLeft;
    int32_t left = 0, right = 0;  // the limits (right 0 with no width limit)
    int32_t content_width = 0;    // sum of the glyph widths

    // Moves the row and its glyphs down.
    void Shift(int32_t dy);
};

// Areas of the box that rows keep clear of: pictures that float at a side
// narrow the rows beside them.
class TWdClipList {
  public:
    void Add(const TRect& area) { areas_.push_back(area); }
    void Clear() { areas_.clear(); }
    bool Empty() const { return areas_.empty(); }
    // The limits of a row whose top is at y, in a box of that width: an area
    // touching the left edge pushes the left limit right, any other pulls
    // the right limit left.
    void Limits(int32_t y, int32_t box_width, int32_t& left, int32_t& right) const {
        left = 0;
        right = box_width;
        for (const TRect& a : areas_) {
            if (y < a.top || y >= a.bottom) continue;
            if (a.left <= 0)
                left = std::max(left, a.right);
            else
                right = std::min(right, a.left);
        }
    }

  private:
    std::vector<TRect> areas_;
};

struct TWordStep {
    bool finished = false;  // the page has just finished
    std::string text;       // the characters revealed (a picture as '*')
};

// One page of rows, with its reveal.
class TWdPage : public TWdComposite {
  public:
    explicit TWdPage(TTpWord& owner) : TWdComposite(WdType::Page), word(owner) {}
    ~TWdPage() override;
    std::unique_ptr<TWdGlyph> Clone() const override { return nullptr; }

    // (Re)starts showing the page: from its beginning (every glyph hidden,
    // the reveal at the first glyph) or as it stands; renders its glyphs.
    void Start(bool from_beginning);
    // One frame of ms milliseconds of the reveal.
    TWordStep Step(int32_t ms);
    // Paints the shown glyphs onto the target, the box at the engine's
    // drawing offset, cut to clip.
    void Paint(TCustomDIBX& target, const TRect& clip);
    // The pointer over the box ((-1, -1): none); a link under it lights up.
    void SetHover(int32_t px, int32_t py);
    // The link under a point of the box: its target and its text.
    bool LinkAt(int32_t px, int32_t py, std::string* target, std::string* text) const;
    bool Revealing() const;
    bool Finished() const { return finished; }
    void SetScroll(int32_t offset);
    int32_t Scroll() const { return scroll; }
    // The text of the page: its characters, a line end between rows.
    std::string PlainText() const;
    // Gathers neighbouring glyphs of one link target into link groups.
    void Relink();
    // The reveal's state (Algorithm of the saved message box).
    void SaveState(TStream& s) const;
    void LoadState(TStream& s);

    TTpWord& word;
    std::vector<std::unique_ptr<TWdRow>> rows;
    int32_t first_pos = 0, last_pos = -1;  // the engine positions it covers
    int32_t page_height = 0;

    // ---- reveal state
    int32_t scroll = 0;
    int32_t next_row = 0, next_glyph = 0;
    int32_t budget = 0;
    int32_t fade_counter = 0;
    std::vector<TWdReal*> fading;
    std::vector<TWdImg*> animated;
    std::string pending_events;
    int32_t start_delay = 0;
    bool finished = false;
    bool events_passed = false;
    int32_t hover_link = -1;

  private:
    TWdGlyph* NextGlyph() const;
    void Advance();
    void MoveCaret();
};

}  // namespace mivo
