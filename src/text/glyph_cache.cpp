/*
 * Caches glyphs in two recency lists that share one key map. recent_ holds the kRecentGlyphs most
 * recently used glyphs. Glyphs pushed out of it move to the front of reserve_, which is cut from
 * its back to reserve_limit_, taking their map entries with them. A hit in the reserve moves the
 * glyph back into recent_, so any Find or Insert may destroy older glyphs.
 */
#include "text/glyph_cache.hpp"

#include <functional>

#include "text/fontpixels.hpp"

namespace mivo {

size_t TGlyphCache::KeyHash::operator()(const GlyphKey& k) const noexcept {
    uint64_t h = std::hash<std::string_view>()(k.name);
    // The fields are shifted into partly overlapping bits, then mixed by a multiplication and by
    // folding the high bits down.
    h ^= (uint64_t(k.code) << 32) ^ (uint64_t(uint32_t(k.size)) << 8) ^ (uint64_t(k.style) << 4) ^ uint64_t(k.level);
    h *= 0x9E3779B97F4A7C15ull;
    return size_t(h ^ (h >> 29));
}

TGlyphCache::~TGlyphCache() = default;

TFontPixel* TGlyphCache::Find(const GlyphKey& key) {
    const auto found = map_.find(key);
    if (found == map_.end()) return nullptr;
    const List::iterator node = found->second;
    if (!node->in_reserve) {
        if (node != recent_.begin()) recent_.splice(recent_.begin(), recent_, node);
        return node->glyph.get();
    }
    node->in_reserve = false;
    // Promotion may push recent_'s oldest glyph into the reserve, and Trim may then shorten the
    // reserve.
    recent_.splice(recent_.begin(), reserve_, node);
    Trim();
    return node->glyph.get();
}

TFontPixel& TGlyphCache::Insert(std::unique_ptr<TFontPixel> glyph) {
    TFontPixel& g = *glyph;
    recent_.push_front(Node{std::move(glyph), false});
    map_.emplace(g.Key(), recent_.begin());
    Trim();
    return g;
}

void TGlyphCache::Trim() {
    while (recent_.size() > kRecentGlyphs) {
        recent_.back().in_reserve = true;
        reserve_.splice(reserve_.begin(), recent_, std::prev(recent_.end()));
    }
    while (reserve_.size() > reserve_limit_) {
        // The key is read from the glyph before pop_back destroys it.
        map_.erase(reserve_.back().glyph->Key());
        reserve_.pop_back();
    }
}

void TGlyphCache::Clear() {
    map_.clear();
    recent_.clear();
    reserve_.clear();
}

}  // namespace mivo
