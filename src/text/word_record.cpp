// What a saved message box keeps of its engine: the settings record, and
// for each page the state of its reveal.
#include <algorithm>

#include "data/streams.hpp"
#include "text/tpword.hpp"

namespace mivo {

// Writes the settings in a fixed order that LoadSettings reads back field for field. The last four
// fields come last so that older records, which lack them, still read correctly.
void TTpWord::SaveSettings(TStream& s) const {
    WriteInt32(s, DrawX);
    WriteInt32(s, DrawY);
    WriteInt32(s, FontSize);
    WriteStr(s, FontName);
    WriteInt32(s, TextColor);
    WriteInt32(s, BoxHeight);
    WriteInt32(s, BoxWidth);
    WriteInt32(s, Antialias);
    WriteInt32(s, LineSpace);
    WriteBool(s, Paging);
    WriteInt32(s, LinkColor);
    WriteInt32(s, HoverColor);
    WriteInt32(s, FadeTime);
    WriteInt32(s, BorderColor);
    WriteInt32(s, GlobalAlpha);
    WriteBool(s, Paused);
    WriteInt32(s, CaretX);
    WriteInt32(s, CaretY);
    WriteInt32(s, TextSpeed);
    WriteBool(s, EventFlag);
    WriteInt32(s, ShadowColor);
    WriteInt32(s, BorderWidth);
    WriteInt32(s, ShadowWidth);
    WriteBool(s, FontChangeable);
}

// Fields that an older version's record lacks are not read and keep their current values. For
// example, version 110 reads ShadowColor but not the two widths. Versions 111 to 140 also read
// BorderWidth and ShadowWidth. Only versions above 140 read FontChangeable.
void TTpWord::LoadSettings(TStream& s, int32_t version) {
    DrawX = ReadInt32(s);
    DrawY = ReadInt32(s);
    FontSize = ReadInt32(s);
    FontName = ReadStr(s);
    TextColor = ReadInt32(s);
    BoxHeight = ReadInt32(s);
    BoxWidth = ReadInt32(s);
    Antialias = ReadInt32(s);
    LineSpace = ReadInt32(s);
    Paging = ReadBool(s);
    LinkColor = ReadInt32(s);
    HoverColor = ReadInt32(s);
    FadeTime = ReadInt32(s);
    BorderColor = ReadInt32(s);
    GlobalAlpha = ReadInt32(s);
    Paused = ReadBool(s);
    CaretX = ReadInt32(s);
    CaretY = ReadInt32(s);
    TextSpeed = ReadInt32(s);
    EventFlag = ReadBool(s);
    if (version >= 110) ShadowColor = ReadInt32(s);
    if (version > 110) {
        BorderWidth = ReadInt32(s);
        ShadowWidth = ReadInt32(s);
    }
    if (version > 140) FontChangeable = ReadBool(s);
}

namespace {

// The alpha a saved page keeps: a glyph still fading in is saved shown.
int32_t SavedAlpha(const TWdReal& g, const std::vector<TWdReal*>& fading) {
    // A glyph in the fading list is saved as 255. LoadState clears that list, so after loading the
    // glyph shows fully rather than resuming its fade.
    return std::find(fading.begin(), fading.end(), &g) != fading.end() ? 255 : g.alpha;
}

}  // namespace

// After the header, writes one alpha for each character, picture and variable glyph, in row order;
// other glyph types write nothing. LoadState reads these values against its own rows, so the page
// must hold the same glyph sequence when it loads.
void TWdPage::SaveState(TStream& s) const {
    WriteInt32(s, scroll);
    WriteInt32(s, next_row);
    WriteInt32(s, next_glyph);
    WriteBool(s, finished);
    WriteStr(s, pending_events);
    for (const auto& line : rows)
        for (const TWdGlyph* g : line->glyphs) {
            if (g->type == WdType::Char || g->type == WdType::Img) {
                WriteInt32(s, SavedAlpha(static_cast<const TWdReal&>(*g), fading));
            } else if (g->IsVar()) {
                // A variable keeps a single alpha, taken from the first real glyph of its
                // expansion, or 0 when it has none. LoadState gives that value to every real glyph
                // of the expansion.
                int32_t a = 0;
                for (const auto& e : static_cast<const TWdOpeVar*>(g)->expansion)
                    if (e->IsReal()) {
                        a = SavedAlpha(static_cast<const TWdReal&>(*e), fading);
                        break;
                    }
                WriteInt32(s, a);
            }
        }
}

void TWdPage::LoadState(TStream& s) {
    scroll = ReadInt32(s);
    next_row = ReadInt32(s);
    next_glyph = ReadInt32(s);
    finished = ReadBool(s);
    pending_events = ReadStr(s);
    // A position the page does not have ends the reveal.
    const bool inside = next_row >= 0 && size_t(next_row) < rows.size() && next_glyph >= 0 &&
                        size_t(next_glyph) < rows[size_t(next_row)]->glyphs.size();
    // The position is moved past the last row. For example, a record saying row 3 of a page that
    // now has 2 rows loads as next_row 2, next_glyph 0.
    if (!inside) {
        next_row = int32_t(rows.size());
        next_glyph = 0;
    }
    // Both lists are rebuilt only from the loaded alphas, so no glyph is left fading. Only visible
    // pictures with more than one frame become animated.
    fading.clear();
    animated.clear();
    for (auto& line : rows)
        for (TWdGlyph* g : line->glyphs) {
            if (g->type == WdType::Char || g->type == WdType::Img) {
                static_cast<TWdReal*>(g)->alpha = std::clamp(ReadInt32(s), 0, 255);
            } else if (g->IsVar()) {
                const int32_t a = std::clamp(ReadInt32(s), 0, 255);
                for (auto& e : static_cast<TWdOpeVar*>(g)->expansion)
                    if (e->IsReal()) static_cast<TWdReal&>(*e).alpha = a;
            }
        }
    for (auto& line : rows)
        for (TWdGlyph* g : line->glyphs)
            if (g->type == WdType::Img) {
                auto* m = static_cast<TWdImg*>(g);
                if (m->alpha > 0 && m->picture && m->picture->FrameCount() > 1)
                    animated.push_back(m);
            }
    MoveCaret();
    word.ForgetPage(this);
}

}  // namespace mivo
