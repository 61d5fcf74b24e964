// The packed loop for 32-bit rows, written once over a small set of vector
// operations (the traits V) and compiled once for each instruction set.
//
// Each 32-bit pixel is split in place into two 16-bit lane pairs: blue and
// red (pixel & 0x00FF00FF) and green and the fourth byte (pixel >> 8 per
// 16-bit lane). A weight sits in both 16-bit halves of the pixel's lane, so
// one 16-bit multiply handles two channels and no byte shuffles are needed.
// Every channel follows the reference rule exactly: the weights sum to 255,
// so (255 − w) × d + w × s fits 16 bits and the division is a shift by 8.
// Blend results have their fourth byte cleared; skipped pixels stay
// untouched. Everything here has internal linkage so a build for a newer
// instruction set cannot leak into code that runs on other processors.
#include <cstring>
#include <type_traits>

#include "graphics/blend_row.hpp"

namespace mivo {
namespace {

template <class V>
struct Packed {
    using T = typename V::T;
    using M = typename V::Mask;  // one flag per pixel
    static constexpr int N = V::kPixels;
    // The N mask bytes of a group are tested for all-0 and all-255 in
    // general registers, sixteen as two 64-bit words: a 128-bit integer
    // would be loaded into a vector register and go through the stack.
    using MaskWord = std::conditional_t<N == 4, uint32_t, uint64_t>;
    static constexpr int kWords = N <= 8 ? 1 : N / 8;

    // Whether the N mask bytes at m are all 0, or all 255.
    static bool AllZero(const uint8_t* m) {
        MaskWord any = 0;
        for (int k = 0; k < kWords; ++k) any |= LoadWord(m + k * sizeof(MaskWord));
        return any == 0;
    }
    static bool AllFull(const uint8_t* m) {
        MaskWord all = ~MaskWord(0);
        for (int k = 0; k < kWords; ++k) all &= LoadWord(m + k * sizeof(MaskWord));
        return all == ~MaskWord(0);
    }
    static MaskWord LoadWord(const uint8_t* m) {
        MaskWord w;
        std::memcpy(&w, m, sizeof w);
        return w;
    }

    // The two lane pairs of a pixel; the fourth byte rides in the odd lane
    // and is dropped when the halves are joined.
    static T EvenLanes(T p) { return V::And(p, V::Set32(0x00FF00FF)); }
    static T OddLanes(T p) { return V::Shr16By8(p); }
    // High bytes of the even sums to bytes 0 and 2, of the odd sums to byte 1.
    static T Join(T even, T odd) { return V::OrAnd(V::Shr16By8(even), odd, V::Set32(0x0000FF00)); }

    // ((255 − w) × d + w × s) >> 8 per channel; w and iw = 255 − w per lane.
    static T Mix(T d, T se, T so, T w, T iw) {
        const T even = V::Add16(V::Mul16(EvenLanes(d), iw), V::Mul16(se, w));
        const T odd = V::Add16(V::Mul16(OddLanes(d), iw), V::Mul16(so, w));
        return Join(even, odd);
    }
    // (w × s) >> 8 per channel.
    static T Scale(T s, T w) { return Join(V::Mul16(EvenLanes(s), w), V::Mul16(OddLanes(s), w)); }
    static T Invert(T w) { return V::Xor(w, V::Set32(0x00FF00FF)); }

    // The constant-alpha blend with one byte-pair multiply-add per channel:
    // (255 − w) × d + w × s = 256 × b − (k + 1) × b + k × o, with base b = d,
    // other o = s and k = w for w ≤ 127, else b = s, o = d and k = 255 − w.
    // k ≤ 127 fits a signed byte and k × o − (k + 1) × b lies within
    // ±128 × 255, so the 16-bit sum is exact and its high byte (as a signed
    // value) added to b is the reference result.
    static void RunAlphaPairs(const RowOp& op, uint8_t* dst, const uint8_t* base, const uint8_t* src, int n,
                              int& i) {
        const bool base_is_d = op.weight <= 127;
        const uint32_t k = base_is_d ? op.weight : 255 - op.weight;
        const uint32_t on_base = uint8_t(-int(k + 1)), on_other = k;
        // Pairs are (d, s): the low byte weighs d, the high byte s.
        const T weights = V::Set16(base_is_d ? on_base | on_other << 8 : on_other | on_base << 8);
        const T key = V::Set32(op.key & 0x00FFFFFF);
        // One loop per choice, so none is tested per step.
        auto loop = [&]<bool kBaseIsD, bool kKey, bool kSkipEqual>() {
            const T rgb = V::Set32(0x00FFFFFF);
            _Pragma("GCC unroll 2")
            for (; i + N <= n; i += N) {
                const T s = V::Load(src + size_t(i) * 4), d = V::Load(base + size_t(i) * 4);
                const T lo = V::MulAddPairs(V::PairsLo(d, s), weights);
                const T hi = V::MulAddPairs(V::PairsHi(d, s), weights);
                T r = V::AddHighBytes(kBaseIsD ? d : s, lo, hi);
                if constexpr (kKey) r = V::Select(V::CmpEq32(V::And(s, rgb), key), d, r);
                if constexpr (kSkipEqual) r = V::Select(V::TestZero32(V::Xor(s, d), rgb), d, r);
                V::Store(dst + size_t(i) * 4, r);
            }
        };
        auto with_flags = [&]<bool kBaseIsD>() {
            if (op.use_key) {
                if (op.skip_equal) loop.template operator()<kBaseIsD, true, true>();
                else loop.template operator()<kBaseIsD, true, false>();
            } else {
                if (op.skip_equal) loop.template operator()<kBaseIsD, false, true>();
                else loop.template operator()<kBaseIsD, false, false>();
            }
        };
        if (base_is_d) with_flags.template operator()<true>();
        else with_flags.template operator()<false>();
    }

    // ((255 − m) × d + m × s) >> 8 per channel with m the pixel's mask byte
    // (w: m spread as Weights16 does). With byte-pair multiply-adds this is
    // the constant-alpha trick above with the base chosen per pixel: the
    // weight pair (d, s) is (−(m + 1), m) for m ≤ 127 and (255 − m, m − 256)
    // with base s above, which as bytes are (~m, m) both ways.
    static T MaskMix(T d, T s, T w, const uint8_t* m) {
        if constexpr (requires { V::kBytePairs; })
            return MaskMixPairs(d, s, V::Spread4(m), V::Above127(m));
        else
            return Mix(d, EvenLanes(s), OddLanes(s), w, Invert(w));
    }
    // The Mask rule's choice per pixel, once r blends s over d: 255
    // (`whole`) takes s, before 0 (`none`) and equal pixels keep d.
    static T ByMaskRule(T d, T s, T r, M none, M whole) {
        const M keep = V::MaskOr(none, V::TestZero32(V::Xor(s, d), V::Set32(0x00FFFFFF)));
        return V::Select(whole, s, V::Select(keep, d, r));
    }
    // The byte-pair form, m4 holding each mask byte in all four bytes of
    // its pixel and above127 the pixels whose byte is above 127.
    static T MaskMixPairs(T d, T s, T m4, M above127) {
        const T inv = V::Xor(m4, V::Set32(0xFFFFFFFF));
        const T lo = V::MulAddPairs(V::PairsLo(d, s), V::PairsLo(inv, m4));
        const T hi = V::MulAddPairs(V::PairsHi(d, s), V::PairsHi(inv, m4));
        return V::AddHighBytes(V::Select(above127, s, d), lo, hi);
    }

    // out = A or B by the flag use_b, brightened (darkened) by the grey v,
    // per pixel, with the byte-saturating add (subtract); the fourth byte
    // comes out 0. Returns the pixels done, whole vectors only.
    static int Shifted(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* use_b,
                       const uint8_t* v, int n, bool subtract) {
        const T rgb = V::Set32(0x00FFFFFF), middle = V::Set32(0x0000FF00);
        int i = 0;
        auto loop = [&]<bool kSubtract>() {
            _Pragma("GCC unroll 2")
            for (; i + N <= n; i += N) {
                const M keep_a = V::WeightIs(use_b + i, V::Weights16(use_b + i), 0);
                // A group all from one picture reads only that one: over the
                // wide areas that are A or B alone the other stays out of the cache.
                const uint8_t *at_a = a + size_t(i) * 4, *at_b = b + size_t(i) * 4;
                const T s = V::AllSet(keep_a)    ? V::Load(at_a)
                            : V::NoneSet(keep_a) ? V::Load(at_b)
                                                 : V::Select(keep_a, V::Load(at_a), V::Load(at_b));
                // v in bytes 0 and 2 of its pixel, and in byte 1 from the high spread.
                const T g = V::OrAnd(V::Weights16(v + i), V::WeightsHigh16(v + i), middle);
                const T r = kSubtract ? V::SubSatU8(s, g) : V::AddSatU8(s, g);
                V::Store(out + size_t(i) * 4, V::And(r, rgb));
            }
        };
        if (subtract) loop.template operator()<true>();
        else loop.template operator()<false>();
        return i;
    }

    static void Run(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n) {
        Compose(op, dst, dst, src, mask, n);
    }

    // The rule with the destination pixels read from `base` and the results
    // written to `dst`, every pixel of it: a row composed from two pictures
    // in one pass. base may be dst itself.
    static void Compose(const RowOp& op, uint8_t* dst, const uint8_t* base, const uint8_t* src,
                        const uint8_t* mask, int n) {
        const bool apart = base != dst;
        const T rgb = V::Set32(0x00FFFFFF);
        const T key = V::Set32(op.key & 0x00FFFFFF);
        const T colour = V::Set32(op.colour & 0x00FFFFFF);
        const T weight = V::Set16(op.weight), inverse = V::Set16(255 - op.weight);
        int i = 0;
        auto D = [&](int k) { return dst + size_t(k) * 4; };
        auto B = [&](int k) { return base + size_t(k) * 4; };
        // Pixels the rule leaves alone are still copied when the row is apart.
        auto Keep = [&](int k) {
            if (apart) V::Store(D(k), V::Load(B(k)));
        };
        auto S = [&](int k) { return src + size_t(k) * 4; };
        // Equal in the three colour bytes.
        auto Same = [&](T a, T b) { return V::TestZero32(V::Xor(a, b), rgb); };
        auto IsKey = [&](T s) { return V::CmpEq32(V::And(s, rgb), key); };
        switch (op.kind) {
            case RowKind::Copy:
                if (!op.use_key) {
                    std::memmove(dst, src, size_t(n) * 4);
                    return;
                }
                _Pragma("GCC unroll 2")
                for (; i + N <= n; i += N) {
                    const T s = V::Load(S(i)), d = V::Load(B(i));
                    V::Store(D(i), V::Select(IsKey(s), d, s));
                }
                break;
            case RowKind::Alpha:
                if constexpr (requires { V::kBytePairs; }) {
                    RunAlphaPairs(op, dst, base, src, n, i);
                    break;
                }
                _Pragma("GCC unroll 2")
                for (; i + N <= n; i += N) {
                    const T s = V::Load(S(i)), d = V::Load(B(i));
                    T r = Mix(d, EvenLanes(s), OddLanes(s), weight, inverse);
                    if (op.use_key) r = V::Select(IsKey(s), d, r);
                    if (op.skip_equal) r = V::Select(Same(s, d), d, r);
                    V::Store(D(i), r);
                }
                break;
            case RowKind::Add:
                if (op.add8_plain) {  // whole values added: the reference loop, the row at once
                    if (apart) std::memmove(dst, base, size_t(n) * 4);
                    BlendRowReference(op, dst, src, mask, n);
                    return;
                }
                _Pragma("GCC unroll 2")
                for (; i + N <= n; i += N) {
                    const T s = V::Load(S(i)), d = V::Load(B(i));
                    const T r = V::And(V::AddSatU8(d, Scale(s, weight)), rgb);
                    V::Store(D(i), op.use_key ? V::Select(IsKey(s), d, r) : r);
                }
                break;
            case RowKind::Mask:
                _Pragma("GCC unroll 2")
                for (; i + N <= n; i += N) {
                    if (AllZero(mask + i)) {
                        Keep(i);
                        continue;
                    }
                    const T s = V::Load(S(i));
                    if (AllFull(mask + i)) {
                        V::Store(D(i), s);
                        continue;
                    }
                    const T d = V::Load(B(i));
                    const T w = V::Weights16(mask + i);
                    const M none = V::WeightIs(mask + i, w, 0), whole = V::WeightIs(mask + i, w, 255);
                    // Only 0 and 255 (masks of two levels, at their edges): a choice, no blend.
                    if (V::AllSet(V::MaskOr(none, whole))) {
                        V::Store(D(i), V::Select(whole, s, d));
                        continue;
                    }
                    V::Store(D(i), ByMaskRule(d, s, MaskMix(d, s, w, mask + i), none, whole));
                }
                break;
            case RowKind::MaskAlpha:
            case RowKind::MaskAdd:
                _Pragma("GCC unroll 2")
                for (; i + N <= n; i += N) {
                    if (AllZero(mask + i)) {
                        Keep(i);
                        continue;
                    }
                    const T s = V::Load(S(i)), d = V::Load(B(i));
                    const T mh = V::WeightsHigh16(mask + i);
                    const T w = V::MulHiU16(mh, weight);  // (weight × m) >> 8
                    const T r = op.kind == RowKind::MaskAlpha ? Mix(d, EvenLanes(s), OddLanes(s), w, Invert(w))
                                                              : V::And(V::AddSatU8(d, Scale(s, w)), rgb);
                    V::Store(D(i), V::Select(V::WeightIs(mask + i, mh, 0), d, r));
                }
                break;
            case RowKind::FillAlpha: {
                // The colour's share is the same for every pixel.
                const T ce = V::Mul16(EvenLanes(colour), weight), co = V::Mul16(OddLanes(colour), weight);
                _Pragma("GCC unroll 2")
                for (; i + N <= n; i += N) {
                    const T d = V::Load(B(i));
                    const T r = Join(V::Add16(V::Mul16(EvenLanes(d), inverse), ce),
                                     V::Add16(V::Mul16(OddLanes(d), inverse), co));
                    V::Store(D(i), V::Select(Same(colour, d), d, r));
                }
                break;
            }
            case RowKind::AddColor:
                for (; i + N <= n; i += N) V::Store(D(i), V::And(V::AddSatU8(V::Load(B(i)), colour), rgb));
                break;
            case RowKind::SubColor:
                for (; i + N <= n; i += N) V::Store(D(i), V::And(V::SubSatU8(V::Load(B(i)), colour), rgb));
                break;
            case RowKind::ColorMask: {
                const T ce = EvenLanes(colour), co = OddLanes(colour);
                _Pragma("GCC unroll 2")
                for (; i + N <= n; i += N) {
                    if (AllZero(mask + i)) {
                        Keep(i);
                        continue;
                    }
                    const T d = V::Load(B(i));
                    // The zero test is on the mask byte: a scaled weight of 0 still blends.
                    const T m = op.weight >= 255 ? V::Weights16(mask + i) : V::WeightsHigh16(mask + i);
                    const T w = op.weight >= 255 ? m : V::MulHiU16(m, weight);
                    const T r = Mix(d, ce, co, w, Invert(w));
                    V::Store(D(i), V::Select(V::MaskOr(V::WeightIs(mask + i, m, 0), Same(colour, d)), d, r));
                }
                break;
            }
        }
        if (i >= n) return;
        // The last few pixels go through one more vector step on copies
        // padded to a whole vector: every rule is per pixel, so the padding
        // changes nothing that is written back.
        const int rest = n - i;
        alignas(64) uint8_t d_buf[N * 4] = {}, s_buf[N * 4] = {}, m_buf[N] = {};
        std::memcpy(d_buf, B(i), size_t(rest) * 4);
        if (src) std::memcpy(s_buf, S(i), size_t(rest) * 4);
        if (mask) std::memcpy(m_buf, mask + i, size_t(rest));
        Compose(op, d_buf, d_buf, s_buf, m_buf, N);
        std::memcpy(D(i), d_buf, size_t(rest) * 4);
    }
};

// A mask-grey row eight pixels a step through eight(out, a, b, g) (32-bit
// pixels, one grey byte each); the last few pixels on padded copies.
template <class Eight>
void EightsOfMaskGreyRow(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, int n,
                         Eight&& eight) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const size_t at = size_t(i) * 4;
        eight(out + at, a + at, b + at, g + i);
    }
    if (i == n) return;
    const size_t at = size_t(i) * 4, bytes = size_t(n - i) * 4;
    alignas(32) uint8_t a_buf[32] = {}, b_buf[32] = {}, o_buf[32];
    uint8_t g_buf[8] = {};
    std::memcpy(a_buf, a + at, bytes);
    std::memcpy(b_buf, b + at, bytes);
    std::memcpy(g_buf, g + i, size_t(n - i));
    eight(o_buf, a_buf, b_buf, g_buf);
    std::memcpy(out + at, o_buf, bytes);
}

}  // namespace
}  // namespace mivo
