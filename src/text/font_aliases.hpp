#pragma once
// Face names that scenarios use but the system does not have under that
// name. Games are written for the four standard Japanese faces of Windows;
// here they stand for the IPA fonts (fixed pitch for the first two,
// proportional for the P faces). The user can change the targets, or add
// faces, in the [FontAlias] section of the player's settings file:
//
//   [FontAlias]
//   ＭＳ ゴシック=IPAGothic
//   ＭＳ Ｐ明朝=IPAPMincho, /usr/share/fonts/truetype/my/mincho.ttf
//   HG正楷書体-PRO=IPAMincho
//
// Keys are face names (UTF-8 or CP932); values are lists of font family
// names or font files, separated by commas, the first one present serving.
// An empty value removes the face.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mivo {

// The standard faces, CP932.
inline constexpr std::string_view kGothicFace = "\x82\x6C\x82\x72" " " "\x83\x53\x83\x56\x83\x62\x83\x4E";
inline constexpr std::string_view kMinchoFace = "\x82\x6C\x82\x72" " " "\x96\xBE\x92\xA9";
inline constexpr std::string_view kPGothicFace = "\x82\x6C\x82\x72" " " "\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";
inline constexpr std::string_view kPMinchoFace = "\x82\x6C\x82\x72" " " "\x82\x6F\x96\xBE\x92\xA9";

inline constexpr char kFontAliasSection[] = "FontAlias";

struct FontAlias {
    std::string face;                  // CP932
    std::vector<std::string> targets;  // family names or font files, UTF-8
};

class FontAliasTable {
public:
    // The four standard faces onto the IPA fonts.
    static FontAliasTable Defaults();

    const std::vector<FontAlias>& Entries() const { return entries_; }
    // The entry of a face, matched without regard to case; null when none.
    const FontAlias* Find(std::string_view face) const;
    // Sets a face's targets; no targets removes the face.
    void Set(std::string face, std::vector<std::string> targets);
    // The key = value pairs of the settings section, in file order.
    void ApplySettings(const std::vector<std::pair<std::string, std::string>>& entries);

private:
    std::vector<FontAlias> entries_;
};

}  // namespace mivo
