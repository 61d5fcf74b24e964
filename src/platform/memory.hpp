#pragma once
// How the process hands freed memory back to the system.
#include <cstddef>

namespace mivo::platform {

// Pictures come and go in blocks of a few megabytes. By default the C
// library maps each such block on its own and unmaps it when freed, so every
// new picture faults its pages in again (and the kernel clears them): about
// as long as inflating it. Kept in the heap instead, a freed block serves the
// next picture at once. `keep_bytes` bounds the free memory the heap holds
// on to before returning it to the system.
void KeepFreedPictureMemory(size_t keep_bytes);

}  // namespace mivo::platform
