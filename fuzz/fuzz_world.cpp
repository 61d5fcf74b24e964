// Arbitrary bytes as the world record of a saved game, with every component
// kind there is registered. Loading ends in a whole world or a clear error
// that leaves the world as it was; a loaded world saves itself back, and
// that record loads and saves to the same bytes.
#include <cstdint>
#include <string>

#include "components/world/base_list.hpp"
#include "components/pictures/box.hpp"
#include "core/error.hpp"
#include "data/streams.hpp"

namespace {

std::string Saved(const mivo::TMivoBaseList& w) {
    mivo::TMemoryStream s;
    w.SaveToStream(s);
    return s.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the data version (100 to 141), the rest is the record.
    const int32_t version = 100 + data[0] % 42;
    mivo::TMivoBaseList world(nullptr, nullptr, 64, 48);
    auto* box = world.Create<mivo::TMivoBox>();
    box->SetParent(world.CurrentBase());
    const std::string before = Saved(world);
    mivo::TMemoryStream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    try {
        world.LoadFromStream(in, version);
    } catch (const mivo::Error&) {
        if (Saved(world) != before) __builtin_trap();
        return 0;
    }
    world.Update();
    world.Draw();
    const std::string once = Saved(world);
    mivo::TMivoBaseList again(nullptr, nullptr, 64, 48);
    mivo::TMemoryStream s(once);
    again.LoadFromStream(s, 141);
    if (Saved(again) != once) __builtin_trap();
    return 0;
}
