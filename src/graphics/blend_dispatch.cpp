// Chooses the row loop for the processor: AVX-512 (with VBMI where it is
// there) for 32-bit rows, AVX2, otherwise SSE2, for 32-bit and 16-bit rows;
// other pixel sizes use the reference loop. A cap on the vector sets lets the
// loops of older processors run here too.
#include <atomic>

#include "graphics/blend_row.hpp"

namespace mivo {

namespace {

std::atomic<bool> g_fast_rows{true};
std::atomic<VectorSet> g_cap{VectorSet::kAvx512Vbmi};

VectorSet DetectVectorSet() {
#if defined(__x86_64__) || defined(__i386__)
    if (!__builtin_cpu_supports("avx2")) return VectorSet::kSse2;
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
        !__builtin_cpu_supports("avx512vl"))
        return VectorSet::kAvx2;
    return __builtin_cpu_supports("avx512vbmi") ? VectorSet::kAvx512Vbmi : VectorSet::kAvx512;
#else
    return VectorSet::kSse2;
#endif
}

}  // namespace

VectorSet CpuVectorSet() {
    static const VectorSet cpu = DetectVectorSet();
    return cpu;
}

namespace {

// The set in use: the processor's, or the cap where that is older.
bool Uses(VectorSet set) {
    return set <= CpuVectorSet() && set <= g_cap.load(std::memory_order_relaxed);
}

}  // namespace

void CapVectorSet(VectorSet newest) { g_cap = newest; }

bool CpuHasAvx2() { return Uses(VectorSet::kAvx2); }

bool CpuHasAvx512() { return Uses(VectorSet::kAvx512); }

bool CpuHasAvx512Vbmi() { return Uses(VectorSet::kAvx512Vbmi); }

void SetFastRowsEnabled(bool enabled) { g_fast_rows = enabled; }

bool FastRowsEnabled() {
    return g_fast_rows;
}

RowFn PickRowFn(const RowOp& op) {
    if (!g_fast_rows || op.add8_plain) return BlendRowReference;
    if (op.bytes == 4 && op.channels.all == 0x00FFFFFF)
        return CpuHasAvx512Vbmi() ? BlendRow32Avx512Vbmi
               : CpuHasAvx512()   ? BlendRow32Avx512
               : CpuHasAvx2()     ? BlendRow32Avx2
                                  : BlendRow32Sse2;
    if (op.bytes == 2 && op.channels.mask[2] == 0x1F && (op.channels.all == 0xFFFF || op.channels.all == 0x7FFF))
        return CpuHasAvx2() ? BlendRow16Avx2 : BlendRow16Sse2;
    return BlendRowReference;
}

ComposeFn PickComposeFn(const RowOp& op) {
    if (!g_fast_rows || op.bytes != 4 || op.channels.all != 0x00FFFFFF) return nullptr;
    return CpuHasAvx512Vbmi() ? ComposeRow32Avx512Vbmi
           : CpuHasAvx512()   ? ComposeRow32Avx512
           : CpuHasAvx2()     ? ComposeRow32Avx2
                              : ComposeRow32Sse2;
}

ShiftedFn PickShiftedRow32() {
    if (!g_fast_rows) return nullptr;
    return CpuHasAvx2() ? ShiftedRow32Avx2 : ShiftedRow32Sse2;
}

MaskGreyFn PickMaskGreyRow32() {
    if (!g_fast_rows) return nullptr;
    return CpuHasAvx512Vbmi() ? MaskGreyRow32Avx512Vbmi
           : CpuHasAvx512()   ? MaskGreyRow32Avx512
           : CpuHasAvx2()     ? MaskGreyRow32Avx2
                              : MaskGreyRow32Sse2;
}

StretchFn PickStretchRow32() {
    if (!g_fast_rows || !CpuHasAvx2()) return nullptr;
    return CpuHasAvx512() ? StretchRow32Avx512 : StretchRow32Avx2;
}

SelectFn PickSelectRow32() {
    if (!g_fast_rows || !CpuHasAvx2()) return nullptr;
    return CpuHasAvx512() ? SelectRow32Avx512 : SelectRow32Avx2;
}

GatherFn PickGatherRow32() {
    if (!g_fast_rows) return GatherRow32Reference;
    return CpuHasAvx512() ? GatherRow32Avx512 : CpuHasAvx2() ? GatherRow32Avx2 : GatherRow32Reference;
}

}  // namespace mivo
