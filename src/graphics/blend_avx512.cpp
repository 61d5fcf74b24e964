// The packed 32-bit row loop on AVX-512 (F, BW and VL). This file alone is
// compiled for AVX-512 and is only called after the processor said it has it.
#include <algorithm>
#include <cstdlib>

#include "graphics/blend_avx512_traits.inl"

namespace mivo {

void BlendRow32Avx512(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n) {
    Packed<Avx512>::Run(op, dst, src, mask, n);
}


void ComposeRow32Avx512(const RowOp& op, uint8_t* dst, const uint8_t* base, const uint8_t* src,
                      const uint8_t* mask, int n) {
    Packed<Avx512>::Compose(op, dst, base, src, mask, n);
}


int ShiftedRow32Avx512(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* use_b,
                     const uint8_t* v, int n, bool subtract) {
    return Packed<Avx512>::Shifted(out, a, b, use_b, v, n, subtract);
}

}  // namespace mivo

namespace mivo {

// Sixteen destination pixels whose sources lie within 32 neighbours (any
// enlargement, and reductions down to about half size, mirrored or not) are
// two loads and one two-register permute; the rest are one gather.
void GatherRow32Avx512(uint8_t* out, const uint8_t* row, const int32_t* cols, int32_t w, int32_t limit) {
    const auto* pixels = reinterpret_cast<const int32_t*>(row);
    int32_t c = 0;
    for (; c + 16 <= w; c += 16) {
        const __m512i idx = _mm512_loadu_si512(cols + c);
        const int32_t first = cols[c], last = cols[c + 15];
        const int32_t lo = std::min(first, last), span = std::abs(last - first);
        __m512i r;
        if (span < 16 && lo + 16 <= limit) {
            r = _mm512_permutexvar_epi32(_mm512_sub_epi32(idx, _mm512_set1_epi32(lo)),
                                         _mm512_loadu_si512(pixels + lo));
        } else if (span < 32 && lo + 32 <= limit) {
            r = _mm512_permutex2var_epi32(_mm512_loadu_si512(pixels + lo),
                                          _mm512_sub_epi32(idx, _mm512_set1_epi32(lo)),
                                          _mm512_loadu_si512(pixels + lo + 16));
        } else {
            r = _mm512_i32gather_epi32(idx, pixels, 4);
        }
        _mm512_storeu_si512(out + size_t(c) * 4, r);
    }
    GatherRow32Reference(out + size_t(c) * 4, row, cols + c, w - c, limit);
}

}  // namespace mivo
