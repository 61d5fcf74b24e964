#pragma once
// A font service without system fonts: the faces it is told about, each
// drawing every character as a patterned box whose size and pattern depend
// on the character, the height and the style. Tools use it where no
// installed face may take part (a pixel font shown on its own); tests use it
// to count what the glyph cache asks for and to make the service fail.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "text/font_service.hpp"

namespace mivo {

class DummyFontService : public IFontService {
public:
    DummyFontService() = default;
    explicit DummyFontService(std::vector<FontFaceInfo> offered) : faces(std::move(offered)) {}

    // What the service offers; a face of another name maps to the first one.
    std::vector<FontFaceInfo> faces;
    // Faces found by name only (not enumerated).
    std::vector<FontFaceInfo> hidden_faces;
    // Faces whose fonts cannot be made.
    std::set<std::string> broken_faces;
    // Characters no face has: blank pictures, HasGlyph false.
    std::set<uint16_t> missing;
    bool fail_grey = false;  // grey pictures are refused (1-bit ones work)
    bool fail_all = false;   // every picture is refused

    // Counters of what was asked.
    int renders = 0;
    int fonts_made = 0;

    std::vector<FontFaceInfo> EnumerateFaces() override { return faces; }
    std::optional<FontFaceInfo> ResolveFace(std::string_view name) override;
    std::unique_ptr<IFont> CreateFont(const FontRequest& request) override;

    // The metrics every dummy font of a height has.
    static FontMetrics MetricsFor(int32_t height);
};

}  // namespace mivo
