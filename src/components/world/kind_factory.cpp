// The classes made for each component kind, by the creating commands and
// functions and when a saved game is loaded. A kind that has no class yet
// makes nothing.
#include "components/choices/edit.hpp"
#include "components/choices/gauge.hpp"
#include "components/choices/memo.hpp"
#include "components/choices/menu.hpp"
#include "components/choices/prev_menu.hpp"
#include "components/choices/scrollbar.hpp"
#include "components/choices/slider.hpp"
#include "components/effects/fire.hpp"
#include "components/effects/map_image.hpp"
#include "components/effects/particle.hpp"
#include "components/effects/wave.hpp"
#include "components/films/cinema.hpp"
#include "components/media/http.hpp"
#include "components/media/prop_motion.hpp"
#include "components/media/sound.hpp"
#include "components/media/timer.hpp"
#include "components/media/video.hpp"
#include "components/pictures/box.hpp"
#include "components/pictures/button.hpp"
#include "components/pictures/images.hpp"
#include "components/pictures/tile.hpp"
#include "components/text/cglabel.hpp"
#include "components/text/label.hpp"
#include "components/text/mes.hpp"
#include "components/world/base_list.hpp"
#include "components/world/cabinet.hpp"
#include "core/error.hpp"

namespace mivo {

namespace {

using Maker = std::unique_ptr<TMivoComponent> (*)(TMivoBaseList*);

template <class T>
std::unique_ptr<TMivoComponent> Make(TMivoBaseList* world) {
    return std::make_unique<T>(world);
}

constexpr Maker kMakers[kComponentKinds] = {
    nullptr,                // LT_NONE
    nullptr,                // LT_AUDIO: no class answers it
    Make<TMivoBox>,         // LT_BOX
    Make<TMivoButton>,      // LT_BUTTON
    Make<TMivoCinema>,      // LT_CINEMA
    Make<TMivoEdit>,        // LT_EDIT
    Make<TMivoFire>,        // LT_FIRE
    Make<TMivoHttp>,        // LT_HTTP
    Make<TMivoImages>,      // LT_IMAGES
    Make<TMivoLabel>,       // LT_LABEL
    nullptr,                // LT_MAP: no class answers it
    Make<TMivoMemo>,        // LT_MEMO
    Make<TMivoMenu>,        // LT_MENU
    Make<TMivoMes>,         // LT_MES
    Make<TMivoParticle>,    // LT_PARTICLE
    Make<TMivoTimer>,       // LT_TIMER
    Make<TMivoVideo>,       // LT_VIDEO
    Make<TMivoSound>,       // LT_SOUND
    Make<TMivoMapImage>,    // LT_MAPIMG
    Make<TMivoWave>,        // LT_WAVE
    Make<TMivoTile>,        // LT_TILE
    Make<TMivoSlider>,      // LT_SLIDER
    Make<TMivoScrollbar>,   // LT_SCROLLBAR
    Make<TMivoGauge>,       // LT_GAUGE
    Make<TMivoCGLabel>,     // LT_CGLABEL
    Make<TMivoPrevMenu>,    // LT_PREVMENU
    Make<TMivoPropMotion>,  // LT_PROPMOTION
    Make<TMivoCabinet>,     // LT_CABINET
};

}  // namespace

void TMivoBaseList::RefuseKind(int kind, const std::string& where) {
    const int k = kind & 0x7F;
    if (k > LT_NONE && k < kComponentKinds && !kMakers[k])
        throw UnsupportedError(where + ": a component of kind " + ComponentKindInfoOf(k).name +
                               " (" + ComponentKindInfoOf(k).display +
                               "), which this player cannot build yet");
    throw FormatError(where + ": component of unknown kind " + std::to_string(kind));
}

bool TMivoBaseList::CanBuildKind(int kind) {
    kind &= 0x7F;
    return kind < kComponentKinds && kMakers[kind];
}

TMivoComponent* TMivoBaseList::CreateByKind(int kind) {
    kind &= 0x7F;
    if (!CanBuildKind(kind)) return nullptr;
    std::unique_ptr<TMivoComponent> obj = kMakers[kind](this);
    TMivoComponent* raw = obj.get();
    Adopt(std::move(obj));
    return raw;
}

}  // namespace mivo
