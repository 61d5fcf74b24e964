// Arbitrary bytes as the region file of a map image. Reading ends in regions
// or a clear error; regions that were read write back to the bytes they came
// from (but for what follows the last), read the same through their text
// form, and tell for any pixel whether it is inside, within bounded time.
#include <cstdint>
#include <string>

#include "core/error.hpp"
#include "data/map_regions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<mivo::TMapRegion> regions;
    try {
        regions = mivo::ReadMapRegions(bytes, "fuzz.rgn");
    } catch (const mivo::FormatError&) {
        return 0;
    }
    const std::string written = mivo::WriteMapRegions(regions);
    if (bytes.compare(0, written.size(), written) != 0) __builtin_trap();
    if (mivo::WriteMapRegions(
            mivo::MapRegionsFromText(mivo::MapRegionsToText(regions), "fuzz.txt")) != written)
        __builtin_trap();
    for (const mivo::TMapRegion& r : regions) {
        int64_t covered = 0;
        r.ForEachSpan(64, 48, [&](int32_t, int32_t x0, int32_t x1) { covered += x1 - x0; });
        int64_t counted = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) counted += r.Contains(x, y);
        if (covered != counted) __builtin_trap();
    }
    return 0;
}
