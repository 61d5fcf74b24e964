// The functions about the screen: "SaveScreen", a picture of the screen kept
// as a layered image, in memory ("mem:"), in save.dat ("save:") or as a file
// in the game's folder (what save and load screens show as a slot's
// thumbnail); "GetDisplayMode", the full-screen modes the monitor offers.
#include <system_error>

#include "components/pictures/vusk_collection.hpp"
#include "components/world/base_capture.hpp"
#include "components/world/base_list.hpp"
#include "core/sjis.hpp"
#include "core/text_encoding.hpp"
#include "data/beneath_files.hpp"
#include "data/loosefiles.hpp"
#include "data/save_file.hpp"
#include "data/vuskframes.hpp"
#include "graphics/screen_manager.hpp"
#include "scenario/game_state_functions.hpp"
#include "scenario/game_writes.hpp"
#include "scenario/project.hpp"

namespace mivo {

using script::TFuncCall;

namespace {

bool HasPrefix(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && sjis::SameText(name.substr(0, prefix.size()), prefix);
}

// Writes the picture as a file of the game's folder (folders below it made
// as needed, no link followed); its full path, or "" with one trace line.
std::string WriteScreenFile(TProject& p, const std::string& folder, const std::string& name,
                            const TVuskFrameList& list) {
    const std::string disk_name = DiskNameOf(name);
    const auto parts = BelowFolderParts(SjisToUtf8(GameFolderOf(name)), true);
    if (disk_name.empty() || !parts) {
        p.Trace("  (SaveScreen: \"" + SjisToUtf8(name) +
                "\" is no file name inside the game's folder; nothing written)");
        return {};
    }
    FolderBeneath dest(folder, *parts, true);
    std::string refused = dest.Why();
    if (dest.Ok() && dest.Write(disk_name, list.SaveToBytes(), refused))
        return dest.Path() + "/" + disk_name;
    p.Trace("  (SaveScreen: " + refused + "; nothing written)");
    return {};
}

void SaveScreen(TProject& p, TFuncCall& c) {
    // 1. Where pictures go, and of what kind.
    const std::string folder = p.Files().LooseDirectory();
    const std::string name = c.Str(0);
    if (folder.empty() || !IsDirectory(folder) || !sjis::SameText(GameExtensionOf(name), ".vkx"))
        return c.SetBool(false);
    TMivoBaseList* world = p.World();
    // 2. Of which base, 3. at what size.
    const bool other = c.Has(3) && c.Bool(3);
    TMivoBase* base = other ? world->OtherBase() : world->CurrentBase();
    const int32_t width = c.Has(1) && c.Int(1) != 0 ? c.Int(1) : world->Width;
    const int32_t height = c.Has(2) && c.Int(2) != 0 ? c.Int(2) : world->Height;
    if (!base || width < 1 || height < 1) return c.SetBool(false);
    TVuskCollection* images = world->Host().Images();
    TVuskFrameList list(images ? images->IdentificationCode() : 0);
    TVuskFrame& frame = list.AddFrame();
    frame.picture = CaptureBase(*base, width, height);

    // 4. Written where the name says; 5. what showed the old picture
    // forgets it.
    if (HasPrefix(name, "mem:") || HasPrefix(name, "save:")) {
        const bool in_save = HasPrefix(name, "save:");
        if (in_save && !p.SaveData()) return c.SetBool(false);
        VuskSaveOptions raw;
        raw.compression = kVuskRaw;
        raw.jpeg_quality = 70;
        std::string bytes = list.SaveToBytes(raw);
        p.StoreMemoryFile(name, bytes);
        if (in_save) {
            p.SaveData()->Put(name, std::move(bytes));
            if (!p.CommitSaveData()) return c.SetBool(false);
        }
        return c.SetBool(true);
    }
    const std::string path = WriteScreenFile(p, folder, name, list);
    if (path.empty()) return c.SetBool(false);
    if (images) images->Forget(name);
    // 6. A picture the game means to last only while it runs.
    if (c.Has(4) && c.Int(4) == 1) p.DeleteAtEnd(path);
    c.SetBool(true);
}

// Mode i of the monitor into the four variables; FALSE, the variables as
// they were, for an index outside the list.
void GetDisplayMode(TProject& p, TFuncCall& c) {
    DisplayMode m;
    if (!p.Screen() || !p.Screen()->GetMode(c.Int(0), m)) return c.SetBool(false);
    const int32_t values[] = {m.width, m.height, m.bit_count, m.refresh};
    for (size_t i = 0; i < 4; ++i)
        if (c.Has(i + 1)) c.Var(i + 1).SetInt(values[i]);
    c.SetBool(true);
}

}  // namespace

std::span<const ProjectFunction> ScreenFunctions() {
    static constexpr ProjectFunction kTable[] = {{"SaveScreen", SaveScreen},
                                                 {"GetDisplayMode", GetDisplayMode}};
    return kTable;
}

}  // namespace mivo
