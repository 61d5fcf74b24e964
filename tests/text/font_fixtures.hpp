#pragma once
// Shared pieces of the font tests: the IPA-only font service (no system
// configuration, so pictures do not depend on what else is installed),
// small surfaces and pixel dumps.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "graphics/dibx.hpp"
#include "platform/freetype_fonts.hpp"
#include "core/text_encoding.hpp"

namespace mivo::testing {

inline FontServiceOptions IpaOnlyOptions() {
    FontServiceOptions o;
    o.system_fonts = false;
    o.font_files = IpaFontFiles();
    return o;
}

inline bool IpaFontsPresent() {
    for (const std::string& f : IpaFontFiles())
        if (!std::filesystem::exists(f)) return false;
    return true;
}

// One service for a whole test program: reading the fonts costs tens of
// milliseconds.
inline IFontService& IpaService() {
    static std::unique_ptr<IFontService> service = CreateFreeTypeFontService(IpaOnlyOptions());
    return *service;
}

// Game text (CP932) from a UTF-8 literal.
inline std::string Sjis(const char* utf8) { return Utf8ToSjis(utf8); }

}  // namespace mivo::testing
