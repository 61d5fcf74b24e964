// The reveal of a page: glyphs appear one by one as their waits run out,
// scaled by the text speed, each fading in; event marks hold the reveal
// until what they started has been reported; links light up under the
// pointer once the page is shown.
#include <algorithm>

#include "core/sjis.hpp"
#include "text/tpword.hpp"

namespace mivo {

namespace {

// The glyph's layout cell moved into box coordinates: only y is shifted by the scroll, so a glyph
// at y 100 with scroll 40 has its top at 60.
TRect CellOf(const TWdGlyph& g, int32_t scroll) {
    return MakeRect(g.x, g.y - scroll, g.width, g.height);
}

// The cell and what rendering covered (nothing before the first rendering).
TRect AreaOf(const TWdReal& g, int32_t scroll) {
    const TRect cell = CellOf(g, scroll);
    // The union also covers rendering that spilled outside the cell, so repainting it clears
    // everything that was drawn for the glyph.
    return g.drawn.IsEmpty() ? cell : Union(cell, g.drawn);
}

}  // namespace

// word forgets this page before the page is destroyed. Start, SetScroll and SetHover make the same
// call when what was rendered for the page no longer holds.
TWdPage::~TWdPage() {
    word.ForgetPage(this);
}

// The glyph under the reveal cursor (next_row, next_glyph), or null when the cursor is past the
// last row or outside its row, as it is with next_glyph -1.
TWdGlyph* TWdPage::NextGlyph() const {
    if (next_row < 0 || size_t(next_row) >= rows.size()) return nullptr;
    const auto& gs = rows[size_t(next_row)]->glyphs;
    return next_glyph >= 0 && size_t(next_glyph) < gs.size() ? gs[size_t(next_glyph)] : nullptr;
}

// Moves the cursor one glyph on and steps over exhausted and empty rows. Afterwards next_row
// either names a row that has a glyph at next_glyph or equals rows.size(). With rows of 3, 0 and 2
// glyphs, (0,2) becomes (2,0).
void TWdPage::Advance() {
    ++next_glyph;
    while (size_t(next_row) < rows.size() &&
           size_t(next_glyph) >= rows[size_t(next_row)]->glyphs.size()) {
        ++next_row;
        next_glyph = 0;
    }
}

// The caret takes its height and top from the row, not from the glyph. When no glyph is left it
// goes to the right edge of the last glyph of the last non-empty row. When the page has no glyphs
// it stays where it was.
void TWdPage::MoveCaret() {
    if (const TWdGlyph* g = NextGlyph()) {
        word.CaretX = g->x;
        word.CaretY = rows[size_t(next_row)]->y - scroll;
        word.CaretHeight = rows[size_t(next_row)]->height;
        return;
    }
    // Behind the last glyph.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if ((*it)->glyphs.empty()) continue;
        const TWdGlyph* last = (*it)->glyphs.back();
        word.CaretX = last->x + last->width;
        word.CaretY = (*it)->y - scroll;
        word.CaretHeight = (*it)->height;
        return;
    }
}

// With from_beginning, the cursor, the timers and the lists are reset, every real glyph goes back
// to alpha 0 and every picture to its first frame, so the page is hidden again. Otherwise progress
// is kept. In both cases the hover, the caret and the rendering are reset and the whole page area
// is repainted.
void TWdPage::Start(bool from_beginning) {
    if (from_beginning) {
        next_row = next_glyph = 0;
        budget = fade_counter = 0;
        fading.clear();
        animated.clear();
        pending_events.clear();
        finished = events_passed = false;
        for (auto& line : rows)
            for (TWdGlyph* g : line->glyphs) {
                if (!g->IsReal()) continue;
                static_cast<TWdReal*>(g)->alpha = 0;
                if (g->type == WdType::Img) {
                    static_cast<TWdImg*>(g)->frame = 0;
                    static_cast<TWdImg*>(g)->frame_time = 0;
                }
            }
        // Rows that hold only glyphs without a place of their own are passed.
        if (!rows.empty() && rows[0]->glyphs.empty()) {
            // From -1, Advance lands on 0 and then skips every empty leading row.
            next_glyph = -1;
            Advance();
        }
    }
    hover_link = -1;
    MoveCaret();
    word.ForgetPage(this);
    word.AddChanged(TRect{0, 0, std::max(word.BoxWidth, word.LayoutWidth()),
                          std::max(word.BoxHeight, page_height)});
}

// Runs one frame of ms milliseconds. It returns the text revealed in this step, with '*' for each
// picture, and reports finished once. The order is: reveal, then fade, then animation, then event
// delivery.
TWordStep TWdPage::Step(int32_t ms) {
    TWordStep out;
    // Checked before anything else, so finished comes in the step after the last fade ends. The
    // flag keeps it from being reported again until Start(true).
    if (size_t(next_row) >= rows.size() && fading.empty() && !finished) {
        finished = true;
        out.finished = true;
    }
    // start_delay counts calls, not milliseconds. While it runs, nothing fades or animates.
    if (start_delay > 0) {
        --start_delay;
        return out;
    }
    // The time this step gives to the reveal, the fade and the animation. While paused or waiting
    // on events, a stays ms, so fades and animations go on.
    int32_t a = ms;
    if (size_t(next_row) < rows.size() && !word.Paused && pending_events.empty()) {
        // Nothing of the time before the first glyph, or spent while events
        // were handled, counts.
        if (next_row == 0 && next_glyph == 0) {
            budget = fade_counter = 0;
            a = 0;
        }
        if (events_passed) {
            a = 0;
            events_passed = false;
        }
        // budget is the time left before the next glyph. For example, with budget 5, ms 16,
        // TextSpeed 128 and each wait 40: left is -11, one glyph is shown and 40·128/256 = 20 is
        // added, giving 9. That stops the loop, and budget becomes 9.
        int64_t left = int64_t(budget) - a;
        while (size_t(next_row) < rows.size() && left <= 0) {
            const TWdRow& r = *rows[size_t(next_row)];
            // The reveal halts at a row whose scrolled top is at or below the box bottom, and
            // waits until SetScroll brings it up.
            if (word.BoxHeight > 0 && r.y - scroll >= word.BoxHeight) break;
            TWdGlyph* g = NextGlyph();
            if (g->IsReal()) {
                auto* real = static_cast<TWdReal*>(g);
                real->alpha = 0;
                fading.push_back(real);
                if (g->type == WdType::Img) {
                    auto* m = static_cast<TWdImg*>(g);
                    if (m->picture && m->picture->FrameCount() > 1) animated.push_back(m);
                }
            }
            // A non-negative wait is scaled by TextSpeed/256, and a negative TextSpeed counts as
            // 0. A negative wait adds its size unscaled, unless TextSpeed is negative. So a
            // negative TextSpeed shows the visible page in one step.
            const int32_t wait = g->Wait();
            if (wait >= 0)
                left += int64_t(wait) * std::max(0, word.TextSpeed) / 256;
            else if (word.TextSpeed >= 0)
                left -= wait;
            Advance();
            MoveCaret();
            if (g->IsChar()) {
                sjis::AppendCode(out.text, static_cast<TWdChar*>(g)->code);
            } else if (g->type == WdType::Img) {
                out.text += '*';
            } else if (g->type == WdType::Event && word.EventFlag) {
                if (!pending_events.empty()) pending_events += '\t';
                pending_events += static_cast<TWdOpeEvent*>(g)->value;
                events_passed = true;
                const TWdGlyph* n = NextGlyph();
                if (wait > 0 || !n || n->type != WdType::Event) break;
            }
        }
        // left is kept in 64 bits so adding many scaled waits cannot overflow before the clamp.
        budget = int32_t(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
    }

    // Fade-in.
    fade_counter += a * 256;
    // Alpha steps are a·256/FadeTime, and the remainder is carried over. For example, FadeTime 500
    // and a 16 give 4096/500 = 8 steps with 96 kept. A FadeTime of 0 or less shows glyphs at once.
    const int32_t d = word.FadeTime > 0 ? fade_counter / word.FadeTime : 255;
    if (d > 0) {
        fade_counter %= std::max(1, word.FadeTime);
        for (TWdReal* g : fading) {
            g->alpha = std::min(255, g->alpha + d);
            word.AddChanged(AreaOf(*g, scroll));
        }
        // A glyph leaves the fading list when it reaches 255.
        std::erase_if(fading, [](const TWdReal* g) { return g->alpha > 254; });
    }
    // Animated pictures go on.
    for (TWdImg* m : animated) {
        const int n = m->picture->FrameCount();
        int64_t cycle = 0;
        for (int f = 0; f < n; ++f) cycle += m->picture->Delay(f);
        m->frame_time += a;
        // Folding by the whole cycle keeps a long step from walking many rounds of frames. For
        // example, with two frames of 40 at frame 0, frame_time 30 plus 20 gives 50, which moves
        // to frame 1 with 10 left.
        if (cycle > 0 && m->frame_time >= cycle) m->frame_time = int32_t(m->frame_time % cycle);
        const int before = m->frame;
        while (m->frame_time >= m->picture->Delay(m->frame)) {
            m->frame_time -= m->picture->Delay(m->frame);
            m->frame = (m->frame + 1) % n;
        }
        // Only the cell is repainted when the frame changes.
        if (m->frame != before) word.AddChanged(CellOf(*m, scroll));
    }
    // Events, once what they started has faded in.
    if (!pending_events.empty() && fading.empty()) {
        std::string events;
        events.swap(pending_events);
        size_t i = 0;
        while (true) {
            const size_t tab = events.find('\t', i);
            if (word.OnEvent)
                word.OnEvent(
                    events.substr(i, tab == std::string::npos ? std::string::npos : tab - i));
            if (tab == std::string::npos) break;
            i = tab + 1;
        }
    }
    return out;
}

bool TWdPage::Revealing() const {
    // Unlike finished, this ignores pending events and start_delay.
    return size_t(next_row) < rows.size() || !fading.empty();
}

void TWdPage::SetScroll(int32_t offset) {
    // Unless the offset actually changes, nothing is repainted.
    if (offset == scroll) return;
    scroll = offset;
    MoveCaret();
    word.ForgetPage(this);
    word.AddChanged(TRect{0, 0, std::max(word.BoxWidth, word.LayoutWidth()),
                          std::max(word.BoxHeight, page_height)});
}

namespace {

// The link glyph whose cell holds the point.
const TWdReal* LinkGlyphAt(const TWdPage& page, int32_t x, int32_t y) {
    // The point is in box coordinates: rows are matched against their scrolled span and glyphs by
    // x only. The first hit in page order wins.
    for (const auto& line : page.rows) {
        if (y < line->y - page.scroll || y >= line->y + line->height - page.scroll) continue;
        for (const TWdGlyph* g : line->glyphs) {
            if (!g->IsReal() || x < g->x || x >= g->x + g->width) continue;
            // A link not shown yet cannot be pointed at.
            const auto* r = static_cast<const TWdReal*>(g);
            if (r->link_id >= 0 && r->alpha > 0) return r;
        }
    }
    return nullptr;
}

}  // namespace

void TWdPage::SetHover(int32_t px, int32_t py) {
    // Both coordinates negative means the pointer is away, and that clears the hover.
    const TWdReal* g = px < 0 && py < 0 ? nullptr : LinkGlyphAt(*this, px, py);
    const int32_t id = g ? g->link_id : -1;
    // Only a change of hovered link repaints. Going from link 2 to link 5 marks every glyph of
    // links 2 and 5.
    if (id == hover_link) return;
    bool baked = false;
    for (auto& line : rows)
        for (TWdGlyph* gl : line->glyphs) {
            if (!gl->IsReal()) continue;
            auto* r = static_cast<TWdReal*>(gl);
            if (r->link_id < 0 || (r->link_id != id && r->link_id != hover_link)) continue;
            word.AddChanged(AreaOf(*r, scroll));
            baked = baked || (r->IsChar() && word.Bordered(r->deco));
        }
    hover_link = id;
    // Bordered characters carry their colour in the rendered picture.
    if (baked) word.ForgetPage(this);
}

// target and text may each be null. text gathers every character with that link_id across all
// rows, in page order.
bool TWdPage::LinkAt(int32_t px, int32_t py, std::string* target, std::string* text) const {
    const TWdReal* g = LinkGlyphAt(*this, px, py);
    if (!g) return false;
    if (target) *target = g->link;
    if (text) {
        text->clear();
        for (const auto& line : rows)
            for (const TWdGlyph* gl : line->glyphs)
                if (gl->IsChar() && static_cast<const TWdReal*>(gl)->link_id == g->link_id)
                    sjis::AppendCode(*text, static_cast<const TWdChar*>(gl)->code);
    }
    return true;
}

// Only characters are kept: pictures and events are left out. Rows are joined by CR LF, empty rows
// included, so an empty middle row gives two CR LFs in a row.
std::string TWdPage::PlainText() const {
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) out += "\r\n";
        for (const TWdGlyph* g : rows[i]->glyphs)
            if (g->IsChar()) sjis::AppendCode(out, static_cast<const TWdChar*>(g)->code);
    }
    return out;
}

}  // namespace mivo
