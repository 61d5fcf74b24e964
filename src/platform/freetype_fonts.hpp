#pragma once
// The installed fonts through fontconfig (finding faces, matching names,
// falling back for characters a face lacks) and FreeType (metrics and
// pictures). Fonts are sized as Windows sizes them: the requested height is
// the whole cell, the face's Windows ascent plus descent, not the em.
// Bold and italic use the face's own styles where the family has them and
// are synthesised otherwise.
#include <memory>
#include <string>
#include <vector>

#include "text/font_aliases.hpp"
#include "text/font_service.hpp"

namespace mivo {

struct FontServiceOptions {
    FontAliasTable aliases = FontAliasTable::Defaults();
    // Font files, or folders of them, added to what the service offers.
    std::vector<std::string> font_files;
    // Whether the system's fontconfig configuration and fonts take part.
    // Without them only `font_files` exist, so that pictures do not depend
    // on what a user has installed.
    bool system_fonts = true;
};

std::unique_ptr<IFontService> CreateFreeTypeFontService(const FontServiceOptions& options = {});

// The IPA Gothic, P Gothic, Mincho and P Mincho files of Debian's
// fonts-ipafont-gothic and fonts-ipafont-mincho packages.
std::vector<std::string> IpaFontFiles();

}  // namespace mivo
