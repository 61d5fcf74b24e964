/*
 * Keeps the parsed text of the most recently requested pages, newest first. Get moves a hit to the
 * front and otherwise loads the page and drops the oldest beyond kPages.
 */
#include "scenario/page_texts.hpp"

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "scenario/command.hpp"
#include "scenario/page.hpp"

namespace mivo {

namespace {

class TPageTextsOfPage : public TPageTexts {
  public:
    TPage page;
    int32_t CommandCount() const override { return page.CommandCount(); }
    const std::string* TextBlock(int32_t line) const override {
        // Only a text-insert command has a text block; any other index or command gives null.
        if (line < 0 || line >= page.CommandCount() || page.At(line).Code() != cmTextIns)
            return nullptr;
        return &page.At(line).StrAt(0);
    }
};

}  // namespace

std::shared_ptr<const TPageTexts> TPageTextCache::Get(const std::string& name) {
    for (auto it = pages_.begin(); it != pages_.end(); ++it)
        if (sjis::SameText(it->first, name)) {
            // splice moves the entry without copying, so the cached pointer is returned unchanged.
            pages_.splice(pages_.begin(), pages_, it);
            return pages_.front().second;
        }
    auto texts = std::make_shared<TPageTextsOfPage>();
    try {
        texts->page.Load(read_(name), name);
    } catch (const Error&) {
        // A failed read or parse is not cached, so the next Get tries again.
        return nullptr;
    }
    pages_.emplace_front(name, texts);
    while (pages_.size() > kPages) pages_.pop_back();
    return texts;
}

}  // namespace mivo
