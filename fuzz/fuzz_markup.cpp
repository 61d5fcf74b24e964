// Markup from arbitrary bytes: read into glyphs (or refused for a link
// without target), compiled into a block that reads back the same, laid
// out into pages at a few widths, revealed and painted.
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "text/text_block.hpp"
#include "text/tpword.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mivo;
    const std::string markup(reinterpret_cast<const char*>(data), size);
    TTpWord word;
    try {
        word.SetText(markup);
    } catch (const Error&) {
        return 0;
    }
    const std::string block = word.SaveBlock(kTextBlockVersion);
    TTpWord again;
    again.LoadBlock(block, "fuzz");
    if (again.SaveBlock(kTextBlockVersion) != block) __builtin_trap();
    TDIBX screen(200, 80, 32);
    for (int32_t width : {0, 7, 100}) {
        word.BoxWidth = width;
        word.BoxHeight = 40;
        std::vector<std::unique_ptr<TWdPage>> pages;
        word.Prepare(0, -1, false);
        word.Layout(0, -1, pages);
        for (auto& p : pages) {
            p->Start(true);
            for (int f = 0; f < 4; ++f) p->Step(40);
            p->Paint(screen, TRect{0, 0, 200, 80});
        }
    }
    return 0;
}
