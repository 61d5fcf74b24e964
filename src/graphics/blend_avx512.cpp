// The packed 32-bit row loop on AVX-512 (F, BW and VL). This file alone is
// compiled for AVX-512 and is only called after the processor said it has it.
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
