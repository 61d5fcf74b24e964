#pragma once
// <immintrin.h> for the files that inline AVX-512 intrinsics. GCC 12 reports
// "may be used uninitialized" and "is used uninitialized" inside its own
// AVX-512 intrinsics (the undefined vectors the unmasked forms start from)
// when they are inlined; the warnings are false, so they are off for the
// rest of a file that includes this.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
