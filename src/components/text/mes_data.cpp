/*
 * Reads and writes the chunk and entry lists that message pages are rebuilt from, and rebuilds
 * those pages through a text engine. Block keeps a two-level most-recently-used cache: up to
 * kPages scenario pages, each holding up to kBlocks compiled text blocks loaded into their own
 * engines. BuildPages copies glyphs out of those cached engines into the box's engine, then
 * prepares and lays them out into pages. Counts read from a stream pass through ReadRecordCount
 * before any vector grows.
 */
#include "components/text/mes_data.hpp"

#include <algorithm>

#include "components/world/world_host.hpp"
#include "core/error.hpp"
#include "core/sjis.hpp"
#include "data/streams.hpp"

namespace mivo {

int32_t ReadRecordCount(TStream& s, int64_t min_record, const char* what) {
    const int32_t n = ReadInt32(s);
    // Dividing what is left, rather than multiplying the count, keeps the bound from overflowing;
    // with 100 bytes left and min_record 20, any count above 5 is rejected.
    if (n < 0 || n > (s.Size() - s.Position()) / min_record)
        throw FormatError(std::string("message history: bad ") + what + " count");
    return n;
}

// ---- chunk lists ----------------------------------------------------------------------------

void TMivoHistData::Clear() {
    Names.clear();
    Lines.clear();
    Firsts.clear();
    Lasts.clear();
    Heights.clear();
    Values.clear();
    Total = 0;
}

// An empty stored name means the same page as the chunk before, so the walk back finds the name in
// force at the end of the list. A case-insensitive match with it gives an empty string: after "A",
// "" the call Compressed("a") stores "". With no named chunk yet, the name is kept.
std::string TMivoHistData::Compressed(const std::string& name) const {
    for (int i = Count() - 1; i >= 0; --i)
        if (!Names[size_t(i)].empty())
            return sjis::SameText(Names[size_t(i)], name) ? std::string() : name;
    return name;
}

void TMivoHistData::Add(const std::string& name, int32_t line, const std::string& values,
                        int32_t height, int32_t last, int32_t first) {
    Names.push_back(Compressed(name));
    Lines.push_back(line);
    Firsts.push_back(first);
    Lasts.push_back(last);
    Heights.push_back(height);
    Values.push_back(values);
    // Total stays the sum of Heights only through Add; LoadFromStream takes it from the stream as
    // written.
    Total += height;
}

// Resolves the compression: with names "A", "", "B", "", NameOf(1) is "A" and NameOf(3) is "B". If
// no chunk at or before i is named, the static empty string is returned so the reference stays
// valid. i must be below Count().
const std::string& TMivoHistData::NameOf(int i) const {
    static const std::string none;
    for (; i >= 0; --i)
        if (!Names[size_t(i)].empty()) return Names[size_t(i)];
    return none;
}

void TMivoHistData::SaveToStream(TStream& s, const std::string* values) const {
    WriteInt32(s, Count());
    for (int i = 0; i < Count(); ++i) {
        const size_t k = size_t(i);
        WriteStr(s, Names[k]);
        WriteInt32(s, Lines[k]);
        WriteInt32(s, Firsts[k]);
        WriteInt32(s, Lasts[k]);
        WriteInt32(s, Heights[k]);
        // With values given, every chunk is written with those same captured values instead of its
        // own.
        WriteStr(s, values ? *values : Values[k]);
    }
    WriteInt32(s, Total);
}

void TMivoHistData::LoadFromStream(TStream& s, int32_t version) {
    Clear();
    const int32_t n = ReadRecordCount(s, 20, "chunk");
    for (int32_t i = 0; i < n; ++i) {
        Names.push_back(ReadStr(s));
        Lines.push_back(ReadInt32(s));
        Firsts.push_back(ReadInt32(s));
        Lasts.push_back(ReadInt32(s));
        Heights.push_back(ReadInt32(s));
        // Streams of version 123 or below carry no values field; their chunks get empty values.
        Values.push_back(version > 123 ? ReadStr(s) : std::string());
    }
    Total = ReadInt32(s);
}

// ---- the cache of pages and blocks ----------------------------------------------------------

TTpWord* TMesDataCacheList::Block(TWorldHost& host, const std::string& page, int32_t line) {
    // Page names match without regard to case. A hit moves the page to the front; a miss reads its
    // texts from the host and drops the least recently used pages beyond kPages. Either way the
    // requested page ends up at the front.
    auto p = std::find_if(pages_.begin(), pages_.end(),
                          [&](const TMesDataCache& c) { return sjis::SameText(c.name, page); });
    if (p != pages_.end()) {
        pages_.splice(pages_.begin(), pages_, p);
    } else {
        pages_.push_front(TMesDataCache{page, host.PageTexts(page), {}});
        while (pages_.size() > kPages) pages_.pop_back();
    }
    TMesDataCache& c = pages_.front();
    auto w = std::find_if(c.words.begin(), c.words.end(),
                          [&](const TMesDataCacheWord& x) { return x.line == line; });
    if (w != c.words.end()) {
        c.words.splice(c.words.begin(), c.words, w);
        return c.words.front().word.get();
    }
    // Null texts, or a command index outside the page's count, give null and nothing is cached, so
    // the same lookup is tried again next time.
    if (!c.texts || line < 0 || line >= c.texts->CommandCount()) return nullptr;
    const std::string* block = c.texts->TextBlock(line);
    if (!block) return nullptr;
    auto word = std::make_unique<TTpWord>();
    try {
        word->LoadBlock(*block, page + "(" + std::to_string(line) + ")");
    } catch (const FormatError&) {
        return nullptr;
    }
    // At most kBlocks engines stay per page; a pointer returned here is valid only until a later
    // call evicts its block or page.
    c.words.push_front(TMesDataCacheWord{line, std::move(word)});
    while (c.words.size() > kBlocks) c.words.pop_back();
    return c.words.front().word.get();
}

// ---- message data ---------------------------------------------------------------------------

void TMivoNewMesData::ClearEntries() {
    Names.clear();
    Lines.clear();
    PageIndexes.clear();
    Sizes.clear();
}

void TMivoNewMesData::AddEntry(const std::string& name, int32_t line,
                               std::pair<int32_t, int32_t> size, int32_t page_index) {
    Names.push_back(name);
    Lines.push_back(line);
    Sizes.push_back(size);
    PageIndexes.push_back(page_index);
}

// Each row is shifted dy lower and appended to the target, whose page_height grows to the lowest
// row bottom. Rows at y 0 and 24, each 20 high, with dy 100 and line_space 4 end at 100 and 124;
// page_height becomes at least 144 and 148 is returned.
int32_t MoveRows(TWdPage& from, TWdPage& to, int32_t dy, int32_t line_space) {
    int32_t next = dy;
    for (auto& row : from.rows) {
        row->Shift(dy);
        next = row->y + row->height + line_space;
        to.page_height = std::max(to.page_height, row->y + row->height);
        to.rows.push_back(std::move(row));
    }
    from.rows.clear();
    return next;
}

void TMivoNewMesData::BuildPages(TWorldHost& host, TTpWord& engine,
                                 std::vector<std::unique_ptr<TWdPage>>& pages, bool history_vars,
                                 bool stack, int32_t offset) {
    // No chunks means the box shows an entry-mode history instead.
    if (Chunks.Count() == 0) return BuildFromEntries(host, engine, pages, stack);
    engine.Clear();
    // The text of one text command.
    if (Chunks.Count() == 1 && Chunks.Total == 0) {
        const std::string& name = Chunks.NameOf(0);
        // A page missing from the game files leaves pages empty.
        if (!host.GameFileExists(name)) return;
        TTpWord* block = cache_.Block(host, name, Chunks.Lines[0]);
        if (!block) return;
        // Only positions Firsts through Lasts of the block are copied, then the chunk's captured
        // values are applied before preparing.
        engine.CopyGlyphs(*block, Chunks.Firsts[0], Chunks.Lasts[0]);
        engine.SetValues(Chunks.Values[0]);
        engine.Prepare(0, -1, history_vars);
        engine.Layout(0, -1, pages);
        return;
    }
    // A range of a history: the chunks' first pages stacked into one page.
    pages.push_back(std::make_unique<TWdPage>(engine));
    TWdPage& all = *pages.back();
    // The first chunk starts offset pixels down; each later one continues below the rows of the
    // one before.
    int32_t y = offset;
    for (int i = 0; i < Chunks.Count(); ++i) {
        const std::string& name = Chunks.NameOf(i);
        // A missing page file ends the whole build, while a missing block only skips its chunk.
        if (!host.GameFileExists(name)) break;
        TTpWord* block = cache_.Block(host, name, Chunks.Lines[size_t(i)]);
        if (!block) continue;
        // n is where this chunk's glyphs begin, so preparing and laying out from n leaves earlier
        // chunks' glyphs alone. Only the first laid-out page of each chunk is kept.
        const int32_t n = engine.GlyphCount();
        engine.CopyGlyphs(*block, Chunks.Firsts[size_t(i)], Chunks.Lasts[size_t(i)]);
        engine.SetValues(Chunks.Values[size_t(i)]);
        engine.Prepare(n, -1, history_vars);
        std::vector<std::unique_ptr<TWdPage>> laid;
        engine.Layout(n, -1, laid);
        if (!laid.empty()) y = MoveRows(*laid[0], all, y, engine.LineSpace);
    }
    // The combined page spans every glyph in the engine, and Relink runs once all rows have moved
    // in.
    all.first_pos = 0;
    all.last_pos = engine.GlyphCount() - 1;
    all.Relink();
}

void TMivoNewMesData::BuildFromEntries(TWorldHost& host, TTpWord& engine,
                                       std::vector<std::unique_ptr<TWdPage>>& pages, bool stack) {
    engine.Clear();
    const int32_t width = engine.BoxWidth, height = engine.BoxHeight;
    // Several entries, or one entry naming a page index, are stacked on one page; a single entry
    // with a negative page index is laid out whole into its own pages.
    if (Names.size() > 1 || (Names.size() == 1 && PageIndexes[0] >= 0)) {
        pages.push_back(std::make_unique<TWdPage>(engine));
        TWdPage& all = *pages.back();
        int32_t y = 0;
        for (size_t i = 0; i < Names.size(); ++i) {
            if (!host.GameFileExists(Names[i])) break;
            TTpWord* block = cache_.Block(host, Names[i], Lines[i]);
            if (!block) continue;
            const int32_t n = engine.GlyphCount();
            engine.CopyGlyphs(*block, 0, -1);
            // Each entry lays out at its saved box size; the box's own size is put back at the
            // end.
            engine.BoxWidth = Sizes[i].first;
            engine.BoxHeight = Sizes[i].second;
            engine.Prepare(n, -1, false);
            std::vector<std::unique_ptr<TWdPage>> laid;
            engine.Layout(n, -1, laid);
            // A page the text no longer has shows nothing.
            const int32_t k = PageIndexes[i];
            // An entry whose page index is 2 while its text now lays out into pages 0 and 1 adds
            // no rows, and y stays where it was.
            const int32_t next = k >= 0 && size_t(k) < laid.size()
                                     ? MoveRows(*laid[size_t(k)], all, y, engine.LineSpace)
                                     : y;
            // With stack the next entry starts below this one's rows; without it, one saved box
            // height lower whatever the text, so heights of 300 place entries at 0, 300 and 600.
            y = stack ? next : y + Sizes[i].second;
        }
        all.first_pos = 0;
        all.last_pos = engine.GlyphCount() - 1;
        all.Relink();
    } else if (Names.size() == 1 && host.GameFileExists(Names[0])) {
        if (TTpWord* block = cache_.Block(host, Names[0], Lines[0])) {
            engine.CopyGlyphs(*block, 0, -1);
            engine.BoxWidth = Sizes[0].first;
            engine.BoxHeight = Sizes[0].second;
            engine.Prepare(0, -1, false);
            engine.Layout(0, -1, pages);
        }
    }
    // Restored on both branches, since the entries overwrote the engine's box size.
    engine.BoxWidth = width;
    engine.BoxHeight = height;
}

void TMivoNewMesData::SaveToStream(TStream& s, const std::string* values) const {
    // The entry fields go out as parallel arrays after one shared count, so the four vectors must
    // be the same length; LoadFromStream reads them back in this order.
    WriteInt32(s, static_cast<int32_t>(Names.size()));
    for (const std::string& n : Names) WriteStr(s, n);
    for (int32_t l : Lines) WriteInt32(s, l);
    for (int32_t p : PageIndexes) WriteInt32(s, p);
    for (const auto& [w, h] : Sizes) {
        WriteInt32(s, w);
        WriteInt32(s, h);
    }
    Chunks.SaveToStream(s, values);
}

void TMivoNewMesData::LoadFromStream(TStream& s, int32_t version) {
    ClearEntries();
    // The cache is dropped along with the entries it was filled for.
    cache_.Clear();
    const int32_t n = ReadRecordCount(s, 20, "entry");
    if (n > 0) {
        for (int32_t i = 0; i < n; ++i) Names.push_back(ReadStr(s));
        for (int32_t i = 0; i < n; ++i) Lines.push_back(ReadInt32(s));
        for (int32_t i = 0; i < n; ++i) PageIndexes.push_back(ReadInt32(s));
        for (int32_t i = 0; i < n; ++i) {
            const int32_t w = ReadInt32(s);
            // Width is read into its own variable first because the evaluation order of the two
            // arguments in one call is unspecified, which could swap width and height.
            Sizes.emplace_back(w, ReadInt32(s));
        }
    }
    // Streams of version 112 or below hold no chunk list.
    if (version > 112)
        Chunks.LoadFromStream(s, version);
    else
        Chunks.Clear();
}

}  // namespace mivo
