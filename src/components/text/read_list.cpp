/*
 * Keeps read marks per scenario page key, each a list of command index and page index pairs, plus
 * one pending mark tied to a box name. SetPending records what a box showed; only a Commit from
 * that same box turns it into a stored mark. Loading checks every count against the bytes left and
 * merges items saved under one name.
 */
#include "components/text/read_list.hpp"

#include <memory>

#include "core/error.hpp"
#include "data/streams.hpp"

namespace mivo {

// Linear search over the page's marks, matching both values of a pair.
bool TMivoRead::Holds(int32_t line, int32_t page_index) const {
    for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i] == line && PageIndexes[i] == page_index) return true;
    return false;
}

bool TMivoReadList::IsRead(const std::string& key, int32_t line, int32_t page_index) const {
    const TMivoRead* r = items_.Find(key);
    return r && r->Holds(line, page_index);
}

void TMivoReadList::SetPending(const std::string& box_name, const std::string& key,
                               int32_t page_index, int32_t line) {
    PendingBox = box_name;
    PendingKey = key;
    PendingPageIndex = page_index;
    PendingLine = line;
}

void TMivoReadList::Commit(const std::string& box_name) {
    // A Commit from another box, or with nothing pending, changes nothing.
    if (PendingKey.empty() || PendingBox != box_name) return;
    TMivoRead* r = items_.Find(PendingKey);
    if (!r) r = &items_.Add(std::make_unique<TMivoRead>(), PendingKey);
    // A mark already made leaves the pending one as it is.
    if (r->Holds(PendingLine, PendingPageIndex)) return;
    r->Lines.push_back(PendingLine);
    r->PageIndexes.push_back(PendingPageIndex);
    // Clearing the key makes a repeated Commit do nothing.
    PendingKey.clear();
}

void TMivoReadList::Clear() {
    items_.Clear();
    PendingKey.clear();
}

void TMivoReadList::SaveToStream(TStream& s) const {
    WriteInt32(s, items_.Count());
    for (int i = 0; i < items_.Count(); ++i) {
        const TMivoRead& r = items_[i];
        WriteStr(s, r.Name());
        WriteInt32(s, static_cast<int32_t>(r.Lines.size()));
        for (int32_t l : r.Lines) WriteInt32(s, l);
        for (int32_t p : r.PageIndexes) WriteInt32(s, p);
    }
    WriteStr(s, PendingKey);
    WriteInt32(s, PendingLine);
    WriteInt32(s, PendingPageIndex);
    WriteStr(s, PendingBox);
}

void TMivoReadList::LoadFromStream(TStream& s, int32_t version) {
    Clear();
    // Streams before version 100 hold no read marks; the list stays empty.
    if (version < 100) return;
    auto left = [&] { return s.Size() - s.Position(); };
    const int32_t n = ReadInt32(s);
    // Each item needs at least 8 bytes, so 40 bytes left allow at most 5 items.
    if (n < 0 || n > left() / 8)
        throw FormatError("read marks: bad item count " + std::to_string(n));
    for (int32_t i = 0; i < n; ++i) {
        std::string name = ReadStr(s);
        const int32_t m = ReadInt32(s);
        // A mark is two 4-byte integers, hence 8 bytes each.
        if (m < 0 || m > left() / 8)
            throw FormatError("read marks: bad mark count " + std::to_string(m));
        auto r = std::make_unique<TMivoRead>();
        r->Lines.resize(size_t(m));
        r->PageIndexes.resize(size_t(m));
        for (int32_t& l : r->Lines) l = ReadInt32(s);
        for (int32_t& p : r->PageIndexes) p = ReadInt32(s);
        // Marks of one page kept under one name.
        if (TMivoRead* same = items_.Find(name)) {
            same->Lines.insert(same->Lines.end(), r->Lines.begin(), r->Lines.end());
            same->PageIndexes.insert(same->PageIndexes.end(), r->PageIndexes.begin(),
                                     r->PageIndexes.end());
        } else {
            items_.Add(std::move(r), std::move(name));
        }
    }
    // The pending mark is restored too, so a Commit after loading can still store it.
    PendingKey = ReadStr(s);
    PendingLine = ReadInt32(s);
    PendingPageIndex = ReadInt32(s);
    PendingBox = ReadStr(s);
}

}  // namespace mivo
