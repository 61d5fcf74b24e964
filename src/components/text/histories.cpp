/*
 * Keeps the text-box backlog, one history per format. The manager's BeginEntry stores a pending
 * entry in every format's history, and CommitEntry turns it into a record in each history whose
 * pending box matches. Entry mode stores one record per entry. Page mode lays the text out and
 * packs the chunk heights into pages no taller than the box. Show fills a message box, in page
 * mode through CollectRange, which picks the chunks covering a pixel range. The histories and
 * formats are saved and loaded, with older record layouts read by version.
 */
#include "components/text/histories.hpp"

#include <algorithm>

#include "components/text/mes.hpp"
#include "components/world/text_host.hpp"
#include "components/world/world_host.hpp"
#include "core/error.hpp"
#include "core/sjis.hpp"
#include "data/streams.hpp"

namespace mivo {

// ---- one history ----------------------------------------------------------------------------

int32_t TMivoNewHistory::Size() const {
    // In page mode the size is the sum of the pages' pixel totals, clamped to int32.
    if (!PageMode()) return static_cast<int32_t>(Entries.size());
    int64_t total = 0;
    for (const TMivoHistData& p : Pages) total += p.Total;
    return static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX));
}

int32_t TMivoNewHistory::Count() const {
    return static_cast<int32_t>(PageMode() ? Pages.size() : Entries.size());
}

std::string TMivoNewHistory::EntryName(int i) const {
    // Names are stored only when they change, so an entry takes the nearest earlier name; with
    // "A", "", "", entry 2 resolves to "A".
    for (; i >= 0; --i)
        if (!Entries[size_t(i)].Name.empty()) return Entries[size_t(i)].Name;
    return {};
}

void TMivoNewHistory::BeginEntry(const TMivoHistoryFormat& format, const std::string& box,
                                 std::pair<int32_t, int32_t> box_size, const std::string& key,
                                 const std::string& values, int32_t page_index, int32_t last,
                                 int32_t first, int32_t line) {
    PendingKey = key;
    PendingLine = line;
    PendingFirst = first;
    PendingLast = last;
    PendingBox = box;
    PendingValues = values;
    // The box size and page index are taken only when the format's FontHeight is 0.
    if (format.FontHeight == 0) {
        PendingSize = box_size;
        PendingPageIndex = page_index;
    }
    // The layout metrics come from the format only while no pages exist.
    if (Pages.empty()) {
        Layout.FontSize = format.FontHeight;
        Layout.BorderWidth = format.FontBorder;
        Layout.ShadowWidth = format.FontShadow;
        Layout.BoxWidth = format.Width;
        Layout.BoxHeight = format.Height;
        Layout.LineSpace = format.LineSpace;
    }
}

void TMivoNewHistory::Commit(TWorldHost& host, const std::string& box) {
    // Nothing happens unless a pending entry exists for this box; a pending entry for another box
    // is left in place.
    if (PendingKey.empty() || PendingBox != box) return;
    if (!PageMode()) {
        std::string name = PendingKey;
        for (auto it = Entries.rbegin(); it != Entries.rend(); ++it)
            if (!it->Name.empty()) {
                // A name equal to the last stored name, ignoring case, is stored empty.
                if (sjis::SameText(it->Name, name)) name.clear();
                break;
            }
        Entries.push_back(THistoryOldData{name, PendingLine, PendingPageIndex, PendingSize});
        while (MaxCount > 0 && size_t(MaxCount) < Entries.size()) {
            // When the oldest entry is removed, its name passes to a nameless successor so that
            // later entries still resolve.
            if (Entries.size() > 1 && !Entries[0].Name.empty() && Entries[1].Name.empty())
                Entries[1].Name = Entries[0].Name;
            Entries.erase(Entries.begin());
        }
        PendingKey.clear();
        return;
    }
    // A pending entry whose page file is missing is dropped.
    if (!host.GameFileExists(PendingKey)) {
        PendingKey.clear();
        return;
    }
    std::shared_ptr<const TPageTexts> texts = host.PageTexts(PendingKey);
    const std::string* block = texts && PendingLine >= 0 && PendingLine < texts->CommandCount()
                                   ? texts->TextBlock(PendingLine)
                                   : nullptr;
    // A command that is no text command records nothing.
    if (!block) return;
    // The parsed block is reused while the page, the line and the block text are all unchanged.
    if (!sjis::SameText(cached_page_, PendingKey) || cached_line_ != PendingLine ||
        cached_block_ != *block) {
        Layout.Clear();
        // The cache key is cleared first, so a block that fails to load is never taken as cached.
        cached_page_.clear();
        try {
            Layout.LoadBlock(*block, PendingKey + "(" + std::to_string(PendingLine) + ")");
        } catch (const FormatError&) {
            PendingKey.clear();
            return;
        }
        cached_page_ = PendingKey;
        cached_line_ = PendingLine;
        cached_block_ = *block;
    }
    TWorldWordHost words(host);
    Layout.SetHost(&words);
    Layout.SetValues(PendingValues);
    // The range end is exclusive: last 5 gives 6, and a negative last stays −1.
    const int32_t to = PendingLast < 0 ? -1 : PendingLast + 1;
    Layout.Prepare(PendingFirst, to, true);
    std::vector<std::unique_ptr<TWdPage>> laid;
    Layout.Layout(PendingFirst, to, laid);
    for (const auto& p : laid) {
        const int32_t h = p->page_height + Layout.LineSpace;
        // A chunk that would overflow the box starts a new page; at BoxHeight 400, a page holding
        // 350 plus a 60-pixel chunk makes 410, so a new page begins.
        if (Pages.empty() || Layout.BoxHeight < h + Pages.back().Total) Pages.emplace_back();
        Pages.back().Add(PendingKey, PendingLine, PendingValues, h, p->last_pos, p->first_pos);
    }
    while (MaxCount > 0 && size_t(MaxCount) < Pages.size()) Pages.erase(Pages.begin());
    laid.clear();
    // The laid pages are destroyed before the layout releases the range.
    Layout.Release(PendingFirst, to);
    // words is local, so the layout must not keep a pointer to it.
    Layout.SetHost(nullptr);
    PendingKey.clear();
}

void TMivoNewHistory::Clear() {
    Pages.clear();
    Entries.clear();
    PendingKey.clear();
    PendingValues.clear();
    Layout.Clear();
    cached_page_.clear();
    cached_block_.clear();
    cached_line_ = -1;
}

// a is the top pixel of the range and h its height; the result is where the first chunk's top lies
// relative to a, 0 or less.
int32_t TMivoNewHistory::CollectRange(int32_t a, int32_t h, TMivoHistData& out) const {
    out.Clear();
    std::vector<int64_t> tops;
    int64_t acc = 0;
    for (const TMivoHistData& p : Pages) {
        tops.push_back(acc);
        acc += p.Total;
    }
    // The page and the chunk the range starts in.
    size_t p0 = 0;
    while (p0 < Pages.size() && (tops[p0] + Pages[p0].Total <= a || Pages[p0].Count() == 0)) ++p0;
    // When a lies past every chunk, out stays empty.
    if (p0 == Pages.size()) return 0;
    const TMivoHistData& first = Pages[p0];
    int c0 = first.Count() - 1;
    int64_t c_top = tops[p0] + first.Total - first.Heights[size_t(c0)];
    for (int c = 0, y = 0; c < first.Count(); y += first.Heights[size_t(c)], ++c)
        if (tops[p0] + y + first.Heights[size_t(c)] > a) {
            c0 = c;
            c_top = tops[p0] + y;
            break;
        }
    // The page and the chunk it ends in.
    const int64_t end = int64_t(a) + h;
    size_t p1 = p0;
    while (p1 + 1 < Pages.size() && tops[p1] + Pages[p1].Total < end) ++p1;
    const TMivoHistData& last = Pages[p1];
    // If no chunk reaches the end of the range, the page's last chunk ends it.
    int c1 = last.Count() - 1;
    int64_t bottom = tops[p1];
    for (int c = 0; c < last.Count(); ++c) {
        bottom += last.Heights[size_t(c)];
        if (bottom >= end) {
            c1 = c;
            break;
        }
    }
    for (size_t p = p0; p <= p1; ++p) {
        const TMivoHistData& page = Pages[p];
        const int from = p == p0 ? c0 : 0, to = p == p1 ? c1 : page.Count() - 1;
        for (int c = from; c <= to; ++c) {
            const size_t k = size_t(c);
            out.Add(page.NameOf(c), page.Lines[k], page.Values[k], page.Heights[k], page.Lasts[k],
                    page.Firsts[k]);
        }
    }
    return static_cast<int32_t>(c_top - a);
}

void TMivoNewHistory::Show(int32_t first, int32_t count, TMivoMes& box) {
    box.HistoryMode = 2;
    TMivoNewMesData& data = box.MessageData;
    // In entry mode, first and count are entry indices; in page mode, they are a pixel top and
    // height.
    if (!PageMode()) {
        // The entries alone: chunks of earlier text would be built instead.
        data.ClearChunks();
        data.ClearEntries();
        for (int64_t k = first; k < int64_t(first) + count; ++k)
            if (k >= 0 && k < Count()) {
                const THistoryOldData& e = Entries[size_t(k)];
                data.AddEntry(EntryName(int(k)), e.Line, e.Size, e.PageIndex);
            }
        box.AppendOffset = 0;
    } else {
        data.ClearEntries();
        box.AppendOffset = CollectRange(first, count, data.Chunks);
    }
    box.Rebuild(true, true);
    // Setting −1 first makes SetIndex(0) a change even when the index was already 0.
    box.Index = -1;
    box.SetIndex(0);
}

void TMivoNewHistory::SaveToStream(TStream& s) const {
    // LoadFromStream reads this same order for versions above 112.
    WriteInt32(s, static_cast<int32_t>(Entries.size()));
    for (const THistoryOldData& e : Entries) {
        WriteStr(s, e.Name);
        WriteInt32(s, e.Line);
        WriteInt32(s, e.PageIndex);
        WriteInt32(s, e.Size.first);
        WriteInt32(s, e.Size.second);
    }
    WriteStr(s, PendingKey);
    WriteInt32(s, PendingLine);
    WriteInt32(s, PendingPageIndex);
    WriteInt32(s, PendingSize.first);
    WriteInt32(s, PendingSize.second);
    WriteStr(s, PendingBox);
    for (int32_t v :
         {MaxCount, Layout.FontSize, Layout.BorderWidth, Layout.ShadowWidth, Layout.BoxWidth,
          Layout.BoxHeight, Layout.LineSpace, PendingFirst, PendingLast})
        WriteInt32(s, v);
    WriteInt32(s, static_cast<int32_t>(Pages.size()));
    for (const TMivoHistData& p : Pages) p.SaveToStream(s);
    WriteStr(s, PendingValues);
}

void TMivoNewHistory::LoadFromStream(TStream& s, int32_t version) {
    Clear();
    // Records before version 113 start with a string that is read and discarded.
    if (version < 113) ReadStr(s);
    const int32_t n = ReadRecordCount(s, 20, "entry");
    Entries.resize(size_t(n));
    if (version > 112) {
        for (THistoryOldData& e : Entries) {
            e.Name = ReadStr(s);
            e.Line = ReadInt32(s);
            e.PageIndex = ReadInt32(s);
            e.Size.first = ReadInt32(s);
            e.Size.second = ReadInt32(s);
        }
    } else {
        for (THistoryOldData& e : Entries) e.Name = ReadStr(s);
        for (THistoryOldData& e : Entries) e.Line = ReadInt32(s);
        for (THistoryOldData& e : Entries) e.PageIndex = ReadInt32(s);
        for (THistoryOldData& e : Entries) {
            e.Size.first = ReadInt32(s);
            e.Size.second = ReadInt32(s);
        }
    }
    PendingKey = ReadStr(s);
    PendingLine = ReadInt32(s);
    PendingPageIndex = ReadInt32(s);
    PendingSize.first = ReadInt32(s);
    PendingSize.second = ReadInt32(s);
    PendingBox = ReadStr(s);
    if (version > 112) {
        MaxCount = ReadInt32(s);
        Layout.FontSize = ReadInt32(s);
        Layout.BorderWidth = ReadInt32(s);
        Layout.ShadowWidth = ReadInt32(s);
        Layout.BoxWidth = ReadInt32(s);
        Layout.BoxHeight = ReadInt32(s);
        Layout.LineSpace = ReadInt32(s);
        PendingFirst = ReadInt32(s);
        PendingLast = ReadInt32(s);
        const int32_t pages = ReadRecordCount(s, 8, "page");
        Pages.resize(size_t(pages));
        for (TMivoHistData& p : Pages) p.LoadFromStream(s, version);
    }
    // PendingValues exists only in records from version 124 on.
    if (version > 123) PendingValues = ReadStr(s);
}

// ---- the formats ------------------------------------------------------------------------------

TMivoHistoryFormat* TMivoHistoryFormatManager::FindFormat(const std::string& name) {
    for (auto& f : formats_)
        if (f->Name == name) return f.get();
    return nullptr;
}

TMivoHistoryFormat& TMivoHistoryFormatManager::GetFormat(const std::string& name) {
    // A missing format is created on request, with that name.
    if (TMivoHistoryFormat* f = FindFormat(name)) return *f;
    formats_.push_back(std::make_unique<TMivoHistoryFormat>(name));
    return *formats_.back();
}

void TMivoHistoryFormatManager::Clear() {
    formats_.clear();
    // After Clear, only the default format, named by the empty string, remains.
    formats_.push_back(std::make_unique<TMivoHistoryFormat>(std::string()));
}

void TMivoHistoryFormatManager::ClearHistories() {
    for (auto& f : formats_) f->History.Clear();
}

void TMivoHistoryFormatManager::BeginEntry(const std::string& box,
                                           std::pair<int32_t, int32_t> box_size,
                                           const std::string& key, const std::string& values,
                                           int32_t page_index, int32_t last, int32_t first,
                                           int32_t line) {
    // Every format gets the pending entry; CommitEntry then keeps only the histories whose box
    // matches.
    for (auto& f : formats_)
        f->History.BeginEntry(*f, box, box_size, key, values, page_index, last, first, line);
}

void TMivoHistoryFormatManager::CommitEntry(TWorldHost& host, const std::string& box) {
    for (auto& f : formats_) f->History.Commit(host, box);
}

void TMivoHistoryFormatManager::SaveToStream(TStream& s) const {
    WriteInt32(s, static_cast<int32_t>(formats_.size()));
    for (const auto& f : formats_) {
        WriteStr(s, f->Name);
        for (int32_t v :
             {f->FontHeight, f->FontBorder, f->FontShadow, f->Width, f->Height, f->LineSpace})
            WriteInt32(s, v);
        f->History.SaveToStream(s);
    }
}

void TMivoHistoryFormatManager::LoadFromStream(TStream& s, int32_t version) {
    // Records before version 135 hold one history, read into the default format.
    if (version < 135) {
        Clear();
        Default().History.LoadFromStream(s, version);
        return;
    }
    const int32_t n = ReadRecordCount(s, 28, "format");
    std::vector<std::unique_ptr<TMivoHistoryFormat>> read;
    for (int32_t i = 0; i < n; ++i) {
        auto f = std::make_unique<TMivoHistoryFormat>(ReadStr(s));
        for (int32_t* v :
             {&f->FontHeight, &f->FontBorder, &f->FontShadow, &f->Width, &f->Height, &f->LineSpace})
            *v = ReadInt32(s);
        f->History.LoadFromStream(s, version);
        read.push_back(std::move(f));
    }
    // The formats are replaced as a whole once all of them are read, and the default is added back
    // if the record lacked it.
    formats_ = std::move(read);
    // The default format is always there.
    if (!FindFormat(std::string()))
        formats_.insert(formats_.begin(), std::make_unique<TMivoHistoryFormat>(std::string()));
}

}  // namespace mivo
