#pragma once
// Read marks: which pages of text the player has read to the end, kept for
// the whole run and across games (in the status data). A mark is a scenario
// page's name with the index of a text command in it and the page of the
// message box that showed it. A box sets its mark pending when it shows a
// page; the mark is made when that page has been revealed to its end.
#include <cstdint>
#include <string>
#include <vector>

#include "core/hash_collection.hpp"

namespace mivo {

class TStream;

class TMivoRead : public THashItem {
  public:
    std::vector<int32_t> Lines, PageIndexes;  // pairs: command index, page of the box
    bool Holds(int32_t line, int32_t page_index) const;
};

class TMivoReadList {
  public:
    bool IsRead(const std::string& key, int32_t line, int32_t page_index) const;
    void SetPending(const std::string& box_name, const std::string& key, int32_t page_index,
                    int32_t line);
    // The box's pending mark becomes a mark.
    void Commit(const std::string& box_name);
    void Clear();
    int Count() const { return items_.Count(); }
    const TMivoRead& At(int i) const { return items_[i]; }

    std::string PendingKey, PendingBox;
    int32_t PendingLine = 0, PendingPageIndex = 0;

    // The record of the status data.
    void SaveToStream(TStream& s) const;
    void LoadFromStream(TStream& s, int32_t version);

  private:
    THashCollection<TMivoRead> items_;
};

}  // namespace mivo
