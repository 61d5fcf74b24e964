#pragma once
// The message history: every page of scenario text a message box showed,
// kept as references (page name, command index, range, captured values) in
// each history format of the game. A format whose layout has a width keeps
// history pages (page mode): chunks of text stacked while they fit its
// height. One without keeps entries (entry mode): one per page shown, with
// the size of the box that showed it. Showing a history lays the text out
// again from the scenario pages.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/text/mes_data.hpp"
#include "text/tpword.hpp"

namespace mivo {

class TStream;
class TWorldHost;
class TMivoMes;
class TMivoHistoryFormat;

struct THistoryOldData {
    std::string Name;  // empty: the same as the entry before
    int32_t Line = 0;
    int32_t PageIndex = 0;
    std::pair<int32_t, int32_t> Size{0, 0};
};

class TMivoNewHistory {
  public:
    TTpWord Layout;                        // lays the text out as the history's box will show it
    std::vector<TMivoHistData> Pages;      // page mode
    std::vector<THistoryOldData> Entries;  // entry mode
    int32_t MaxCount = 0;                  // 0: everything is kept

    // What the box showing text now will add when it moves on.
    std::string PendingKey, PendingValues, PendingBox;
    int32_t PendingLine = 0, PendingFirst = 0, PendingLast = -1, PendingPageIndex = 0;
    std::pair<int32_t, int32_t> PendingSize{0, 0};

    bool PageMode() const { return Layout.BoxWidth != 0; }
    // Page mode: the height of all pages in pixels; entry mode: the entries.
    int32_t Size() const;
    int32_t Count() const;
    // The entry's page name (the nearest name at or before it).
    std::string EntryName(int i) const;

    void BeginEntry(const TMivoHistoryFormat& format, const std::string& box,
                    std::pair<int32_t, int32_t> box_size, const std::string& key,
                    const std::string& values, int32_t page_index, int32_t last, int32_t first,
                    int32_t line);
    void Commit(TWorldHost& host, const std::string& box);
    // Shows count entries (page mode: pixels) from first in a message box.
    void Show(int32_t first, int32_t count, TMivoMes& box);
    void Clear();
    // The chunks of the pixel range [a, a + h) of the stacked pages, with
    // their full names; the offset of the first chunk's top from a.
    int32_t CollectRange(int32_t a, int32_t h, TMivoHistData& out) const;

    void SaveToStream(TStream& s) const;
    void LoadFromStream(TStream& s, int32_t version);

  private:
    // The block the layout holds: page, command and its bytes.
    std::string cached_page_, cached_block_;
    int32_t cached_line_ = -1;
};

class TMivoHistoryFormat {
  public:
    explicit TMivoHistoryFormat(std::string name) : Name(std::move(name)) {}
    std::string Name;
    int32_t FontHeight = 0, FontBorder = 0, FontShadow = 0, Width = 0, Height = 0, LineSpace = 0;
    TMivoNewHistory History;

    void Reset() { FontHeight = FontBorder = FontShadow = Width = Height = LineSpace = 0; }
};

class TMivoHistoryFormatManager {
  public:
    TMivoHistoryFormatManager() { Clear(); }

    // The format of exactly that name (case counts), or null.
    TMivoHistoryFormat* FindFormat(const std::string& name);
    // Found, or made and appended.
    TMivoHistoryFormat& GetFormat(const std::string& name);
    TMivoHistoryFormat& Default() { return GetFormat(std::string()); }
    int Count() const { return static_cast<int>(formats_.size()); }
    TMivoHistoryFormat& At(int i) { return *formats_[size_t(i)]; }

    // Every format goes; an empty default format (no name) is made again.
    void Clear();
    // Every history is emptied; the formats stay.
    void ClearHistories();
    void BeginEntry(const std::string& box, std::pair<int32_t, int32_t> box_size,
                    const std::string& key, const std::string& values, int32_t page_index,
                    int32_t last, int32_t first, int32_t line);
    void CommitEntry(TWorldHost& host, const std::string& box);

    // The histories of a saved game; records below 135 hold one history.
    void SaveToStream(TStream& s) const;
    void LoadFromStream(TStream& s, int32_t version);

  private:
    std::vector<std::unique_ptr<TMivoHistoryFormat>> formats_;
};

}  // namespace mivo
