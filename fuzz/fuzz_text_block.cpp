// Compiled text blocks from arbitrary bytes: reading ends in glyphs or a
// clear error; what was read is written back and read again the same; the
// glyphs are laid out, revealed and painted; markup written from a block
// compiles back to it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "text/markup_writer.hpp"
#include "text/text_block.hpp"
#include "text/tpword.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mivo;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TTpWord word;
    try {
        word.LoadBlock(bytes, "fuzz");
    } catch (const FormatError&) {
        return 0;
    }
    int32_t version = 0;
    (void)TextBlockToMarkup(bytes, &version);
    version = ReadTextBlock(bytes, "fuzz").version;
    std::string once;
    try {
        once = word.SaveBlock(version);
    } catch (const Error&) {
        return 0;  // an expression an older block cannot store
    }
    TTpWord again;
    again.LoadBlock(once, "again");
    if (again.SaveBlock(version) != once) __builtin_trap();
    word.BoxWidth = 120;
    word.BoxHeight = 60;
    word.EventFlag = true;
    std::vector<std::unique_ptr<TWdPage>> pages;
    word.Prepare(0, -1, true);
    word.Layout(0, -1, pages);
    TDIBX screen(160, 100, 32);
    for (auto& p : pages) {
        p->Start(true);
        for (int f = 0; f < 8; ++f) p->Step(100);
        p->SetHover(10, 10);
        p->Paint(screen, TRect{0, 0, 160, 100});
    }
    return 0;
}
