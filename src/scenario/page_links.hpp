#pragma once
// Jumps between pages as the readable source names them. The commands that
// reach a command of a page (Jump, Call, PCReset, Reset, and GameSave's
// resume point) store the page's name and that command's index. A source
// names the command instead: by its label, or by an anchor line the dump
// writes before it (`Anchor name="a34"`), so that lines added to or taken
// from the target page move no jump into it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "scenario/page.hpp"

namespace mivo {

// Which fields of a command hold a page and an index in it.
struct PageReference {
    size_t page_field = 0;
    size_t index_field = 1;
};
std::optional<PageReference> PageReferenceOf(int code);

// What a reference to command `index` of `target` is written as.
struct ReferenceName {
    enum Kind {
        Label,   // the label there (the first of its name)
        Start,   // the page's first command, no label: nothing to write
        Anchor,  // an anchor written into the target page's source
        Index,   // a number (an index outside the page)
    } kind = Index;
    std::string name;  // the label's or the anchor's name
};
ReferenceName NameReference(const TPage& target, int32_t index);

// Adds to `out` (by lower-cased page name) the commands that references
// of `from` reach by an anchor; `find` gives a page by name (or null).
using PageLookup = std::function<const TPage*(std::string_view name)>;
void CollectAnchors(const TPage& from, const PageLookup& find,
                    std::map<std::string, std::set<int>>& out);

// The pages of a game, for dumps that name jumps into other pages and write
// the anchors other pages need.
class GamePages {
  public:
    void Add(std::unique_ptr<TPage> page);
    const TPage* Find(std::string_view name) const;
    // The commands of `page` that need an anchor line: reached by index from
    // any page known here (the page itself too) where no label names them.
    const std::set<int>& AnchorsOf(const TPage& page) const;

  private:
    std::map<std::string, std::unique_ptr<TPage>> pages_;  // by lower-cased name
    mutable std::optional<std::map<std::string, std::set<int>>> anchors_;
};

}  // namespace mivo
