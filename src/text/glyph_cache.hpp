#pragma once
// The glyphs made so far, found by (code, font name, size, style, antialias
// level). The 256 most recently used form the cache proper; a glyph pushed
// out of it moves to a larger reserve instead of being freed, so that a page
// of kanji (easily more than 256 distinct characters) drawn again
// rasterises nothing. A reserve glyph that is asked for again rejoins the
// recent ones. Glyphs live at a fixed address until they leave the reserve
// or the cache is cleared.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace mivo {

class TFontPixel;

struct GlyphKey {
    uint16_t code = 0;
    int32_t size = 0;
    uint8_t style = 0;
    int32_t level = 0;
    std::string_view name;  // compared with case
    bool operator==(const GlyphKey&) const = default;
};

class TGlyphCache {
public:
    static constexpr size_t kRecentGlyphs = 256;
    static constexpr size_t kDefaultReserve = 4096;

    explicit TGlyphCache(size_t reserve = kDefaultReserve) : reserve_limit_(reserve) {}
    TGlyphCache(const TGlyphCache&) = delete;
    TGlyphCache& operator=(const TGlyphCache&) = delete;
    ~TGlyphCache();

    // The glyph of a key, made the most recent; null when absent.
    TFontPixel* Find(const GlyphKey& key);
    // Adds a glyph (its key must be absent) as the most recent.
    TFontPixel& Insert(std::unique_ptr<TFontPixel> glyph);
    void Clear();

    size_t Count() const { return map_.size(); }
    size_t RecentCount() const { return recent_.size(); }

private:
    struct Node {
        std::unique_ptr<TFontPixel> glyph;
        bool in_reserve = false;
    };
    using List = std::list<Node>;
    struct KeyHash {
        size_t operator()(const GlyphKey& k) const noexcept;
    };

    void Trim();

    List recent_;   // most recent first
    List reserve_;  // most recently demoted first
    std::unordered_map<GlyphKey, List::iterator, KeyHash> map_;
    size_t reserve_limit_;
};

}  // namespace mivo
