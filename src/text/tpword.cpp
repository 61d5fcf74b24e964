// The engine's glyph list: markup and compiled blocks into glyphs, copies
// between engines, variables and their captured values.
#include "text/tpword.hpp"

#include <algorithm>
#include <charconv>

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "text/font_aliases.hpp"
#include "text/markup.hpp"
#include "text/tag_state.hpp"
#include "text/text_block.hpp"

namespace mivo {

namespace {

// A whole decimal number, or nothing.
std::optional<int32_t> Decimal(const std::string* s) {
    // Yields nothing for null, empty or partly numeric text. A leading '+' is skipped by hand
    // because from_chars rejects it. For example, "+12" gives 12, "-5" gives -5, and "12px" gives
    // nothing, because parsing stops before the end.
    if (!s || s->empty()) return std::nullopt;
    const char* b = s->data();
    const char* e = b + s->size();
    if (*b == '+') ++b;
    int32_t v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e) return std::nullopt;
    return v;
}

// "#RRGGBB" as 0x00BBGGRR, or nothing.
std::optional<int32_t> Colour(const std::string* s) {
    // Only exactly seven characters are accepted. The red and blue bytes are swapped, so "#102030"
    // parses to 0x102030 and returns 0x302010.
    if (!s || s->size() != 7 || (*s)[0] != '#') return std::nullopt;
    uint32_t rgb = 0;
    auto [p, ec] = std::from_chars(s->data() + 1, s->data() + 7, rgb, 16);
    if (ec != std::errc() || p != s->data() + 7) return std::nullopt;
    return int32_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// A glyph read from markup with the look it takes (given its record when
// the text is complete).
struct Pending {
    std::unique_ptr<TWdGlyph> glyph;
    // Empty for control marks; otherwise a copy of the tag state's look taken when the glyph was
    // read, so later tags do not change it.
    std::optional<TDecorate> look;
};

// Walks the markup tokens once, keeping the open tags' state in st_ and collecting glyphs into
// out_. Build moves out_ away, so each builder serves a single markup.
class MarkupBuilder {
  public:
    explicit MarkupBuilder(int32_t default_wait) : st_(default_wait) {}

    std::vector<Pending> Build(std::string_view markup) {
        for (MarkupToken& t : TokenizeMarkup(JoinMarkupLines(markup))) {
            // A tag that does not parse is shown as plain text.
            if (t.kind == MarkupToken::Ignored) continue;
            TTag tag;
            if (t.kind == MarkupToken::Tag && ParseTag(t.text, tag))
                Apply(tag);
            else
                Text(t.text);
        }
        return std::move(out_);
    }

  private:
    template <class T>
    T& Add(std::unique_ptr<T> g, bool with_look) {
        // The reference is taken before ownership moves into out_. It stays valid when out_ grows,
        // because the glyph lives behind its unique_ptr.
        T& ref = *g;
        Pending p{std::move(g), std::nullopt};
        if (with_look) p.look = st_.Look();
        out_.push_back(std::move(p));
        return ref;
    }

    void Text(const std::string& text) {
        // Steps by Shift_JIS character length, so a double-byte character becomes one TWdChar
        // holding its 16-bit code.
        for (size_t i = 0; i < text.size(); i += sjis::CharLen(text, i)) {
            TWdChar& c = Add(std::make_unique<TWdChar>(sjis::CodeAt(text, i)), true);
            c.link = st_.link;
            c.wait = st_.wait.Top();
        }
    }

    void Style(uint8_t bit, bool on) {
        // Bits are not counted: B 1, I 2, U 4, S 8. One closing tag clears its bit however many
        // opening tags came before.
        st_.style = on ? uint8_t(st_.style | bit) : uint8_t(st_.style & ~bit);
    }

    void Font(const TTag& tag) {
        // Every stack is pushed even when its attribute is absent, repeating the current top. This
        // keeps each /FONT's seven pops paired with one FONT.
        st_.size.Push(Decimal(tag.Find("SIZE")).value_or(st_.size.Top()));
        st_.color.Push(Colour(tag.Find("COLOR")).value_or(st_.color.Top()));
        st_.border_color.Push(Colour(tag.Find("BCOLOR")).value_or(st_.border_color.Top()));
        st_.shadow_color.Push(Colour(tag.Find("SCOLOR")).value_or(st_.shadow_color.Top()));
        const std::string* name = tag.Find("NAME");
        st_.font_name.Push(name ? *name : st_.font_name.Top());
        // An absent attribute keeps the current width. A present one that is not a number gives 1,
        // and negatives clamp to 0: BORDER="x" gives 1, BORDER="-3" gives 0.
        auto width = [&](const char* attribute, const TIntStack& stack) {
            const std::string* v = tag.Find(attribute);
            if (!v) return stack.Top();
            return std::max(0, Decimal(v).value_or(1));
        };
        st_.border.Push(width("BORDER", st_.border));
        st_.shadow.Push(width("SHADOW", st_.shadow));
    }

    void EndFont() {
        st_.size.Pop();
        st_.color.Pop();
        st_.border_color.Pop();
        st_.shadow_color.Pop();
        st_.font_name.Pop();
        st_.border.Pop();
        st_.shadow.Pop();
    }

    static uint8_t AlignOf(const std::string* v) {
        // Compared in upper case, so "center" works. A missing or unknown value means left.
        const std::string a = v ? sjis::UpperCase(*v) : std::string();
        return a == "RIGHT" ? kAlignRight : a == "CENTER" ? kAlignCenter : kAlignLeft;
    }

    template <class T>
    void Variable(const std::string* expression) {
        // A tag without its attribute makes no glyph.
        if (!expression) return;
        T& v = Add(std::make_unique<T>(), true);
        v.text = *expression;
        v.wait = st_.wait.Top();
        v.link = st_.link;
    }

    // Tags not listed here are dropped without a glyph.
    void Apply(const TTag& tag) {
        const std::string& n = tag.name;
        if (n == "A") {
            const std::string* href = tag.Find("HREF");
            // The throw comes from Build, before AppendMarkup appends anything.
            if (!href) throw Error("<A>タグにHREF値がありません");
            st_.link = *href;
        } else if (n == "/A") {
            st_.link.clear();
        } else if (n == "B" || n == "/B") {
            Style(1, n[0] != '/');
        } else if (n == "I" || n == "/I") {
            Style(2, n[0] != '/');
        } else if (n == "U" || n == "/U") {
            Style(4, n[0] != '/');
        } else if (n == "S" || n == "/S") {
            Style(8, n[0] != '/');
        } else if (n == "FONT") {
            Font(tag);
        } else if (n == "/FONT") {
            EndFont();
        } else if (n == "NOBR" || n == "/NOBR") {
            st_.no_break = n[0] != '/';
        } else if (n == "RUBY") {
            const std::string* v = tag.Find("VALUE");
            st_.ruby = v ? *v : std::string();
        } else if (n == "/RUBY") {
            st_.ruby.clear();
        } else if (n == "DIV") {
            st_.align.Push(AlignOf(tag.Find("ALIGN")));
            Add(std::make_unique<TWdOpeAlign>(uint8_t(st_.align.Top())), false);
        } else if (n == "/DIV") {
            st_.align.Pop();
            // The Align glyph carries the restored enclosing alignment, so rows after the closing
            // tag return to it.
            Add(std::make_unique<TWdOpeAlign>(uint8_t(st_.align.Top())), false);
        } else if (n == "INDENT") {
            Add(std::make_unique<TWdOpeIndent>(), false);
        } else if (n == "UNDENT") {
            Add(std::make_unique<TWdOpeUndent>(), false);
        } else if (n == "BR") {
            // A BR with CLEAR, like the CLEAR tag, makes a line end that also ends the page.
            Add(std::make_unique<TWdOpeReturn>(tag.Has("CLEAR")), false);
        } else if (n == "CLEAR") {
            Add(std::make_unique<TWdOpeReturn>(true), false);
        } else if (n == "EVENT") {
            const std::string* v = tag.Find("VALUE");
            std::string value = v ? *v : std::string();
            // END is carried as a leading 0x01 byte of the value; the glyph's end flag is false
            // here.
            if (tag.Has("END")) value.insert(0, 1, '\x01');
            Add(std::make_unique<TWdOpeEvent>(std::move(value), false), false);
        } else if (n == "WAIT") {
            // A missing or non-numeric VALUE repeats the current wait, so the matching /WAIT still
            // pops a pushed entry.
            st_.wait.Push(Decimal(tag.Find("VALUE")).value_or(st_.wait.Top()));
        } else if (n == "/WAIT") {
            st_.wait.Pop();
        } else if (n == "VAR") {
            Variable<TWdOpeVar>(tag.Find("NAME"));
        } else if (n == "HISTCHAR") {
            Variable<TWdOpeHistChar>(tag.Find("VALUE"));
        } else if (n == "IMG") {
            const std::string* src = tag.Find("SRC");
            // IMG without SRC makes no glyph. ALIGN is case-insensitive and defaults to bottom.
            if (!src) return;
            TWdImg& m = Add(std::make_unique<TWdImg>(), false);
            m.source = *src;
            const std::string* a = tag.Find("ALIGN");
            const std::string v = a ? sjis::UpperCase(*a) : std::string();
            m.valign = v == "CENTER" ? kImgCenter : v == "TOP" ? kImgTop : kImgBottom;
            m.link = st_.link;
            m.wait = st_.wait.Top();
        }
    }

    TTagValList st_;
    std::vector<Pending> out_;
};

// The value of a captured line "key=value", or nothing.
std::optional<std::string> Captured(const std::string& values, const std::string& key) {
    // Lines end at CR or LF, so a CR LF pair leaves an empty line between records, which is
    // skipped. The key must be followed directly by '=', and the first match wins. With
    // "a=1\r\nab=2", key "ab" gives "2"; a line "ab=" gives "".
    size_t i = 0;
    while (i < values.size()) {
        size_t end = values.find_first_of("\r\n", i);
        if (end == std::string::npos) end = values.size();
        if (end - i > key.size() && values.compare(i, key.size(), key) == 0 &&
            values[i + key.size()] == '=')
            return values.substr(i + key.size() + 1, end - i - key.size() - 1);
        i = end + 1;
    }
    return std::nullopt;
}

}  // namespace

TTpWord::TTpWord(TWordHost* host) : FontName(kGothicFace), host_(host) {}

TTpWord::~TTpWord() = default;

void TTpWord::Clear() {
    glyphs_.clear();
    decos_.Clear();
    values_.clear();
    // The rendered page's rows point at glyphs just destroyed, so the pointer is dropped.
    rendered_ = nullptr;
}

void TTpWord::Append(std::unique_ptr<TWdGlyph> g) {
    // The position is the index the glyph is about to take.
    g->pos = GlyphCount();
    glyphs_.push_back(std::move(g));
}

void TTpWord::SetText(std::string_view markup) {
    Clear();
    AppendMarkup(markup);
}

void TTpWord::AppendMarkup(std::string_view markup) {
    std::vector<Pending> read =
        MarkupBuilder(host_ ? host_->DefaultWait() : kDefaultCharWait).Build(markup);
    for (Pending& p : read) {
        // Equal looks share one decoration of the engine's list. Build has finished before this
        // loop, so a raised error appends nothing, though SetText has already cleared the engine.
        if (p.look) p.glyph->deco = decos_.Use(*p.look);
        Append(std::move(p.glyph));
    }
}

void TTpWord::LoadBlock(std::string_view bytes, const std::string& source) {
    // The block is read fully before anything is absorbed or appended.
    TextBlockContents block = ReadTextBlock(bytes, source);
    decos_.Absorb(std::move(block.decorations));
    for (auto& g : block.glyphs) Append(std::move(g));
}

std::string TTpWord::SaveBlock(int32_t version) const {
    return WriteTextBlock(version, decos_, glyphs_);
}

void TTpWord::CopyGlyphs(const TTpWord& from, int32_t first, int32_t last) {
    const int32_t n = from.GlyphCount();
    // last below 0 or past the end becomes the last glyph, and first is clamped to 0. Copying
    // positions 3..-1 of a 10-glyph engine appends its glyphs 3..9. When first is greater than
    // last, nothing is copied.
    if (last < 0 || last >= n) last = n - 1;
    for (int32_t i = std::max(0, first); i <= last; ++i) {
        const TWdGlyph& src = from.Glyph(i);
        std::unique_ptr<TWdGlyph> g = src.Clone();
        // Decorations are looked up again in this engine's list, since the source's pointers
        // belong to the other engine.
        g->deco = src.deco ? decos_.Use(*src.deco) : nullptr;
        Append(std::move(g));
    }
}

std::string TTpWord::CollectValues(const TWdPage& page) const {
    std::string out;
    for (const auto& row : page.rows)
        for (const TWdGlyph* g : row->glyphs) {
            if (!g->IsVar()) continue;
            const auto& v = static_cast<const TWdOpeVar&>(*g);
            if (!v.prepared || !v.value) continue;
            std::string value = *v.value;
            // CR becomes 0x01 so each value stays on one line for Captured. Expand turns it back.
            std::replace(value.begin(), value.end(), '\r', '\x01');
            out += v.Key() + "=" + value + "\r\n";
        }
    return out;
}

void TTpWord::Prepare(int32_t from, int32_t to, bool history_vars) {
    // The range stops before to.
    if (to < 0 || to > GlyphCount()) to = GlyphCount();
    for (int32_t i = std::max(0, from); i < to; ++i) {
        TWdGlyph& g = Glyph(i);
        if (g.IsVar()) {
            auto& v = static_cast<TWdOpeVar&>(g);
            // Earlier results are dropped first, so preparing twice does not duplicate glyphs. A
            // history variable that is not expanded is still marked prepared, with no value.
            v.expansion.clear();
            v.value.reset();
            v.prepared = true;
            if (g.type == WdType::Var || history_vars) Expand(v);
        } else if (g.type == WdType::Img) {
            auto& m = static_cast<TWdImg&>(g);
            // Pictures are loaded once and kept; Release does not unload them.
            if (!m.picture && host_) m.picture = host_->LoadPicture(m.source);
        }
    }
}

void TTpWord::Release(int32_t from, int32_t to) {
    if (to < 0 || to > GlyphCount()) to = GlyphCount();
    for (int32_t i = std::max(0, from); i < to; ++i) {
        TWdGlyph& g = Glyph(i);
        if (!g.IsVar()) continue;
        auto& v = static_cast<TWdOpeVar&>(g);
        v.expansion.clear();
        v.value.reset();
        v.prepared = false;
    }
}

void TTpWord::Expand(TWdOpeVar& v) {
    // A captured value wins over evaluating the expression, so a page shown again keeps the value
    // it had.
    if (std::optional<std::string> kept = Captured(values_, v.Key())) {
        std::replace(kept->begin(), kept->end(), '\x01', '\r');
        v.value = std::move(*kept);
    } else if (host_) {
        if (!v.compiled) {
            // Compiled once and cached in the variable.
            auto c = std::make_unique<script::TMivoParser>();
            if (script::CompileExpression(v.text, *c)) v.compiled = std::move(c);
        }
        // An expression that does not compile shows nothing.
        if (v.compiled) v.value = host_->Evaluate(*v.compiled);
    }
    // Without a captured value or a host, nothing is shown.
    if (!v.value) return;
    const std::string& s = *v.value;
    for (size_t i = 0; i < s.size(); i += sjis::CharLen(s, i)) {
        const uint16_t code = sjis::CodeAt(s, i);
        std::unique_ptr<TWdGlyph> g;
        // CR becomes a line end owned by the variable. Other codes below 32, such as LF, are
        // dropped.
        if (code == '\r') {
            g = std::make_unique<TWdVarReturn>(&v);
        } else if (code >= 32) {
            auto c = std::make_unique<TWdVarChar>(code, &v);
            c->wait = v.wait;
            c->link = v.link;
            g = std::move(c);
        } else {
            continue;
        }
        // Expanded glyphs share the variable's look and position, so positions still index the
        // engine's list.
        g->deco = v.deco;
        g->pos = v.pos;
        v.expansion.push_back(std::move(g));
    }
}

std::vector<TRect> TTpWord::TakeChanged() {
    std::vector<TRect> out;
    // The swap hands the areas over and leaves the list empty for the next changes.
    out.swap(changed_);
    return out;
}

void TTpWord::AddChanged(const TRect& r) {
    // Empty rectangles are not kept.
    if (!r.IsEmpty()) changed_.push_back(r);
}

}  // namespace mivo
