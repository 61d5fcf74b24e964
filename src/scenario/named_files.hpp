#pragma once
// The game files a page names where they can be seen without running it:
// the string constants of its expressions that are file names (a picture, a
// sound, a film, a font, a page with its label) and the pictures of its
// texts. A game built from sources checks them against what it packs.
#include <string>
#include <vector>

#include "scenario/page.hpp"

namespace mivo {

struct NamedFile {
    int command = 0;   // index in the page
    std::string name;  // CP932, as the page gives it ("a.zsb:label" as "a.zsb")
};

std::vector<NamedFile> FilesNamedBy(const TPage& page);

}  // namespace mivo
