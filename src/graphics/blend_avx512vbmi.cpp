// The packed 32-bit row loop on AVX-512 with the byte-permute instructions
// (VBMI). This file alone is compiled with them and is only called after the
// processor said it has them.
#include "graphics/blend_avx512_mask_grey.inl"

namespace mivo {

void BlendRow32Avx512Vbmi(const RowOp& op, uint8_t* dst, const uint8_t* src, const uint8_t* mask,
                          int n) {
    Packed<Avx512>::Run(op, dst, src, mask, n);
}

void ComposeRow32Avx512Vbmi(const RowOp& op, uint8_t* dst, const uint8_t* base, const uint8_t* src,
                            const uint8_t* mask, int n) {
    Packed<Avx512>::Compose(op, dst, base, src, mask, n);
}

void MaskGreyRow32Avx512Vbmi(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* g, int32_t k,
                              int n) {
    MaskGreyRow(out, a, b, g, k, n);
}

}  // namespace mivo
