#pragma once
// The text blocks of scenario pages for the message history and the
// message boxes that show history: pages read by name, parsed once and
// kept while they are among the most recently asked for.
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "components/world/world_host.hpp"

namespace mivo {

class TPageTextCache {
  public:
    static constexpr size_t kPages = 8;
    // read gives a page file's bytes or raises.
    explicit TPageTextCache(std::function<std::string(std::string_view)> read)
        : read_(std::move(read)) {}
    // Null when the page cannot be read or parsed.
    std::shared_ptr<const TPageTexts> Get(const std::string& name);
    void Clear() { pages_.clear(); }

  private:
    std::function<std::string(std::string_view)> read_;
    std::list<std::pair<std::string, std::shared_ptr<const TPageTexts>>>
        pages_;  // most recent first
};

}  // namespace mivo
