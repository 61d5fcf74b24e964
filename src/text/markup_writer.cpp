/*
 * Turns a compiled text block back into markup that compiles to exactly the same bytes.
 * TextBlockToMarkup reads the block's glyphs and links each one to the next glyph that carries a
 * look, link or wait. It then feeds them in order to a Writer. The Writer tracks the reader's
 * state (open FONT, styles, NOBR, RUBY, link, WAIT) and emits only the tags needed to reach each
 * glyph's own state. An eager writer is tried first, then a lazy one, and the first text that
 * CompileMarkup turns back into the block is kept.
 */
#include "text/markup_writer.hpp"

#include <cstdio>

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "text/text_block.hpp"
#include "text/tpword.hpp"

namespace mivo {

namespace {

// The markup of one glyph list, tracking the state the markup reader will
// be in so that every glyph gets exactly its look, link and wait.
class Writer {
  public:
    // eager: what a glyph ends is closed where its run ends (before a line
    // end, at the end of the text), as a person writes it; otherwise only
    // where the next glyph needs it.
    Writer(int32_t version, bool eager) : version_(version), eager_(eager) {}

    // next: the next glyph that has a look, link or wait (null at the end).
    bool Glyph(const TWdGlyph& g, const TWdGlyph* next) {
        // Line ends, alignment and indents first close whatever the next glyph no longer has. In
        // eager mode the closing tags therefore come before the break rather than after it.
        switch (g.type) {
            case WdType::Return:
            case WdType::Align:
            case WdType::Indent:
            case WdType::Undent:
                if (eager_ && !CloseFor(next)) return false;
                break;
            default:
                break;
        }
        switch (g.type) {
            case WdType::Char: {
                const auto& c = static_cast<const TWdChar&>(g);
                // Each step writes only what changed since the previous glyph. The chain stops at
                // the first thing markup cannot state, and that failure ends the attempt.
                return Look(c.deco) && Link(c.link) && Wait(c.wait) && Char(c.code);
            }
            case WdType::Var:
            case WdType::HistChar: {
                const auto& v = static_cast<const TWdOpeVar&>(g);
                if (!Look(v.deco)) return false;
                // Blocks before 101 keep no wait or link of a variable.
                if (version_ > 100 && !(Link(v.link) && Wait(v.wait))) return false;
                if (!v.text.empty() && v.text[0] == '\x01')
                    return false;  // an expression with no source
                return Tag(g.type == WdType::Var ? "VAR" : "HISTCHAR",
                           {{g.type == WdType::Var ? "NAME" : "VALUE", &v.text}});
            }
            case WdType::Img: {
                const auto& m = static_cast<const TWdImg&>(g);
                if (!Link(m.link) || !Wait(m.wait)) return false;
                static const std::string center = "CENTER", top = "TOP";
                // Only the three known alignments are written. Bottom gets no ALIGN attribute.
                if (m.valign != kImgCenter && m.valign != kImgTop && m.valign != kImgBottom)
                    return false;
                const std::string* align = m.valign == kImgCenter ? &center
                                           : m.valign == kImgTop  ? &top
                                                                  : nullptr;
                return Tag("IMG", {{"SRC", &m.source}, {"ALIGN", align}});
            }
            case WdType::Return:
                return Raw(static_cast<const TWdOpeReturn&>(g).clear ? "<BR CLEAR>" : "<BR>");
            case WdType::Align: {
                const uint8_t a = static_cast<const TWdOpeAlign&>(g).align;
                if (a != kAlignLeft && a != kAlignRight && a != kAlignCenter) return false;
                return Raw(a == kAlignLeft    ? "<DIV ALIGN=LEFT>"
                           : a == kAlignRight ? "<DIV ALIGN=RIGHT>"
                                              : "<DIV ALIGN=CENTER>");
            }
            case WdType::Indent:
                return Raw("<INDENT>");
            case WdType::Undent:
                return Raw("<UNDENT>");
            case WdType::Event: {
                const auto& e = static_cast<const TWdOpeEvent&>(g);
                // A start event with no value is a bare EVENT tag. Otherwise VALUE is written when
                // present and END is added as a flag, so an end with value 'x' gives '<EVENT
                // VALUE=x END>'.
                if (!e.end && e.value.empty()) return Raw("<EVENT>");
                return Tag("EVENT", {{"VALUE", e.value.empty() ? nullptr : &e.value}},
                           e.end ? " END" : "");
            }
            default:
                return false;
        }
    }

    // At the end: everything still open is closed (when eager).
    bool Finish() { return !eager_ || CloseFor(nullptr); }

    const std::string& Text() const { return out_; }

    // These are the glyph kinds CloseFor reads a look, link or wait from. TextBlockToMarkup uses
    // this to choose each glyph's next.
    static bool HasLook(const TWdGlyph& g) {
        return g.type == WdType::Char || g.type == WdType::Var || g.type == WdType::HistChar ||
               g.type == WdType::Img;
    }

  private:
    // The look a glyph is written with (blocks before 100 keep a border as a
    // flag and no shadow: what they do not keep is left to the defaults).
    TDecorate Effective(const TDecorate& look) const {
        TDecorate d = look;
        if (version_ < 100) {
            if (d.border_width == 0) d.border_width = -1;
            d.shadow_width = d.shadow_color = -1;
        }
        return d;
    }

    // Closes what the next glyph (or the end) no longer has.
    bool CloseFor(const TWdGlyph* next) {
        // A null look or link means the next glyph does not state that part, so it is left open.
        // At the end, the plain look and empty link close everything. A next image has no look, so
        // it leaves FONT, styles, NOBR and RUBY open.
        const TDecorate* look = nullptr;
        const std::string* link = nullptr;
        int32_t wait = kDefaultCharWait;
        static const TDecorate kPlain;
        static const std::string kNoLink;
        if (!next) {
            look = &kPlain;
            link = &kNoLink;
        } else if (next->type == WdType::Char) {
            const auto& c = static_cast<const TWdChar&>(*next);
            look = c.deco, link = &c.link, wait = c.wait;
        } else if (next->type == WdType::Img) {
            const auto& m = static_cast<const TWdImg&>(*next);
            link = &m.link, wait = m.wait;
        } else {
            const auto& v = static_cast<const TWdOpeVar&>(*next);
            look = v.deco;
            // For blocks up to 100 a variable states no link or wait, so the link and WAIT stay as
            // they are.
            if (version_ > 100) link = &v.link, wait = v.wait;
        }
        if (look) {
            const TDecorate d = Effective(*look);
            // FONT is closed whole when any font field differs, and font_ returns to the defaults
            // so that Look can reopen it.
            if (font_open_ && !SameFont(d)) {
                Raw("</FONT>");
                font_open_ = false;
                font_ = TDecorate{};
            }
            static const char* const kStyles[] = {"B", "I", "U", "S"};
            // Only styles the next look lacks are closed; styles it adds are left to Look.
            for (int b = 0; b < 4; ++b)
                if (((style_ >> b) & 1) && !((d.style >> b) & 1)) {
                    Raw(std::string("</") + kStyles[b] + ">");
                    style_ = static_cast<uint8_t>(style_ & ~(1 << b));
                }
            if (no_break_ && !d.no_break) Raw("</NOBR>"), no_break_ = false;
            if (!ruby_.empty() && d.ruby != ruby_) Raw("</RUBY>"), ruby_.clear();
        }
        if (link && !link_.empty() && *link != link_) Raw("</A>"), link_.clear();
        // A known link doubles as the sign that the wait is known too.
        if (link && wait_open_ && wait != wait_) {
            Raw("</WAIT>");
            wait_open_ = false;
            wait_ = kDefaultCharWait;
        }
        return true;
    }

    using Attribute = std::pair<const char*, const std::string*>;

    // Any raw output ends a run of spaces, so the next space needs no separator.
    bool Raw(std::string_view s) {
        out_ += s;
        after_space_ = false;
        return true;
    }

    // An attribute value as the tag reader takes it back: bare, in double
    // quotes (which keep everything but quotes and control characters), or
    // in single quotes (the scan still runs inside them: no backslashes or
    // brackets, no runs of spaces, double quotes only in pairs).
    static std::optional<std::string> Value(const std::string& v) {
        // An empty value is never bare, so it is written as "". 'a b' fits double quotes. 'say
        // "hi"' has two double quotes and goes in single quotes. A value holding both a double
        // quote and an apostrophe fits no form and fails.
        bool plain = !v.empty(), dq = true, sq = true;
        int quotes = 0;
        for (size_t i = 0; i < v.size(); i += sjis::CharLen(v, i)) {
            // Two-byte characters need no quoting and are skipped whole, so a trail byte is never
            // taken for a quote or bracket.
            if (sjis::CharLen(v, i) == 2) continue;
            const char c = v[i];
            const bool control = c == '\r' || c == '\n' || c == '\t' || c == '\x14';
            if (c == ' ' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || control)
                plain = false;
            if (c == '"' || control) dq = false;
            if (c == '\'' || c == '<' || c == '>' || c == '\\' || control) sq = false;
            if (c == ' ' && i + 1 < v.size() && v[i + 1] == ' ') sq = false;
            if (c == '"') ++quotes;
        }
        if (plain) return v;
        if (dq) return "\"" + v + "\"";
        if (sq && quotes % 2 == 0) return "'" + v + "'";
        return std::nullopt;
    }

    bool Tag(const char* name, std::initializer_list<Attribute> attributes,
             const char* flags = "") {
        std::string t = std::string("<") + name;
        for (const auto& [a, v] : attributes) {
            // A null value leaves its attribute out. A value that Value cannot quote fails the
            // whole tag.
            if (!v) continue;
            std::optional<std::string> q = Value(*v);
            if (!q) return false;
            t += std::string(" ") + a + "=" + *q;
        }
        return Raw(t + flags + ">");
    }

    static std::string Number(int32_t v) { return std::to_string(v); }
    static std::optional<std::string> Rgb(int32_t c) {
        // The callers handle -1 (no colour); any other value outside 24 bits fails.
        if (c < 0 || c > 0xFFFFFF) return std::nullopt;
        char b[8];
        // The colour's low byte is written first: 0x0000FF gives '#FF0000'.
        std::snprintf(b, sizeof b, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        return std::string(b);
    }

    bool Look(const TDecorate* look) {
        if (!look) return false;
        // Blocks before 100 keep a border as a flag and no shadow: what they
        // do not keep is left to the defaults.
        TDecorate old;
        if (version_ < 100) {
            old = *look;
            if (old.border_width == 0) old.border_width = -1;
            old.shadow_width = old.shadow_color = -1;
            look = &old;
        }
        const TDecorate* d = look;
        // A differing font closes any open FONT and resets font_ to the defaults. The second
        // SameFont then checks whether the defaults already match, in which case no FONT tag is
        // needed.
        if (!SameFont(*d)) {
            if (font_open_) Raw("</FONT>");
            font_open_ = false;
            font_ = TDecorate{};
            if (!SameFont(*d)) {
                std::string size = Number(d->font_size), border = Number(d->border_width),
                            shadow = Number(d->shadow_width);
                std::optional<std::string> colour, bcolour, scolour;
                if (d->text_color != -1 && !(colour = Rgb(d->text_color))) return false;
                if (d->border_color != -1 && !(bcolour = Rgb(d->border_color))) return false;
                if (d->shadow_color != -1 && !(scolour = Rgb(d->shadow_color))) return false;
                if (d->border_width < -1 || d->shadow_width < -1) return false;
                // Fields left at their unset value (size 0, colour -1, empty name, width -1) are
                // omitted, so the tag states only what differs from the defaults.
                if (!Tag("FONT", {{"SIZE", d->font_size != 0 ? &size : nullptr},
                                  {"COLOR", colour ? &*colour : nullptr},
                                  {"BCOLOR", bcolour ? &*bcolour : nullptr},
                                  {"SCOLOR", scolour ? &*scolour : nullptr},
                                  {"NAME", d->font_name.empty() ? nullptr : &d->font_name},
                                  {"BORDER", d->border_width >= 0 ? &border : nullptr},
                                  {"SHADOW", d->shadow_width >= 0 ? &shadow : nullptr}}))
                    return false;
                font_open_ = true;
                font_ = *d;
            }
        }
        static const char* const kStyles[] = {"B", "I", "U", "S"};
        for (int b = 0; b < 4; ++b) {
            const bool want = (d->style >> b) & 1, have = (style_ >> b) & 1;
            // Bits 0 to 3 toggle B, I, U and S, each opened or closed on its own.
            if (want != have) Raw(std::string(want ? "<" : "</") + kStyles[b] + ">");
        }
        if (d->style > 15) return false;
        style_ = d->style;
        if (d->no_break != no_break_) Raw(d->no_break ? "<NOBR>" : "</NOBR>");
        no_break_ = d->no_break;
        // A non-empty ruby writes a RUBY tag with its VALUE; an empty one closes RUBY.
        if (d->ruby != ruby_) {
            if (d->ruby.empty())
                Raw("</RUBY>");
            else if (!Tag("RUBY", {{"VALUE", &d->ruby}}))
                return false;
            ruby_ = d->ruby;
        }
        return true;
    }

    // Compares every field a FONT tag can set. Style, no_break and ruby are tracked separately.
    bool SameFont(const TDecorate& d) const {
        return d.font_size == font_.font_size && d.text_color == font_.text_color &&
               d.border_color == font_.border_color && d.shadow_color == font_.shadow_color &&
               d.font_name == font_.font_name && d.border_width == font_.border_width &&
               d.shadow_width == font_.shadow_width;
    }

    bool Link(const std::string& link) {
        // An empty link closes A; any other change writes an A tag with the new HREF.
        if (link == link_) return true;
        if (link.empty()) {
            Raw("</A>");
        } else if (!Tag("A", {{"HREF", &link}})) {
            return false;
        }
        link_ = link;
        return true;
    }

    bool Wait(int32_t wait) {
        if (wait == wait_) return true;
        if (wait_open_) Raw("</WAIT>");
        // The default wait needs no tag, so going back to it only closes the WAIT. Default, then
        // 120, then default writes '<WAIT VALUE=120>' and then '</WAIT>'.
        wait_open_ = wait != kDefaultCharWait;
        if (wait_open_) Raw("<WAIT VALUE=" + Number(wait) + ">");
        wait_ = wait;
        return true;
    }

    bool Char(uint16_t code) {
        // Control characters cannot be written as text, so the attempt fails.
        if (code == '\t' || code == '\r' || code == '\n' || code == 0x14) return false;
        // A code above 0xFF is a two-byte character and needs a lead byte as its high byte. A
        // single byte that reads as a lead byte would swallow the next character.
        if (code > 0xFF) {
            if (!sjis::IsLead(char(code >> 8))) return false;
        } else if (sjis::IsLead(char(code))) {
            return false;
        }
        if (code == ' ' && after_space_) out_ += "<>";  // a second space stays a space
        // These characters are special to the reader, so they go out behind a backslash.
        if (code == '\\' || code == '<' || code == '>' || code == '"') out_ += '\\';
        sjis::AppendCode(out_, code);
        after_space_ = code == ' ';
        return true;
    }

    int32_t version_;
    bool eager_;
    std::string out_;
    bool after_space_ = false;
    bool font_open_ = false;
    TDecorate font_;  // what the open FONT tag gives (the defaults when none)
    // Bits 0 to 3 are B, I, U and S, in the order of kStyles.
    uint8_t style_ = 0;
    bool no_break_ = false;
    std::string ruby_, link_;
    int32_t wait_ = kDefaultCharWait;
    bool wait_open_ = false;
};

}  // namespace

std::string CompileMarkup(std::string_view markup, int32_t version) {
    if (markup.empty()) return {};
    TTpWord word;
    word.SetText(markup);
    return word.SaveBlock(version);
}

std::optional<std::string> TextBlockToMarkup(std::string_view block, int32_t* version) {
    if (block.empty()) return std::nullopt;
    TextBlockContents contents;
    try {
        contents = ReadTextBlock(block, "text block");
    } catch (const Error&) {
        return std::nullopt;
    }
    const auto& glyphs = contents.glyphs;
    // The look of each glyph's next one, for closing where a run ends.
    std::vector<const TWdGlyph*> next(glyphs.size(), nullptr);
    // Walking backwards, next[i] becomes the nearest later glyph with a look, link or wait. The
    // last glyph's entry stays null, which means the end.
    for (size_t i = glyphs.size(); i-- > 1;)
        next[i - 1] = Writer::HasLook(*glyphs[i]) ? glyphs[i].get() : next[i];
    // Eager output is tried first. The lazy form is the fallback when closing early changes the
    // compiled bytes.
    for (bool eager : {true, false}) {
        Writer w(contents.version, eager);
        bool written = true;
        for (size_t i = 0; i < glyphs.size() && written; ++i)
            written = w.Glyph(*glyphs[i], next[i]);
        // A glyph that cannot be written, a failed close or empty text moves on to the next form.
        if (!written || !w.Finish() || w.Text().empty()) continue;
        try {
            // Only markup that compiles to the very same bytes is returned; a mismatch or a
            // compile error tries the next form.
            if (CompileMarkup(w.Text(), contents.version) != block) continue;
        } catch (const Error&) {
            continue;
        }
        // The version is reported only through a non-null pointer.
        if (version) *version = contents.version;
        return w.Text();
    }
    return std::nullopt;
}

}  // namespace mivo
