// The packed loops give the same bytes as the reference loop: random rows of
// every kind, and whole operations on random surfaces, rectangles and clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "graphics/blend_row.hpp"
#include "graphics/dibx.hpp"
#include "test_pictures_helpers.hpp"
#include "vector_sets.hpp"

using namespace mivo;
using mivo::testing::Rng;

namespace {

constexpr RowKind kKinds[] = {RowKind::Copy,      RowKind::Alpha,   RowKind::Add,       RowKind::Mask,
                              RowKind::MaskAlpha, RowKind::MaskAdd, RowKind::FillAlpha, RowKind::AddColor,
                              RowKind::SubColor,  RowKind::ColorMask};

struct Impl {
    const char* name;
    int bits;
    RowFn fn;
    bool available;
    ComposeFn compose = nullptr;  // the one-pass form, where there is one
};

std::vector<Impl> FastImpls() {
    return {{"sse2", 32, BlendRow32Sse2, true, ComposeRow32Sse2},
            {"avx2", 32, BlendRow32Avx2, CpuHasAvx2(), ComposeRow32Avx2},
            {"avx512", 32, BlendRow32Avx512, CpuHasAvx512(), ComposeRow32Avx512},
            {"avx512vbmi", 32, BlendRow32Avx512Vbmi, CpuHasAvx512Vbmi(), ComposeRow32Avx512Vbmi},
            {"sse2", 16, BlendRow16Sse2, true},
            {"avx2", 16, BlendRow16Avx2, CpuHasAvx2()},
            {"sse2", 15, BlendRow16Sse2, true},
            {"avx2", 15, BlendRow16Avx2, CpuHasAvx2()}};
}

// Values that hit the special cases often: 0, 255, equal pixels, the key.
uint8_t Pick(Rng& rng) {
    switch (rng.Next() % 4) {
        case 0: return 0;
        case 1: return 255;
        default: return uint8_t(rng.Next());
    }
}

}  // namespace

TEST(BlendFast, RowsMatchTheReference) {
    Rng rng(12345);
    for (const Impl& impl : FastImpls()) {
        if (!impl.available) {
            std::printf("skipping %s: not supported here\n", impl.name);
            continue;
        }
        for (int iter = 0; iter < 4000; ++iter) {
            RowOp op;
            op.kind = kKinds[rng.Next() % std::size(kKinds)];
            op.weight = Pick(rng);
            op.use_key = rng.Next() & 1;
            op.skip_equal = rng.Next() & 1;
            op.channels = FormatForBitCount(impl.bits).GetChannels();
            op.bytes = impl.bits == 32 ? 4 : 2;
            const int b = op.bytes;
            const int n = rng.Range(0, 70);
            std::vector<uint8_t> src(size_t(n) * b + 4), dst(size_t(n) * b + 4), mask(size_t(n) + 16);
            for (auto& v : src) v = Pick(rng);
            for (auto& v : dst) v = Pick(rng);
            // Masks of scattered bytes, or of runs as glyphs and shapes have
            // them, so that whole groups and parts of groups are 0 or 255.
            if (iter % 2)
                for (auto& v : mask) v = Pick(rng);
            else
                for (size_t i = 0; i < mask.size();) {
                    const uint8_t v = Pick(rng);
                    for (int run = rng.Range(1, 24); run > 0 && i < mask.size(); --run) mask[i++] = v;
                }
            // Some pixels equal between source and destination, some equal to the key or colour.
            for (int i = 0; i < n; i += 3) std::copy_n(&src[size_t(i) * b], b, &dst[size_t(i) * b]);
            op.key = n ? uint32_t(src[0] | src[1] << 8 | src[2] << 16) : 0;
            op.colour = n > 1 ? uint32_t(dst[size_t(b)] | dst[size_t(b) + 1] << 8 | dst[size_t(b) + 2] << 16) : 0x123456;
            if (b == 2) op.key &= 0xFFFF, op.colour &= 0xFFFF;
            std::vector<uint8_t> want = dst, got = dst;
            BlendRowReference(op, want.data(), src.data(), mask.data(), n);
            impl.fn(op, got.data(), src.data(), mask.data(), n);
            ASSERT_EQ(want, got) << impl.name << " " << impl.bits << " bits, kind " << int(op.kind) << " weight " << op.weight << " n " << n
                                 << " key " << op.use_key << " skip " << op.skip_equal;
            if (!impl.compose) continue;
            // The one-pass form reads the destination from another row and
            // writes every pixel of its own, whatever it held before.
            std::vector<uint8_t> out(dst.size());
            for (auto& v : out) v = uint8_t(rng.Next());
            std::copy_n(want.begin() + ptrdiff_t(n) * b, 4, out.begin() + ptrdiff_t(n) * b);
            impl.compose(op, out.data(), dst.data(), src.data(), mask.data(), n);
            ASSERT_EQ(want, out) << impl.name << " one pass, kind " << int(op.kind) << " weight " << op.weight
                                 << " n " << n << " key " << op.use_key << " skip " << op.skip_equal;
        }
    }
}

namespace {

TRect RandomRect(Rng& rng, int32_t w, int32_t h) {
    const int32_t l = rng.Range(-8, w + 4), t = rng.Range(-8, h + 4);
    return TRect{l, t, l + rng.Range(-2, w + 10), t + rng.Range(-2, h + 10)};
}

using Op = void (*)(TDIBX& d, TDIBX& s, TDIBX& m, int32_t x, int32_t y, int v, bool fv, bool fh, const TRect& r);

struct NamedOp {
    const char* name;
    Op op;
};

const NamedOp kOps[] = {
    {"Draw", [](TDIBX& d, TDIBX& s, TDIBX&, int32_t x, int32_t y, int, bool fv, bool fh, const TRect& r) {
         d.Draw(x, y, fv, fh, true, r, s);
     }},
    {"DrawAlpha", [](TDIBX& d, TDIBX& s, TDIBX&, int32_t x, int32_t y, int v, bool fv, bool fh, const TRect& r) {
         d.DrawAlpha(x, y, v, fv, fh, true, r, s);
     }},
    {"DrawAdd", [](TDIBX& d, TDIBX& s, TDIBX&, int32_t x, int32_t y, int v, bool fv, bool fh, const TRect& r) {
         d.DrawAdd(x, y, v, fv, fh, true, r, s);
     }},
    {"DrawMask", [](TDIBX& d, TDIBX& s, TDIBX& m, int32_t x, int32_t y, int, bool fv, bool fh, const TRect& r) {
         d.DrawMask(x, y, m, fv, fh, r, s);
     }},
    {"DrawMaskAlpha", [](TDIBX& d, TDIBX& s, TDIBX& m, int32_t x, int32_t y, int v, bool fv, bool fh,
                         const TRect& r) { d.DrawMaskAlpha(x, y, v, m, fv, fh, r, s); }},
    {"DrawMaskAdd", [](TDIBX& d, TDIBX& s, TDIBX& m, int32_t x, int32_t y, int v, bool fv, bool fh,
                       const TRect& r) { d.DrawMaskAdd(x, y, v, m, fv, fh, r, s); }},
    {"DrawColorMask", [](TDIBX& d, TDIBX&, TDIBX& m, int32_t x, int32_t y, int v, bool fv, bool fh,
                         const TRect& r) { d.DrawColorMask(x, y, v, 0x3377AA, fv, fh, r, m); }},
    {"StretchDraw", [](TDIBX& d, TDIBX& s, TDIBX&, int32_t x, int32_t y, int v, bool fv, bool fh, const TRect& r) {
         d.StretchDraw(TRect{x, y, x + 37, y + 23}, s, v, fv, fh, true, r);
     }},
    {"StretchDrawMask", [](TDIBX& d, TDIBX& s, TDIBX& m, int32_t x, int32_t y, int v, bool fv, bool fh,
                           const TRect& r) { d.StretchDrawMask(TRect{x, y, x + 19, y + 41}, s, v, m, fv, fh, r); }},
    {"FillRectAlpha", [](TDIBX& d, TDIBX&, TDIBX&, int32_t x, int32_t y, int v, bool, bool, const TRect& r) {
         d.FillRectAlpha(TRect{x, y, x + r.right, y + r.bottom}, 0x808080, v);
     }},
    {"AddRect", [](TDIBX& d, TDIBX&, TDIBX&, int32_t x, int32_t y, int, bool, bool, const TRect& r) {
         d.AddRect(TRect{x, y, x + r.right, y + r.bottom}, 0x204060);
     }},
    {"SubRect", [](TDIBX& d, TDIBX&, TDIBX&, int32_t x, int32_t y, int, bool, bool, const TRect& r) {
         d.SubRect(TRect{x, y, x + r.right, y + r.bottom}, 0x204060);
     }},
};

}  // namespace

TEST(BlendFast, OperationsMatchTheReferenceOnRandomSurfaces) {
    Rng rng(777);
    const auto sets = mivo::testing::VectorSetsHere();
    for (int bits : {32, 16, 15})
    for (const NamedOp& nop : kOps) {
        for (int iter = 0; iter < 60; ++iter) {
            const int32_t dw = rng.Range(1, 90), dh = rng.Range(1, 40), sw = rng.Range(1, 70), sh = rng.Range(1, 30);
            TDIBX d(dw, dh, bits), s(sw, sh, bits), m(rng.Range(1, 70), rng.Range(1, 30), 8);
            const uint32_t values = bits == 32 ? 0xFFFFFF : 0xFFFF;
            mivo::testing::PaintRandom(d, rng, values);
            mivo::testing::PaintRandom(s, rng, rng.Next() & 1 ? values : 0x0421);
            mivo::testing::PaintRandom(m, rng, 0xFF);
            s.TransparentColor = int32_t(s.GetPixel(0, 0));
            if (rng.Next() & 1) d.AddClip(RandomRect(rng, dw, dh));
            const TRect r = RandomRect(rng, sw, sh);
            const int32_t x = rng.Range(-20, dw), y = rng.Range(-20, dh);
            const int v = int(Pick(rng));
            const bool fv = rng.Next() & 1, fh = rng.Next() & 1;
            TDIBX ref(dw, dh, bits);
            ref.DrawAll(d);
            ref.ClipRect = d.ClipRect;
            SetFastRowsEnabled(false);
            nop.op(ref, s, m, x, y, v, fv, fh, r);
            SetFastRowsEnabled(true);
            // Each case on the loops of one of the vector sets this processor runs.
            const VectorSet set = sets[size_t(iter) % sets.size()];
            {
                const mivo::testing::VectorCap cap(set);
                nop.op(d, s, m, x, y, v, fv, fh, r);
            }
            for (int32_t py = 0; py < dh; ++py)
                for (int32_t px = 0; px < dw; ++px)
                    ASSERT_EQ(d.GetPixel(px, py), ref.GetPixel(px, py))
                        << nop.name << " " << bits << " bits on " << mivo::testing::VectorSetName(set)
                        << " at " << px << "," << py;
        }
    }
}

// Stretched rows: enlargements, reductions and mirrored rows, with columns
// running up to the last pixel the row may be read at.
TEST(BlendFast, GatheredRowsMatchTheReference) {
    if (!CpuHasAvx2()) GTEST_SKIP() << "no AVX2 here";
    Rng rng(4242);
    for (int iter = 0; iter < 2000; ++iter) {
        const int32_t limit = rng.Range(1, 120), w = rng.Range(0, 150);
        std::vector<uint8_t> row(size_t(limit) * 4);
        for (auto& v : row) v = uint8_t(rng.Next());
        // 16.16 steps from a quarter of a pixel to five pixels, either way:
        // every window the loops pick from, and spreads wider than them.
        const int64_t step = rng.Range(16384, 5 * 65536) * ((rng.Next() & 1) ? -1 : 1);
        int64_t p = step > 0 ? int64_t(rng.Range(0, limit)) << 16 : (int64_t(limit) << 16) - 1 - rng.Range(0, 65535);
        std::vector<int32_t> cols(static_cast<size_t>(w));
        for (auto& c : cols) {
            c = int32_t(std::clamp<int64_t>(p >> 16, 0, limit - 1));
            p += step;
        }
        std::vector<uint8_t> want(size_t(w) * 4), got(size_t(w) * 4);
        GatherRow32Reference(want.data(), row.data(), cols.data(), w, limit);
        GatherRow32Avx2(got.data(), row.data(), cols.data(), w, limit);
        ASSERT_EQ(want, got) << "w " << w << " limit " << limit << " step " << step;
        if (!CpuHasAvx512()) continue;
        std::fill(got.begin(), got.end(), 0);
        GatherRow32Avx512(got.data(), row.data(), cols.data(), w, limit);
        ASSERT_EQ(want, got) << "avx512 w " << w << " limit " << limit << " step " << step;
    }
}

// Copies of whole rows between surfaces of one width move the block at once;
// the rows must land where the row-by-row copy puts them, clipped at the top
// and bottom, and nothing else may change.
TEST(BlendFast, WholeRowCopiesLandOnTheRightRows) {
    Rng rng(99);
    for (int bits : {8, 16, 24, 32})
        for (int iter = 0; iter < 40; ++iter) {
            const int32_t w = rng.Range(1, 40), dh = rng.Range(1, 30), sh = rng.Range(1, 30);
            TDIBX d(w, dh, bits), s(w, sh, bits);
            mivo::testing::PaintRandom(d, rng, bits == 8 ? 0xFF : bits == 16 ? 0xFFFF : 0xFFFFFF);
            mivo::testing::PaintRandom(s, rng, bits == 8 ? 0xFF : bits == 16 ? 0xFFFF : 0xFFFFFF);
            TDIBX before(w, dh, bits);
            before.DrawAll(d);
            const int32_t y = rng.Range(-10, dh), top = rng.Range(-5, sh), bottom = top + rng.Range(0, sh + 5);
            d.Draw(0, y, false, false, false, TRect{0, top, w, bottom}, s);
            const int32_t first = std::max(top, 0), last = std::min(bottom, sh);  // source rows that exist
            const int32_t shift = y + (first - top);                                // where the first one lands
            for (int32_t py = 0; py < dh; ++py)
                for (int32_t px = 0; px < w; ++px) {
                    const int32_t sr = py - shift + first;
                    const bool copied = sr >= first && sr < last;
                    ASSERT_EQ(d.GetPixel(px, py), copied ? s.GetPixel(px, sr) : before.GetPixel(px, py))
                        << bits << " bits, row " << py << " (y " << y << ", rows " << top << ".." << bottom << ")";
                }
        }
}

// A or B per pixel, brightened or darkened by a grey per pixel: every
// packed loop against the channel rules, with the rows' ends left over for
// the caller exactly as the loop says.
TEST(BlendFast, ShiftedRowsMatchTheChannelRules) {
    const struct {
        const char* name;
        ShiftedFn fn;
        bool available;
    } impls[] = {{"sse2", ShiftedRow32Sse2, true},
                 {"avx2", ShiftedRow32Avx2, CpuHasAvx2()}};
    const Channels ch = FormatForBitCount(32).GetChannels();
    Rng rng(31337);
    for (const auto& impl : impls) {
        if (!impl.available) continue;
        for (int iter = 0; iter < 1000; ++iter) {
            const int n = rng.Range(0, 80);
            const bool subtract = rng.Next() & 1;
            std::vector<uint8_t> a(size_t(n) * 4), b(size_t(n) * 4), use_b(static_cast<size_t>(n)),
                v(static_cast<size_t>(n));
            for (auto& x : a) x = Pick(rng);
            for (auto& x : b) x = Pick(rng);
            // Flags scattered, or in runs of A and of B as wide areas have
            // them, so that whole groups come from one picture.
            const bool runs = iter % 2;
            uint8_t flag = 0;
            for (auto& x : use_b) {
                if (!runs)
                    flag = uint8_t(rng.Next() % 3 ? 0 : rng.Next() % 255 + 1);
                else if (rng.Next() % 12 == 0)
                    flag = flag ? 0 : uint8_t(rng.Next() % 255 + 1);
                x = flag;
            }
            for (auto& x : v) x = Pick(rng);
            std::vector<uint8_t> out(size_t(n) * 4, 0xEE);
            const int done = impl.fn(out.data(), a.data(), b.data(), use_b.data(), v.data(), n, subtract);
            ASSERT_LE(done, n);
            for (int x = 0; x < n; ++x) {
                uint32_t pa, pb, got;
                std::memcpy(&pa, &a[size_t(x) * 4], 4);
                std::memcpy(&pb, &b[size_t(x) * 4], 4);
                std::memcpy(&got, &out[size_t(x) * 4], 4);
                const uint32_t s = use_b[size_t(x)] ? pb : pa, g = v[size_t(x)] * 0x010101u;
                const uint32_t want = subtract ? ChannelSub(ch, s, g) : ChannelAdd(ch, s, g, 256);
                if (x < done)
                    ASSERT_EQ(want, got) << impl.name << " pixel " << x << " of " << n;
                else
                    ASSERT_EQ(0xEEEEEEEEu, got) << impl.name << " wrote past what it did";
            }
        }
    }
}

// The same pixels made straight from levels, for rows of any length (the
// last pixels go through masked loads and stores).
TEST(BlendFast, ShiftedLevelRowsMatchTheChannelRules) {
    if (!CpuHasAvx512()) GTEST_SKIP() << "no AVX-512 here";
    const Channels ch = FormatForBitCount(32).GetChannels();
    Rng rng(2718);
    for (int iter = 0; iter < 2000; ++iter) {
        const int n = rng.Range(0, 70);
        const bool subtract = rng.Next() & 1, from_greys = rng.Next() & 1;
        const int16_t k = int16_t(rng.Range(-600, 1200));
        std::vector<uint8_t> a(size_t(n) * 4), b(size_t(n) * 4), g(static_cast<size_t>(n));
        std::vector<uint16_t> d(static_cast<size_t>(n));
        for (auto& x : a) x = Pick(rng);
        for (auto& x : b) x = Pick(rng);
        for (auto& x : g) x = Pick(rng);
        for (auto& x : d) x = uint16_t(rng.Range(0, 12000));
        std::vector<uint8_t> out(size_t(n) * 4 + 64, 0xEE);
        if (from_greys)
            ShiftedGreyLevels32Avx512(out.data(), a.data(), b.data(), g.data(), k, n, subtract);
        else
            ShiftedDistanceLevels32Avx512(out.data(), a.data(), b.data(), d.data(), k, n, subtract);
        for (int x = 0; x < n; ++x) {
            const int level = std::clamp(from_greys ? g[size_t(x)] + k : k - d[size_t(x)], 0, 511);
            uint32_t s, got;
            std::memcpy(&s, &(level > 255 ? b : a)[size_t(x) * 4], 4);
            std::memcpy(&got, &out[size_t(x) * 4], 4);
            const uint32_t grey = uint32_t(std::min(level, 511 - level)) * 0x010101u;
            const uint32_t want = subtract ? ChannelSub(ch, s, grey) : ChannelAdd(ch, s, grey, 256);
            ASSERT_EQ(want, got) << "pixel " << x << " of " << n << " k " << k;
        }
        for (size_t i = size_t(n) * 4; i < out.size(); ++i) ASSERT_EQ(0xEE, out[i]) << "wrote past the row";
    }
}

// B over A through a mask made from greys in the same vector: the Mask rule
// of the reference loop, for rows of any length and every shift.
TEST(BlendFast, MaskedGreyRowsMatchTheReference) {
    Rng rng(1618);
    RowOp op;
    op.kind = RowKind::Mask;
    op.channels = FormatForBitCount(32).GetChannels();
    for (int iter = 0; iter < 2000; ++iter) {
        const int n = rng.Range(0, 70);
        const int32_t k = rng.Range(-256, 256);
        std::vector<uint8_t> a(size_t(n) * 4), b(size_t(n) * 4), g(static_cast<size_t>(n)),
            m(static_cast<size_t>(n));
        for (auto& x : a) x = Pick(rng);
        for (auto& x : b) x = Pick(rng);
        for (int i = 0; i < n; i += 3) std::copy_n(&a[size_t(i) * 4], 4, &b[size_t(i) * 4]);
        for (auto& x : g) x = Pick(rng);
        for (int i = 0; i < n; ++i) m[size_t(i)] = uint8_t(std::clamp(g[size_t(i)] + k, 0, 255));
        std::vector<uint8_t> want = a;
        BlendRowReference(op, want.data(), b.data(), m.data(), n);
        for (const auto& [name, row, here] : {std::tuple{"sse2", &MaskGreyRow32Sse2, true},
                                              std::tuple{"avx2", &MaskGreyRow32Avx2, CpuHasAvx2()},
                                              std::tuple{"avx512", &MaskGreyRow32Avx512, CpuHasAvx512()},
                                              std::tuple{"vbmi", &MaskGreyRow32Avx512Vbmi, CpuHasAvx512Vbmi()}}) {
            if (!here) continue;
            std::vector<uint8_t> out(size_t(n) * 4 + 64, 0xEE);
            row(out.data(), a.data(), b.data(), g.data(), k, n);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << name << " n " << n << " k " << k;
            for (size_t i = size_t(n) * 4; i < out.size(); ++i) ASSERT_EQ(0xEE, out[i]) << name << " wrote past the row";
        }
    }
}

// Rows shrunk onto fewer pixels, from barely to a hundred times, with the
// columns computed in the vector: the same pixels as the columns' gather.
TEST(BlendFast, StretchedRowsMatchTheirColumns) {
    Rng rng(8086);
    for (int iter = 0; iter < 3000; ++iter) {
        const int32_t limit = rng.Range(1, 300), n = rng.Range(0, limit);
        if (n == 0) continue;
        const uint32_t step = uint32_t(double(limit) / n * 65536.0) + uint32_t(rng.Range(0, 3)) * (rng.Next() % 5 == 0);
        std::vector<uint8_t> row(size_t(limit) * 4);
        for (auto& v : row) v = uint8_t(rng.Next());
        std::vector<int32_t> cols(static_cast<size_t>(n));
        for (int32_t k = 0; k < n; ++k)
            cols[size_t(k)] = int32_t(std::min<int64_t>((int64_t(k) * step) >> 16, limit - 1));
        std::vector<uint8_t> want(size_t(n) * 4);
        GatherRow32Reference(want.data(), row.data(), cols.data(), n, limit);
        for (const auto& [name, stretch, here] : {std::tuple{"reference", &StretchRow32Reference, true},
                                                  std::tuple{"avx2", &StretchRow32Avx2, CpuHasAvx2()},
                                                  std::tuple{"avx512", &StretchRow32Avx512, CpuHasAvx512()}}) {
            if (!here) continue;
            std::vector<uint8_t> got(size_t(n) * 4 + 64, 0xEE);
            stretch(got.data(), row.data(), step, n, limit);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << name << " n " << n << " limit " << limit;
            for (size_t i = want.size(); i < got.size(); ++i) ASSERT_EQ(0xEE, got[i]) << name << " wrote past the row";
        }
    }
}

// A row made of copied pieces, short and long, at any alignment of the row
// and of the sources, some over others: the vector loop against the plain
// one, and nothing written outside the pieces.
TEST(BlendFast, PiecesCopyAsThePlainLoopDoes) {
    if (!CpuHasAvx512()) GTEST_SKIP() << "no AVX-512 here";
    Rng rng(6502);
    std::vector<uint8_t> source(4096);
    for (auto& v : source) v = uint8_t(rng.Next());
    for (int iter = 0; iter < 2000; ++iter) {
        const int32_t width = rng.Range(1, 1200);
        std::vector<RowPiece> pieces(size_t(rng.Range(0, 8)));
        for (RowPiece& p : pieces) {
            p.at = rng.Range(0, width - 1);
            p.bytes = rng.Range(0, std::min(width - p.at, 600));
            p.src = source.data() + rng.Range(0, int32_t(source.size()) - p.bytes);
        }
        // The row starts anywhere within a cache line.
        const size_t shift = size_t(rng.Range(0, 63));
        std::vector<uint8_t> want(size_t(width) + 128, 0xEE), got(want);
        CopyPiecesPlain(want.data() + shift, pieces.data(), int(pieces.size()));
        CopyPiecesAvx512(got.data() + shift, pieces.data(), int(pieces.size()));
        ASSERT_EQ(want, got) << "iteration " << iter;
    }
}
