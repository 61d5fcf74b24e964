#include "platform/memory.hpp"

#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mivo::platform {

void KeepFreedPictureMemory(size_t keep_bytes) {
#if defined(__GLIBC__)
    // Blocks up to 32 MiB (a 4096 × 2048 32-bit picture) come from the heap.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, int(keep_bytes > size_t(INT_MAX) ? INT_MAX : keep_bytes));
#else
    (void)keep_bytes;
#endif
}

}  // namespace mivo::platform
