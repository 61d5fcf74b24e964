#pragma once
// Component kinds, the mouse-transparency values and the font-style bits.
// The kind is what PR_COMPOTYPE reads, the tag byte of a component in saved
// games and the argument of the factory that recreates components on load.
#include <cstdint>
#include <string_view>

namespace mivo {

enum ComponentKind : uint8_t {
    LT_NONE = 0,
    LT_AUDIO = 1,
    LT_BOX = 2,
    LT_BUTTON = 3,
    LT_CINEMA = 4,
    LT_EDIT = 5,
    LT_FIRE = 6,
    LT_HTTP = 7,
    LT_IMAGES = 8,
    LT_LABEL = 9,
    LT_MAP = 10,
    LT_MEMO = 11,
    LT_MENU = 12,
    LT_MES = 13,
    LT_PARTICLE = 14,
    LT_TIMER = 15,
    LT_VIDEO = 16,
    LT_SOUND = 17,
    LT_MAPIMG = 18,
    LT_WAVE = 19,
    LT_TILE = 20,
    LT_SLIDER = 21,
    LT_SCROLLBAR = 22,
    LT_GAUGE = 23,
    LT_CGLABEL = 24,
    LT_PREVMENU = 25,
    LT_PROPMOTION = 26,
    LT_CABINET = 27,
};
inline constexpr int kComponentKinds = 28;

struct ComponentKindInfo {
    const char* name;     // "LT_BOX"
    const char* display;  // the authoring tool's name for the kind (UTF-8)
};
// Kinds 0..27; any other value gives the entry of LT_NONE.
const ComponentKindInfo& ComponentKindInfoOf(int kind);
// Kind by name, with or without "LT_", without regard to case; -1 when none.
int ComponentKindOf(std::string_view name);

// Play states of sounds and movies.
enum PlayState : uint8_t {
    LP_PLAY = 0,
    LP_PLAYFADE = 1,
    LP_STOP = 2,
    LP_STOPFADE = 3,
};

// How a value moves from its start to its end (property motions, films).
enum MotionType : uint8_t {
    MT_NORMAL = 0,  // linear
    MT_INC = 1,     // accelerating
    MT_DEC = 2,     // decelerating
};

// PR_IGNOREMOUSE: what may hit the control.
enum IgnoreMouseMode : uint8_t {
    IM_NONE = 0,    // everything
    IM_ALL = 1,     // nothing
    IM_CLICK = 2,   // hover, release, wheel
    IM_LCLICK = 3,  // right press, hover, release, wheel
    IM_RCLICK = 4,  // left press, hover, release, wheel
};

// Hit-test masks: bit n set accepts IgnoreMouse value n.
inline constexpr uint32_t kHitLeftPress = 0x11;   // IM_NONE, IM_RCLICK
inline constexpr uint32_t kHitRightPress = 0x09;  // IM_NONE, IM_LCLICK
inline constexpr uint32_t kHitAny = 0x1D;         // all but IM_ALL

// Font styles: a bit set; other bits are dropped when a style is stored.
enum FontStyleBits : int32_t {
    FS_BOLD = 1,
    FS_ITALIC = 2,
    FS_UNDERLINE = 4,
    FS_STRIKEOUT = 8,
};
inline constexpr int32_t kFontStyleMask = 15;

}  // namespace mivo
