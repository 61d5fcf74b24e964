#pragma once
// What a message box's pages are built from: references into the compiled
// text blocks of scenario pages (a page name, a command index, a range of
// positions, captured variable values), never the text itself, with a small
// cache of the pages and blocks read. The message history keeps the same
// references.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text/tpword.hpp"

namespace mivo {

class TStream;
class TWorldHost;
class TPageTexts;

// A list of chunks, each a part of a compiled text block. A chunk's name is
// kept only where it differs (without regard to case) from the name before
// it.
class TMivoHistData {
  public:
    std::vector<std::string> Names;
    std::vector<int32_t> Lines, Firsts, Lasts, Heights;
    std::vector<std::string> Values;
    int32_t Total = 0;  // the sum of the heights

    int Count() const { return static_cast<int>(Lines.size()); }
    void Clear();
    void Add(const std::string& name, int32_t line, const std::string& values, int32_t height,
             int32_t last, int32_t first);
    // The chunk's page name (the nearest name at or before it).
    const std::string& NameOf(int i) const;
    // The name as a new chunk after the last one stores it.
    std::string Compressed(const std::string& name) const;

    // With values, every chunk is written with those captured values.
    void SaveToStream(TStream& s, const std::string* values = nullptr) const;
    void LoadFromStream(TStream& s, int32_t version);
};

// The pages and blocks read for a box, most recently used first.
class TMesDataCacheList {
  public:
    static constexpr size_t kPages = 4, kBlocks = 16;
    // The engine holding a text command's block; null when the page has no
    // text command there (or its block is damaged).
    TTpWord* Block(TWorldHost& host, const std::string& page, int32_t line);
    void Clear() { pages_.clear(); }

  private:
    // A block read into an engine, by command index.
    struct TMesDataCacheWord {
        int32_t line;
        std::unique_ptr<TTpWord> word;
    };
    // A page read, with its blocks.
    struct TMesDataCache {
        std::string name;
        std::shared_ptr<const TPageTexts> texts;
        std::list<TMesDataCacheWord> words;
    };
    std::list<TMesDataCache> pages_;
};

class TMivoNewMesData {
  public:
    TMivoHistData Chunks;
    // Entries: pages of texts of an entry-mode history on show.
    std::vector<std::string> Names;
    std::vector<int32_t> Lines, PageIndexes;
    std::vector<std::pair<int32_t, int32_t>> Sizes;

    bool Empty() const { return Chunks.Count() == 0 && Names.empty(); }
    void ClearChunks() { Chunks.Clear(); }
    void AddChunk(const std::string& name, int32_t line, const std::string& values, int32_t height,
                  int32_t last, int32_t first) {
        Chunks.Add(name, line, values, height, last, first);
    }
    void ClearEntries();
    void AddEntry(const std::string& name, int32_t line, std::pair<int32_t, int32_t> size,
                  int32_t page_index);

    // Fills pages through the engine: one text command's text, the chunks of
    // a history range stacked from offset, or the entries of an entry-mode
    // history (stacked by their text height with stack, by their box
    // height without).
    void BuildPages(TWorldHost& host, TTpWord& engine, std::vector<std::unique_ptr<TWdPage>>& pages,
                    bool history_vars, bool stack, int32_t offset);

    void SaveToStream(TStream& s, const std::string* values = nullptr) const;
    void LoadFromStream(TStream& s, int32_t version);

  private:
    void BuildFromEntries(TWorldHost& host, TTpWord& engine,
                          std::vector<std::unique_ptr<TWdPage>>& pages, bool stack);
    TMesDataCacheList cache_;
};

// A count of records of at least min_record bytes each, checked against
// what the stream has left (the records of histories and message data).
int32_t ReadRecordCount(TStream& s, int64_t min_record, const char* what);

// Moves the rows of a laid-out page into another, dy lower; returns the
// bottom of the last row moved plus the line spacing (y when none moved).
int32_t MoveRows(TWdPage& from, TWdPage& to, int32_t dy, int32_t line_space);

}  // namespace mivo
