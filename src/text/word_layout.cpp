// Layout: glyphs measured into cells, cut into rows with the Japanese
// line-breaking rules, rows into pages at the box's height, and the glyphs
// placed in their rows.
#include <algorithm>
#include <climits>

#include "text/font_aliases.hpp"
#include "text/fontpixels.hpp"
#include "text/tpword.hpp"

namespace mivo {

namespace {

// Borders and shadows wider than this are drawn this wide: spreading a
// glyph's ink costs the square of the width.
constexpr int32_t kMaxDecorationWidth = 32;
// Character sizes beyond this are measured this large.
constexpr int32_t kMaxCellSize = 4096;

// Characters that never start a row: closing brackets and punctuation.
bool NoLineStart(uint16_t c) {
    switch (c) {
        case 0x8142:  // 。
        case 0x8141:  // 、
        case 0xA3:    // ｣
        case 0x8176:  // 」
        case 0x8178:  // 』
        case 0x29:    // )
        case 0x816A:  // ）
        case 0xA4:    // ､
        case 0xA1:    // ｡
        case 0x21:    // !
        case 0x3F:    // ?
        case 0x8149:  // ！
        case 0x8148:  // ？
        case 0x817A:  // 】
            return true;
        default:
            return false;
    }
}

// Characters that never end a row: opening brackets.
bool NoLineEnd(uint16_t c) {
    switch (c) {
        case 0xA2:    // ｢
        case 0x8175:  // 「
        case 0x8177:  // 『
        case 0x8169:  // （
        case 0x28:    // (
        case 0x5B:    // [
        case 0x3C:    // <
        case 0x8179:  // 【
            return true;
        default:
            return false;
    }
}

uint16_t CodeOf(const TWdGlyph& g) {
    return g.IsChar() ? static_cast<const TWdChar&>(g).code : 0;
}

bool IsSpace(const TWdGlyph& g) {
    return g.IsChar() && CodeOf(g) == ' ';
}

// Whether a row may end between p and n.
bool BreakAllowed(const TWdGlyph& p, const TWdGlyph& n) {
    if (p.deco && n.deco) {
        if (p.deco->no_break && n.deco->no_break) return false;
        // A ruby group stays together.
        if (!p.deco->ruby.empty() && p.deco->ruby == n.deco->ruby) return false;
    }
    const uint16_t a = CodeOf(p), b = CodeOf(n);
    // Words of Latin letters and digits stay together.
    if (p.IsChar() && n.IsChar() && a >= 33 && a <= 255 && b >= 33 && b <= 255) return false;
    if (IsSpace(n) && !IsSpace(p)) return false;
    if (n.IsChar() && NoLineStart(b)) return false;
    return true;
}

bool IsMark(const TWdGlyph& g) {
    return g.type == WdType::Align || g.type == WdType::Indent || g.type == WdType::Undent;
}

// The end (exclusive) of the unbreakable run that starts at i.
size_t RunEnd(const std::vector<TWdGlyph*>& seq, size_t i) {
    size_t j = i + 1;
    while (j < seq.size() && !seq[j]->IsReturn() && !IsMark(*seq[j]) &&
           !BreakAllowed(*seq[j - 1], *seq[j]))
        ++j;
    // An opening bracket alone takes the next run with it.
    if (j == i + 1 && seq[i]->IsChar() && NoLineEnd(CodeOf(*seq[i])) && j < seq.size() &&
        !seq[j]->IsReturn() && !IsMark(*seq[j]))
        j = RunEnd(seq, j);
    return j;
}

}  // namespace

int32_t TTpWord::SizeOf(const TDecorate* d) const {
    const int32_t s = d && d->font_size != 0 ? d->font_size : FontSize;
    return std::clamp(s, 0, kMaxCellSize);
}

int32_t TTpWord::BorderOf(const TDecorate* d) const {
    return std::clamp(d && d->border_width >= 0 ? d->border_width : BorderWidth, 0,
                      kMaxDecorationWidth);
}

int32_t TTpWord::ShadowOf(const TDecorate* d) const {
    return std::clamp(d && d->shadow_width >= 0 ? d->shadow_width : ShadowWidth, 0,
                      kMaxDecorationWidth);
}

bool TTpWord::Bordered(const TDecorate* d) const {
    return BorderOf(d) > 0 || ShadowOf(d) > 0;
}

const std::string& TTpWord::FaceOf(const TDecorate* d) const {
    static const std::string gothic(kGothicFace);
    if (d && !d->font_name.empty()) return d->font_name;
    return FontName.empty() ? gothic : FontName;
}

int32_t TTpWord::EmptyRowHeight(const TDecorate* d) const {
    return SizeOf(d) + 2 * BorderOf(d) + ShadowOf(d);
}

void TTpWord::Measure(TWdGlyph& g) {
    g.width = g.height = 0;
    if (g.IsChar()) {
        const TDecorate* d = g.deco;
        const int32_t h = SizeOf(d);
        const uint8_t style = d ? d->style : 0;
        int32_t w = h;
        TFontPixelManager* fonts = host_ ? host_->Fonts() : nullptr;
        if (!FontChangeable && fonts) {
            // The face the system would draw the name with.
            const std::string& name = FaceOf(d);
            const TInstalledFont* f = fonts->FindInstalledFont(name);
            const std::string face = f ? f->info.name : std::string(kGothicFace);
            uint8_t measured = style;
            if (!static_cast<const TWdReal&>(g).link.empty()) measured |= 4;
            const AbcWidths abc =
                fonts->GetAbcWidths(CodeOf(g), face, fonts->GetCharset(face), measured, h);
            w = std::clamp(abc.a + abc.b + std::max(0, abc.c), 0, kMaxCellSize);
        }
        if (style & 2) w += h / 5;
        int32_t height = h;
        if (d && !d->ruby.empty()) height += std::max(1, h / 2);
        const int32_t extra = 2 * BorderOf(d) + ShadowOf(d);
        g.width = w + extra;
        g.height = height + extra;
    } else if (g.type == WdType::Img) {
        auto& m = static_cast<TWdImg&>(g);
        TCustomDIBX* f = m.picture && m.picture->FrameCount() > 0 ? m.picture->Frame(0) : nullptr;
        if (f) {
            g.width = f->GetWidth();
            g.height = f->GetHeight();
        }
    }
}

void TTpWord::Layout(int32_t from, int32_t to, std::vector<std::unique_ptr<TWdPage>>& pages) {
    if (to < 0 || to > GlyphCount()) to = GlyphCount();
    from = std::max(0, from);
    // The sequence: each prepared variable followed by its value's glyphs.
    std::vector<TWdGlyph*> seq;
    for (int32_t i = from; i < to; ++i) {
        TWdGlyph& g = Glyph(i);
        seq.push_back(&g);
        if (g.IsVar())
            for (auto& e : static_cast<TWdOpeVar&>(g).expansion) seq.push_back(e.get());
    }
    for (TWdGlyph* g : seq) Measure(*g);

    const size_t first_page = pages.size();
    const bool limited = BoxWidth > 0;
    const bool paged = Paging && BoxHeight > 0;
    TWdPage* page = nullptr;
    std::unique_ptr<TWdRow> row;
    size_t row_start = 0;  // where the open row began in seq
    int32_t y = 0;
    uint8_t align = kAlignLeft, row_align = kAlignLeft;
    int32_t indent = 0, row_indent = 0;
    const TDecorate* look = nullptr;  // the last character's, for empty rows

    auto content = [&] { return row->content_width - (row->indent ? row->indent->width : 0); };
    auto open_row = [&](size_t at) {
        if (!page) {
            pages.push_back(std::make_unique<TWdPage>(*this));
            page = pages.back().get();
            y = 0;
        }
        row = std::make_unique<TWdRow>();
        row->y = y;
        row->align = align;
        row_start = at;
        row_align = align;
        row_indent = indent;
        ClipList.Limits(y, BoxWidth, row->left, row->right);
        if (indent > 0) {
            row->indent = std::make_unique<TWdSpace>(indent);
            row->glyphs.push_back(row->indent.get());
            row->content_width = indent;
        }
    };
    auto close_row = [&] {
        if (row->height == 0) row->height = EmptyRowHeight(look);
        y = row->y + row->height + LineSpace;
        for (TWdGlyph* g : row->glyphs) g->row = row.get();
        page->rows.push_back(std::move(row));
    };
    // A row that reaches below the page goes to the top of a new one, unless
    // it is the page's first.
    auto overflows = [&] {
        return paged && !page->rows.empty() && row->y + row->height > BoxHeight;
    };
    auto add = [&](TWdGlyph* g) {
        row->glyphs.push_back(g);
        row->content_width += g->width;
        row->height = std::max(row->height, g->height);
        if (g->IsChar()) look = g->deco;
    };

    size_t i = 0;
    while (i < seq.size()) {
        TWdGlyph* g = seq[i];
        if (g->type == WdType::Align) {
            align = static_cast<TWdOpeAlign*>(g)->align;
            if (row && content() == 0) row->align = align;
            ++i;
            continue;
        }
        if (g->type == WdType::Indent || g->type == WdType::Undent) {
            indent = g->type == WdType::Indent && row ? row->content_width : 0;
            ++i;
            continue;
        }
        if (!row) open_row(i);
        // A line end, or the unbreakable run that starts here.
        const size_t j = g->IsReturn() ? i + 1 : RunEnd(seq, i);
        if (!g->IsReturn()) {
            int64_t run = 0;
            for (size_t k = i; k < j; ++k) run += seq[k]->width;
            if (limited && content() > 0 && row->content_width + run > row->right - row->left) {
                close_row();
                open_row(i);
            }
        }
        for (size_t k = i; k < j; ++k) add(seq[k]);
        // A line end alone makes a row of a space's height.
        if (g->IsReturn() && row->height == 0) row->height = EmptyRowHeight(look);
        if (overflows()) {
            // Laid out again from the row's start at the top of a new page.
            i = row_start;
            align = row_align;
            indent = row_indent;
            row.reset();
            page = nullptr;
            open_row(i);
            continue;
        }
        if (g->IsReturn()) {
            close_row();
            if (static_cast<TWdOpeReturn*>(g)->clear) page = nullptr;
        }
        i = j;
    }
    if (row) close_row();

    // Positions: the box width without a limit is the widest row.
    int32_t widest = 0;
    for (size_t p = first_page; p < pages.size(); ++p)
        for (auto& r : pages[p]->rows) widest = std::max(widest, r->left + r->content_width);
    layout_width_ = limited ? BoxWidth : widest;
    int32_t prev_last = from - 1;
    for (size_t p = first_page; p < pages.size(); ++p) {
        TWdPage& pg = *pages[p];
        pg.first_pos = prev_last + 1;
        pg.last_pos = pg.first_pos - 1;
        for (auto& r : pg.rows) {
            const int32_t right = limited ? r->right : layout_width_;
            int32_t x = r->left;
            if (r->align == kAlignRight)
                x = right - r->content_width;
            else if (r->align == kAlignCenter)
                x = r->left + (right - r->left - r->content_width) / 2;
            for (TWdGlyph* gl : r->glyphs) {
                gl->x = x;
                x += gl->width;
                if (gl->type == WdType::Img) {
                    const uint8_t v = static_cast<TWdImg*>(gl)->valign;
                    gl->y = v == kImgTop      ? r->y
                            : v == kImgCenter ? r->y + (r->height - gl->height) / 2
                                              : r->y + r->height - gl->height;
                } else {
                    gl->y = r->y + r->height - gl->height;
                }
                if (gl->type != WdType::Space) pg.last_pos = std::max(pg.last_pos, gl->pos);
            }
            pg.page_height = r->y + r->height;
        }
        if (p + 1 == pages.size()) pg.last_pos = to - 1;
        prev_last = pg.last_pos;
        pg.Relink();
    }
}

void TWdPage::Relink() {
    int32_t link = -1;
    const std::string* target = nullptr;
    for (auto& line : rows)
        for (TWdGlyph* g : line->glyphs) {
            if (!g->IsReal()) continue;
            auto* real = static_cast<TWdReal*>(g);
            real->link_id = -1;
            if (real->link.empty()) {
                target = nullptr;
                continue;
            }
            if (!target || *target != real->link) ++link;
            target = &real->link;
            real->link_id = link;
        }
}

void TWdRow::Shift(int32_t dy) {
    y += dy;
    for (TWdGlyph* g : glyphs) g->y += dy;
}

}  // namespace mivo
