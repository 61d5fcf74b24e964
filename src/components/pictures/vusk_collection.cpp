/*
 * Decodes each picture file into surfaces once and shares the result among its users, with lookups
 * keyed case-insensitively. Acquire finds a live item in items_, revives one from the reserve, or
 * decodes a new one with Load. Release drops one user; an item left with no users goes to the
 * front of the reserve, and Trim evicts from the back until the byte total fits the cap. Forget
 * moves live items to orphans_, so the pointers users hold stay valid until their last Release
 * deletes them. A change of cache mode or bit count empties the reserve and decodes the live items
 * again in place.
 */
#include "components/pictures/vusk_collection.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "data/pictures.hpp"
#include "core/text_encoding.hpp"

namespace mivo {

namespace {

// The "?m" suffix keeps the masked and unmasked decodings of one file as separate items.
std::string KeyOf(const std::string& file, bool want_mask) {
    return want_mask ? file + "?m" : file;
}

size_t SurfaceBytes(const TDIBX* s) {
    return s ? s->Bitmap().ByteSize() : 0;
}

}  // namespace

TVuskCollection::TVuskCollection(FileReader reader, int32_t identification_code)
    : reader_(std::move(reader)), ident_(identification_code) {}

TVuskItem* TVuskCollection::Acquire(const void* user, const std::string& file, bool want_mask) {
    const std::string key = KeyOf(file, want_mask);
    // Matching uses Shift-JIS lower-casing, so "A.PNG" and "a.png" share one item.
    const std::string lower = sjis::LowerCase(key);
    TVuskItem* item = nullptr;
    if (auto it = items_.find(lower); it != items_.end()) {
        item = it->second.get();
    } else {
        // The reserve is searched linearly; it is kept in recency order, not by key.
        auto r = std::find_if(reserve_.begin(), reserve_.end(),
                              [&](const auto& i) { return sjis::LowerCase(i->Key) == lower; });
        std::unique_ptr<TVuskItem> revived;
        if (r != reserve_.end()) {
            revived = std::move(*r);
            // The item leaves the reserve, so its bytes leave the reserve total.
            reserve_bytes_ -= revived->Bytes;
            reserve_.erase(r);
        } else {
            revived = std::make_unique<TVuskItem>();
            // Key keeps the caller's case; only the map key is lower-cased.
            revived->Key = key;
            revived->Name = file;
            revived->WantMask = want_mask;
            Load(*revived);
        }
        item = revived.get();
        items_[lower] = std::move(revived);
    }
    // Users is not deduplicated: the same user added twice needs two Releases.
    item->Users.push_back(user);
    return item;
}

void TVuskCollection::Release(TVuskItem* item, const void* user) {
    if (!item) return;
    auto u = std::find(item->Users.begin(), item->Users.end(), user);
    // A user that is not listed is ignored, but the steps below still run if the list is empty.
    if (u != item->Users.end()) item->Users.erase(u);
    if (!item->Users.empty()) return;
    // A forgotten file's item goes with its last user.
    auto o = std::find_if(orphans_.begin(), orphans_.end(),
                          [&](const auto& i) { return i.get() == item; });
    // Erasing the orphan's owning pointer frees the item; it never enters the reserve.
    if (o != orphans_.end()) {
        orphans_.erase(o);
        return;
    }
    auto it = items_.find(sjis::LowerCase(item->Key));
    // Nothing is done unless the map still owns this very item.
    if (it == items_.end() || it->second.get() != item) return;
    std::unique_ptr<TVuskItem> idle = std::move(it->second);
    items_.erase(it);
    // Returning here destroys idle, so an item larger than the whole cap is freed at once.
    if (idle->Bytes > reserve_cap_) return;  // too large to keep: freed now
    reserve_bytes_ += idle->Bytes;
    // The front holds the most recent item; Trim pops from the back, the least recently released.
    reserve_.push_front(std::move(idle));
    Trim();
}

void TVuskCollection::Trim() {
    // The empty check ends the loop even if the byte count ever exceeds what the list holds.
    while (reserve_bytes_ > reserve_cap_ && !reserve_.empty()) {
        reserve_bytes_ -= reserve_.back()->Bytes;
        reserve_.pop_back();
    }
}

void TVuskCollection::SetReserveBytes(size_t bytes) {
    reserve_cap_ = bytes;
    Trim();
}

void TVuskCollection::Load(TVuskItem& item) {
    // Every decode counts, including missing files, setting changes and RestoreSurfaces.
    ++decodes_;
    item.Frames.clear();
    item.Width = item.Height = item.TotalDelay = 0;
    item.Bytes = 0;
    // Without a reader, every file is treated as missing.
    std::optional<std::string> bytes = reader_ ? reader_(item.Name) : std::nullopt;
    if (!bytes) {
        // No such file: one black picture whose black is transparent.
        TVuskItemFrame f;
        f.Picture = std::make_unique<TDIBX>(8, 8, bits_);
        f.KeyColour = 0;
        f.Picture->TransparentColor = f.Picture->ColorToPixel(0);
        if (item.WantMask) f.Mask = std::make_unique<TDIBX>(8, 8, 8);
        item.Width = item.Height = 8;
        item.TotalDelay = 1;
        item.Bytes = SurfaceBytes(f.Picture.get()) + SurfaceBytes(f.Mask.get());
        item.Frames.push_back(std::move(f));
        return;
    }
    try {
        VuskLoadOptions options;
        // Conversion is asked for when masks are wanted or a cache mode is set.
        options.convert = item.WantMask || mode_ != 0;
        options.frames_only = true;
        TVuskFrameList frames =
            LoadPictureFrames(bytes->data(), bytes->size(), item.Name, ident_, options);
        // A picture that can still be shown is shown, and what is wrong said.
        if (!frames.Damage().empty()) {
            if (trace) trace("  (" + frames.Damage() + ")");
            // reported_.insert(...).second is true only the first time a name is seen, so report
            // runs once per file, even across later reloads.
            if (report && reported_.insert(item.Name).second) report(frames.Damage());
        }
        for (int i = 0; i < frames.Count(); ++i) {
            TVuskFrame& src = frames.GetFrame(i);
            // With masks wanted, a frame that has only a key colour gets its alpha made from that
            // colour.
            if (item.WantMask && !src.alpha && src.transparent_rgb >= 0)
                MakeAlphaFromTransparent(src, false);
            // With a cache mode set, colours are reduced to the bit count only for frames with
            // alpha or without a key colour.
            if (mode_ != 0 && (src.alpha || src.transparent_rgb < 0))
                ReduceFrameColours(src, bits_, false);
            TVuskItemFrame f;
            // The surfaces start at 1 × 1; CopyFrameToSurface fills them from the decoded frame.
            f.Picture = std::make_unique<TDIBX>(1, 1, bits_);
            if (src.alpha || item.WantMask) f.Mask = std::make_unique<TDIBX>(1, 1, 8);
            CopyFrameToSurface(src, *f.Picture, f.Mask.get());
            if (f.Mask && !src.alpha) {
                // Masks were asked for and the frame has none: everything shows.
                f.Mask->SetSize(src.picture.Width(), src.picture.Height(), 8);
                f.Mask->Fill(255);
            }
            f.KeyColour = src.transparent_rgb;
            f.Picture->TransparentColor =
                f.KeyColour >= 0 ? f.Picture->ColorToPixel(f.KeyColour) : -1;
            // Delays are at least 1 ms, so TotalDelay is at least the frame count; a display time
            // of 0 becomes 1.
            f.Delay = std::max(src.display_time, 1);
            item.TotalDelay += f.Delay;
            item.Bytes += SurfaceBytes(f.Picture.get()) + SurfaceBytes(f.Mask.get());
            item.Frames.push_back(std::move(f));
        }
        if (!item.Frames.empty()) {
            item.Width = item.Frames[0].Picture->GetWidth();
            item.Height = item.Frames[0].Picture->GetHeight();
        }
    } catch (const std::exception& e) {
        // A damaged picture shows nothing; the game goes on.
        item.Frames.clear();
        // Whatever frames were built before the exception are dropped, leaving an empty item.
        item.Width = item.Height = item.TotalDelay = 0;
        item.Bytes = 0;
        const std::string line =
            "picture " + SjisToUtf8(item.Name) + ": " + e.what() + "; nothing is shown";
        if (trace) trace("  (" + line + ")");
        if (report && reported_.insert(item.Name).second) report(line);
    }
}

void TVuskCollection::SetCacheMode(uint8_t mode) {
    if (mode == mode_) return;
    mode_ = mode;
    // Reserved items were decoded under the old mode and are discarded; live items are reloaded in
    // place, so the pointers users hold stay valid.
    reserve_.clear();
    reserve_bytes_ = 0;
    for (auto& [key, item] : items_) Load(*item);
}

void TVuskCollection::SetBitCount(int bits) {
    if (bits == bits_) return;
    bits_ = bits;
    reserve_.clear();
    reserve_bytes_ = 0;
    for (auto& [key, item] : items_) Load(*item);
}

void TVuskCollection::ReleaseSurfaces() {
    reserve_.clear();
    reserve_bytes_ = 0;
    // Items and their users remain; only the surfaces go, until RestoreSurfaces decodes them
    // again.
    for (auto& [key, item] : items_) item->Frames.clear();
}

void TVuskCollection::RestoreSurfaces() {
    for (auto& [key, item] : items_) Load(*item);
}

void TVuskCollection::Forget(const std::string& file) {
    const std::string lower = sjis::LowerCase(file);
    // This matches on Name rather than Key, so both the masked and unmasked items of the file go.
    reserve_.remove_if([&](const auto& i) {
        bool same = sjis::LowerCase(i->Name) == lower;
        if (same) reserve_bytes_ -= i->Bytes;
        return same;
    });
    for (auto it = items_.begin(); it != items_.end();) {
        // Users keep their item; it just no longer answers new requests.
        if (sjis::LowerCase(it->second->Name) == lower) {
            // Moving to orphans_ keeps the item alive for its current users while new Acquires
            // decode afresh.
            orphans_.push_back(std::move(it->second));
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace mivo
