#pragma once
// Shared pieces of the text engine tests: an engine without fonts (every
// character a square of its size), the rows of a layout as text, and a host
// that answers variables and pictures from tables.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/sjis.hpp"
#include "font_fixtures.hpp"
#include "graphics/dibx.hpp"
#include "script/mivo_parser.hpp"
#include "script/script_env.hpp"
#include "text/rows_text.hpp"
#include "text/tpword.hpp"

namespace mivo::testing {

// A picture of frames of given sizes and delays, each one colour.
struct TablePicture : TWordPicture {
    std::vector<std::unique_ptr<TDIBX>> frames;
    std::vector<int32_t> delays;
    int FrameCount() const override { return static_cast<int>(frames.size()); }
    TCustomDIBX* Frame(int i) override { return frames[size_t(i)].get(); }
    TCustomDIBX* Mask(int) override { return nullptr; }
    int32_t Delay(int i) const override { return delays[size_t(i)]; }
};

// Variables are run in a script environment of their own; pictures are
// made from a table of sizes.
struct TableWordHost : TWordHost {
    script::testing::ScriptEnv env;
    struct Pic {
        int32_t w, h;
        int frames = 1;
        int32_t colour = 0x0000FF;
    };
    std::map<std::string, Pic> pictures;
    int evaluations = 0;
    TFontPixelManager* fonts = nullptr;
    int32_t wait = kDefaultCharWait;

    TFontPixelManager* Fonts() override { return fonts; }
    int32_t DefaultWait() const override { return wait; }
    std::optional<std::string> Evaluate(script::TMivoParser& e) override;
    std::unique_ptr<TWordPicture> LoadPicture(const std::string& name) override {
        auto it = pictures.find(name);
        if (it == pictures.end()) return nullptr;
        auto p = std::make_unique<TablePicture>();
        for (int f = 0; f < it->second.frames; ++f) {
            p->frames.push_back(std::make_unique<TDIBX>(it->second.w, it->second.h, 32));
            p->frames.back()->Fill(uint32_t(p->frames.back()->ColorToPixel(it->second.colour + f)));
            p->delays.push_back(100);
        }
        return p;
    }
};

inline std::optional<std::string> TableWordHost::Evaluate(script::TMivoParser& e) {
    ++evaluations;
    e.Execute(env.funcs);
    if (!e.Result()) return std::nullopt;
    return e.Result()->AsStr();
}

// An engine laid out at once: lays out all of its glyphs into pages.
struct Laid {
    TTpWord word;
    std::vector<std::unique_ptr<TWdPage>> pages;

    explicit Laid(TWordHost* host = nullptr) : word(host) {}
    void Lay(const std::string& markup, int32_t box_width, int32_t box_height = 0,
             int32_t size = 10) {
        pages.clear();
        word.SetText(markup);
        word.FontSize = size;
        word.BoxWidth = box_width;
        word.BoxHeight = box_height;
        word.Prepare(0, -1, false);
        word.Layout(0, -1, pages);
    }
    std::string Rows() const { return RowsText(pages); }
};

}  // namespace mivo::testing
