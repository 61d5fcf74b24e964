#pragma once
// Preview menu files: a menu of picture buttons designed as a whole (a title
// screen, a save screen), each button with up to nineteen pictures or films
// for its states and their effects. `TContSelList` keeps what a file holds,
// field by field, so reading and writing again gives the same bytes; the
// reader, the writer and the text form walk one description of the fields
// with their version gates.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mivo {

inline constexpr int kPrevMenuOldestVersion = 100;
inline constexpr int kPrevMenuNewestVersion = 106;

// One button as stored (field numbers of the file in comments).
struct TContSelButton {
    int32_t X = 0, Y = 0;                                  // 1, 2
    std::string Normal;                                    // 3
    uint8_t CaptureMask = 0;                               // 4
    std::string Name;                                      // 5 (not a file name)
    std::string Hover, Leave, Click;                       // 6 .. 8
    std::string Disabled;                                  // 9, above 100
    std::string DisabledHover, DisabledLeave;              // 10, 11, above 102
    std::string HoverEffect, LeaveEffect, ClickEffect;     // 12 .. 14
    std::string DisabledHoverEffect, DisabledLeaveEffect;  // 15, 16, above 101
    int32_t EffectX = 0, EffectY = 0;                      // 17, 18
    std::string Cursor;                                    // 19
    std::string Selected, SelectedHover, SelectedLeave;    // 20 .. 22, above 103
    std::string SelectedHoverEffect, SelectedLeaveEffect;  // 23, 24, above 103
    int32_t Group = 0;                                     // 25, above 103
    std::string SelectedClickEffect;                       // 26, above 104
    std::string DeselectedClickEffect;                     // 27, above 105
};

struct TContSelList {
    int Version = kPrevMenuNewestVersion;
    int32_t Width = 0, Height = 0;
    std::vector<TContSelButton> Buttons;
};

// The player's own messages for a file that is no preview menu, or one of a
// version it does not read.
inline constexpr const char* kPrevMenuNotAFile =
    "MivoPreviewMenu:このファイル形式には対応していません";
inline constexpr const char* kPrevMenuBadVersion =
    "MivoPreviewMenu:このバージョンのファイル形式には対応していません";

// Reads a preview menu. A file without the magic, of another version, or
// damaged (cut short, a count beyond its bytes) raises a FormatError: the
// first two carry the player's own messages, all name `name`.
TContSelList ReadPrevMenu(std::string_view bytes, const std::string& name);
std::string WritePrevMenu(const TContSelList& menu);

// The readable text form ("prevmenu VERSION", "size W H", then "button"
// blocks of named fields) and back; mistakes name the source and line.
std::string PrevMenuToText(const TContSelList& menu);
TContSelList PrevMenuFromText(std::string_view text, const std::string& name);

}  // namespace mivo
