// Feeds arbitrary bytes to the archive directory reader and, when a directory
// is accepted, reads every entry whole and piece by piece (checking its
// checksum): nothing may crash, hang or allocate without bound, and both
// ways give the same bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/error.hpp"
#include "data/vrfiles.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto src = std::make_unique<mivo::TTpBigMemoryStream>();
    if (size) src->Write(data, static_cast<int64_t>(size));
    src->SetPosition(0);
    mivo::TVrFileCollection a;
    try {
        a.ReadFrom(std::move(src), "fuzz.dat");
    } catch (const mivo::Error&) {
        return 0;
    }
    for (int i = 0; i < a.Count(); ++i) {
        std::string whole;
        bool read = false;
        try {
            whole = a.ReadEntry(a[i]);
            read = true;
        } catch (const mivo::Error&) {
        }
        try {
            std::string pieces;
            a.StreamEntry(a[i], [&](const char* p, size_t n) { pieces.append(p, n); });
            if (read && pieces != whole) __builtin_trap();
        } catch (const mivo::Error&) {
        }
        a.IndexOf(a[i].Name());
    }
    return 0;
}
