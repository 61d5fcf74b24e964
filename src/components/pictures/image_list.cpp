/*
 * Wraps the frames of one cache item for one component. The list acquires the item for a user and
 * releases it in Clear. Each wrapper refers into the item's frames, so Clear drops the wrappers
 * before it releases the item.
 */
#include "components/pictures/image_list.hpp"

namespace mivo {

void TMivoImageData::SetBrightness(int32_t b) {
    // There is nothing to redo when the level is unchanged and either no copy is needed or one
    // already exists.
    if (b == brightness_ && (b == 0 || derived_)) return;
    brightness_ = b;
    derived_.reset();
    TDIBX* src = frame_.Picture.get();
    if (b == 0 || !src) return;
    derived_ = std::make_unique<TDIBX>(src->GetWidth(), src->GetHeight(), src->GetBitCount());
    derived_->Draw(0, 0, false, false, false, TRect{0, 0, src->GetWidth(), src->GetHeight()}, *src);
    // The level saturates at 255 and goes into each colour byte: b = -40 subtracts 40 from each of
    // red, green and blue.
    const int32_t level = std::min(std::abs(b), 255);
    const uint32_t change = uint32_t(derived_->ColorToPixel(level * 0x010101));
    const TRect all{0, 0, src->GetWidth(), src->GetHeight()};
    auto apply = [&](TCustomDIBX& s) { b > 0 ? s.AddRect(all, change) : s.SubRect(all, change); };
    apply(*derived_);
    // The copy loses its key colour unless the frame has one.
    derived_->TransparentColor = -1;
    if (frame_.KeyColour >= 0) {
        // The key colour through the same change, on one pixel.
        TDIBX one(1, 1, src->GetBitCount());
        one.SetPixel(0, 0, uint32_t(src->TransparentColor));
        const TRect dot{0, 0, 1, 1};
        b > 0 ? one.AddRect(dot, change) : one.SubRect(dot, change);
        derived_->TransparentColor = int32_t(one.GetPixel(0, 0));
    }
}

void TMivoImageList::Load(TVuskCollection& cache, const void* user, const std::string& file, bool want_mask) {
    Clear();
    cache_ = &cache;
    user_ = user;
    file_ = file;
    item_ = cache.Acquire(user, file, want_mask);
    for (TVuskItemFrame& f : item_->Frames) frames_.push_back(std::make_unique<TMivoImageData>(f));
}

void TMivoImageList::Rebuild() {
    frames_.clear();
    if (!item_) return;
    // Fresh wrappers start at brightness 0, so callers reapply brightness.
    for (TVuskItemFrame& f : item_->Frames) frames_.push_back(std::make_unique<TMivoImageData>(f));
}

void TMivoImageList::Clear() {
    frames_.clear();
    if (cache_ && item_) cache_->Release(item_, user_);
    item_ = nullptr;
    file_.clear();
}

}  // namespace mivo
