#pragma once
// The compiled text block: the form in which the authoring tool stores the
// text of a text command, a serialized glyph list of the text engine. An
// optional signature "TpWord" with three digits gives the version (0
// without); then the decorations and the glyphs.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/decorate.hpp"
#include "text/word_glyphs.hpp"

namespace mivo {

// The version the player's own tools write.
inline constexpr int32_t kTextBlockVersion = 102;

struct TextBlockContents {
    int32_t version = 0;
    TDecorateList decorations;
    std::vector<std::unique_ptr<TWdGlyph>> glyphs;  // decorations point into the list above
};

// Reads a block; a damaged one raises a FormatError naming source and the
// offset. A glyph of an unknown type ends the glyphs (the rest is lost).
TextBlockContents ReadTextBlock(std::string_view bytes, const std::string& source);

// Writes decorations and glyphs as a block of that version (0..999). A
// variable's expression is compiled for versions below 102 (its compiler
// error is raised).
std::string WriteTextBlock(int32_t version, const TDecorateList& decorations,
                           const std::vector<std::unique_ptr<TWdGlyph>>& glyphs);

}  // namespace mivo
