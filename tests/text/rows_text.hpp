#pragma once
// The rows of laid-out pages as text, for tests of layout and of what
// message boxes show.
#include <memory>
#include <string>
#include <vector>

#include "core/sjis.hpp"
#include "text/word_glyphs.hpp"

namespace mivo::testing {

// The characters of each row (a picture as '*'), rows joined by '|', pages
// by " / ".
inline std::string RowsText(const std::vector<std::unique_ptr<TWdPage>>& pages) {
    std::string out;
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p) out += " / ";
        for (size_t r = 0; r < pages[p]->rows.size(); ++r) {
            if (r) out += "|";
            for (const TWdGlyph* g : pages[p]->rows[r]->glyphs) {
                if (g->IsChar()) sjis::AppendCode(out, static_cast<const TWdChar*>(g)->code);
                if (g->type == WdType::Img) out += '*';
            }
        }
    }
    return out;
}

}  // namespace mivo::testing
