// The common part of every wipe: parameters, the finished test, the changed
// rectangle and the reasons to finish at once.
#include <algorithm>
#include <random>
#include <string>

#include "graphics/wipe_kinds.hpp"
#include "graphics/wipes.hpp"

namespace mivo {

// Holds what every wipe shares: the target and pictures A and B, two parameters, progress scaling,
// tracing and random ordering. Render prepares on its first call. It finishes at once after a
// failed preparation or once progress reaches the duration. Otherwise it marks the whole target as
// changed and clipped before the kind's DoRender.
TCustomWipe::TCustomWipe(TCustomDIBX& target, TCustomDIBX& a, TCustomDIBX& b)
    : target_(target), a_(a), b_(b) {}

TCustomWipe::~TCustomWipe() = default;

int32_t TCustomWipe::GetParam(int index) const {
    // Indices other than 0 and 1 read as 0, and SetParam ignores them.
    return index == 0 ? p0_ : index == 1 ? p1_ : 0;
}

void TCustomWipe::SetParam(int index, int32_t value) {
    if (index == 0) p0_ = value;
    if (index == 1) p1_ = value;
}

int64_t TCustomWipe::Scaled(int64_t v) const {
    // Maps progress onto 0…v; e.g. v = 511 at half the duration gives about 255.
    return MulDiv(v, progress_, duration_);
}

void TCustomWipe::Trace(const std::string& line) const {
    if (ctx_ && ctx_->trace) ctx_->trace(line);
}

std::vector<int64_t> RandomOrder(int64_t n, std::mt19937& rng) {
    std::vector<int64_t> order(static_cast<size_t>(std::max<int64_t>(n, 0)));
    for (size_t i = 0; i < order.size(); ++i) order[i] = int64_t(i);
    // Swaps each position from the end with a random one at or below it; n ≤ 0 gives an empty
    // order.
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng() % i]);
    return order;
}

uint32_t TCustomWipe::RandomSeed() const {
    // A nonzero seed from the context repeats the same random order on every run; otherwise a
    // fresh seed is drawn each time.
    if (ctx_ && ctx_->random_seed) return ctx_->random_seed;
    return std::random_device{}();
}

void TCustomWipe::Prepare() {
    prepared_ = true;
    failed_ = false;
    std::string why;
    if (target_.IsEmpty())
        why = "the target surface is empty";
    else if (target_.GetBitCount() < 8)
        why = "the target has fewer than 8 bits per pixel";
    else if (!SameShape(target_, a_) || !SameShape(target_, b_))
        why = "pictures A and B are not of the target's size and pixel format";
    else
        why = DoPrepare();
    if (why.empty()) return;
    failed_ = true;
    // Kinds are numbered from 1 into the WipeKinds table; a kind outside it is traced as "?".
    const WipeKindInfo* info = kind_ > 0 && size_t(kind_) <= WipeKinds().size()
                                   ? &WipeKinds()[size_t(kind_ - 1)]
                                   : nullptr;
    Trace(std::string("wipe ") + (info ? info->name : "?") + " finished at once because " + why);
}

bool TCustomWipe::Render() {
    if (!prepared_) Prepare();
    if (failed_ || progress_ >= duration_) {
        changed_ = TRect{};
        return true;
    }
    changed_ = TRect{0, 0, W(), H()};
    target_.AddClip(changed_);
    DoRender();
    return false;
}

}  // namespace mivo
