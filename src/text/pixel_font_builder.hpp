#pragma once
// Making pixel fonts from installed faces: every character rendered at the
// finest antialias level and stored as the coverage the glyph cache would
// make of it, so a game drawing with the pixel font sees the same glyphs as
// with the installed face at that size.
#include <cstdint>
#include <string>
#include <vector>

#include "text/font_service.hpp"
#include "text/zft_format.hpp"

namespace mivo {

// ASCII (0x20-0x7E) and every code of JIS X 0208 in Shift-JIS order: the
// symbol and kana rows and the kanji of levels 1 and 2. Codes a face cannot
// show are left out when building.
std::vector<uint16_t> DefaultPixelFontCodes();

// The distinct characters of a text (Shift-JIS bytes), in order of first
// appearance, line ends left out.
std::vector<uint16_t> CodesOfText(std::string_view sjis_text);

// Renders the codes the font has (directly or by fallback) with the request;
// the file's face is `stored_face`. Raises an Error when the face cannot be
// made or drawn.
ZftFont BuildPixelFont(IFontService& service, const FontRequest& request, const std::vector<uint16_t>& codes,
                       const std::string& stored_face);

}  // namespace mivo
