// Arbitrary bytes as a preview menu file. Reading ends in a menu or a clear
// error; a menu that was read writes back to the bytes it came from (but for
// what follows its last button) and reads the same through its text form;
// a menu component made of it shows, is hovered and clicked.
#include <cstdint>
#include <string>

#include "components/choices/prev_menu.hpp"
#include "components/world/base_list.hpp"
#include "core/error.hpp"
#include "data/prev_menu_file.hpp"

namespace {

struct Host : mivo::TWorldHost {
    std::string file;
    std::optional<std::string> ReadGameFile(const std::string&) override { return file; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    mivo::TContSelList menu;
    try {
        menu = mivo::ReadPrevMenu(bytes, "fuzz.zpm");
    } catch (const mivo::FormatError&) {
        return 0;
    }
    const std::string written = mivo::WritePrevMenu(menu);
    if (bytes.compare(0, written.size(), written) != 0) __builtin_trap();
    if (mivo::WritePrevMenu(mivo::PrevMenuFromText(mivo::PrevMenuToText(menu), "fuzz.txt")) !=
        written)
        __builtin_trap();
    if (menu.Buttons.size() > 64) return 0;  // enough buttons to see them work
    Host host;
    host.file = bytes;
    mivo::TMivoBaseList world(&host, nullptr, 64, 48);
    auto* m = world.Create<mivo::TMivoPrevMenu>();
    m->SetParent(world.CurrentBase());
    m->SetSource("fuzz.zpm");
    for (int32_t i = 0; i < m->GetCount(); ++i) {
        m->SetHover(i);
        m->Click();
        world.Update();
    }
    world.Draw();
    return 0;
}
