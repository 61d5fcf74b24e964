#pragma once
// A world for menus and captions: pictures made in code, the dummy fonts (a
// single-byte character of size h advances h / 2, a double-byte one h), a
// game clock that the frames move, and the selections the game was told of.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/text/cglabel.hpp"
#include "components/text/label.hpp"
#include "components/choices/menu.hpp"
#include "components/world/property_dispatch.hpp"
#include "data/streams.hpp"
#include "picture_fixture.hpp"
#include "core/text_encoding.hpp"
#include "script/params.hpp"
#include "text/dummy_font_service.hpp"
#include "text/font_aliases.hpp"
#include "text/fontpixels.hpp"

namespace mivo::testing {

// A picture of one frame painted pixel by pixel: colour 0x00BBGGRR and
// coverage 0..255.
inline std::string PaintedVkx(int32_t w, int32_t h,
                              const std::function<int32_t(int32_t, int32_t)>& colour,
                              const std::function<uint8_t(int32_t, int32_t)>& alpha = nullptr,
                              int frames = 1) {
    TVuskFrameList list;
    for (int n = 0; n < frames; ++n) {
        TVuskFrame& f = list.AddFrame();
        f.display_time = 40;
        f.picture.SetSize(w, h, 32);
        auto l = std::make_unique<TVuskLayer>();
        l->picture.SetSize(w, h, 32);
        const PixelFormat fmt = l->picture.Format();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                l->picture.SetPixel(x, y, uint32_t(ColorToPixel(fmt, colour(x, y) + n * 0x10)));
        if (alpha) {
            l->alpha_flag = true;
            l->alpha.emplace(w, h, 8);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) l->alpha->SetPixel(x, y, alpha(x, y));
        }
        f.layers.push_back(std::move(l));
    }
    return list.SaveToBytes();
}

struct ChoiceHost : PictureHost {
    int32_t clock = 0;
    TFontPixelManager* fonts = nullptr;
    std::vector<std::pair<std::string, int32_t>> selections;
    int32_t GameClock() const override { return clock; }
    TFontPixelManager* FontManager() override { return fonts; }
    bool GameFileExists(const std::string& name) override { return files.count(name) != 0; }
    void SelectionMade(const std::string& text, int32_t index) override {
        selections.emplace_back(text, index);
    }
};

class ChoiceTest : public WorldTest {
  protected:
    ChoiceTest() {
        choices.fonts = &fonts;
        world = std::make_unique<TMivoBaseList>(&choices, nullptr, 320, 240);
    }
    ~ChoiceTest() override { world.reset(); }

    // One frame as the player runs it: the clock, input, update.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            choices.clock += choices.frame_ms;
            world->ProcessInput();
            world->Update();
        }
    }
    // A click at (x, y): press in one frame, release in the next.
    void Click(int32_t x, int32_t y) {
        MoveTo(x, y);
        Press();
        Frame();
        Release();
        Frame();
    }
    // A key typed: down in one frame, up in the next.
    void Key(int code) {
        world->SetKey(code, true);
        world->SetKeyTyped(code, true);
        Frame();
        world->SetKey(code, false);
        Frame();
    }
    void Wheel(bool down) {
        (down ? Base().WheelDownPending : Base().WheelUpPending) = true;
        Frame();
    }

    // The queued events as "kind(params)", and an empty queue.
    std::vector<std::string> TakeKinds() {
        std::vector<std::string> out;
        for (const TTimerData& e : world->EventQueue.Items()) {
            std::string s = std::to_string(e.Kind);
            if (!e.Params.empty()) {
                s += "(";
                for (size_t i = 0; i < e.Params.size(); ++i) s += (i ? "," : "") + e.Params[i];
                s += ")";
            }
            out.push_back(s);
        }
        world->EventQueue.Clear();
        return out;
    }

    // A menu of the items (UTF-8, one a line) at (left, top), open at once,
    // in font size 16 (the dummy fonts: "A" 8 wide, "あ" 16).
    TMivoMenu* Menu(const std::string& items, int32_t rows, int32_t left = 10, int32_t top = 10) {
        auto* m = world->Create<TMivoMenu>();
        m->SetName("menu");
        m->SetParent(world->CurrentBase());
        m->SetFontHeight(16);
        m->SetRowCount(rows);
        m->SetText(Utf8ToSjis(items));
        m->SetLeft(left);
        m->SetTop(top);
        m->SetPlayState(LP_PLAY);
        return m;
    }
    // n items "I0", "I1", …
    static std::string Items(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "I" + std::to_string(i) + "\r\n";
        return s;
    }

    void SetPropInt(TMivoObject& o, int id, int32_t v) {
        script::TParamInt p;
        p.SetInt(v);
        SetProp(o, id, p);
    }
    std::string Saved(const TMivoBaseList& w) const {
        TMemoryStream s;
        w.SaveToStream(s);
        return s.Bytes();
    }
    std::string Saved() const { return Saved(*world); }
    // The world saved and loaded into another of the same host; that one
    // saves to the same bytes.
    std::unique_ptr<TMivoBaseList> Reloaded() {
        const std::string first = Saved();
        auto other = std::make_unique<TMivoBaseList>(&choices, nullptr, 320, 240);
        TMemoryStream in(first);
        other->LoadFromStream(in, 141);
        EXPECT_EQ(Saved(*other), first);
        return other;
    }

    ChoiceHost choices;
    DummyFontService service{{{std::string(kGothicFace), kShiftJisCharset, true, true},
                              {std::string(kPGothicFace), kShiftJisCharset, false, true}}};
    TPixelFontManager pixels;
    TFontPixelManager fonts{service, pixels};
};

}  // namespace mivo::testing
