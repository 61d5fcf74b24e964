#pragma once
// Golden pictures of choices with the IPA fonts: the world of the choice
// tests drawing text with the IPA faces on a dark ground, and the whole
// screen as it is shown.
#include "../text/font_fixtures.hpp"
#include "choice_fixture.hpp"
#include "graphics/golden.hpp"

namespace mivo::testing {

class IpaPictureTest : public ChoiceTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(IpaFontsPresent()) << "the IPA fonts are missing: run make setup";
        choices.fonts = &ipa;
        world->CurrentBase()->SetColor(0x402818);
    }
    void TearDown() override { world.reset(); }

    // The whole screen drawn anew.
    const TDIBSurface& Shown() {
        world->CurrentBase()->InvalidateAll();
        world->Draw();
        world->ClearDirty();
        return dynamic_cast<TDIBX&>(world->Screen()).Bitmap();
    }

    TPixelFontManager ipa_pixels;
    TFontPixelManager ipa{IpaService(), ipa_pixels};
};

}  // namespace mivo::testing
