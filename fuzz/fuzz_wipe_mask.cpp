// The grey picture of the mask kinds from arbitrary bytes: the first byte
// chooses the kind (mask fade, through white, through black) and the
// direction, the rest is the picture file the wipe names. Each kind is
// prepared and drawn at a few points of its duration.
#include <cstdint>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "data/picture_codecs.hpp"
#include "data/pictures.hpp"
#include "graphics/wipes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mivo::SetPictureSizeLimit(1 << 20);
    if (size < 1) return 0;
    const uint8_t choice = data[0];
    const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
    mivo::TDIBX a(23, 17, 32), b(23, 17, 32), target(23, 17, 32);
    b.Fill(0xFFFFFF);
    mivo::WipeContext ctx;
    ctx.load_picture = [&file](const std::string& name) {
        return std::make_unique<mivo::TVuskFrameList>(
            mivo::LoadPictureFrames(file.data(), file.size(), name));
    };
    ctx.trace = [](const std::string&) {};
    auto wipe = mivo::CreateWipe(19 + choice % 3, target, a, b, ctx);
    wipe->SetDuration(100);
    wipe->SetReverse(choice & 4);
    wipe->SetName("fuzz.vkx");
    wipe->Prepare();
    for (int32_t p : {0, 37, 50, 99, 100}) {
        wipe->SetProgress(p);
        wipe->Render();
    }
    return 0;
}
