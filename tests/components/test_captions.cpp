// Captions and picture captions: lines and their text, the size by font,
// line space and zoom, alignment, flips and turns, a caption too large to
// paint, the cells of a picture caption (double-byte characters in the map,
// a map shorter or longer than the picture, characters the map lacks), and
// the saved records.
#include "choice_fixture.hpp"

namespace mivo::testing {
namespace {

class CaptionTest : public ChoiceTest {
  protected:
    TMivoLabel* Caption(const std::string& utf8, int32_t left = 10, int32_t top = 10) {
        auto* c = world->Create<TMivoLabel>();
        c->SetName("caption");
        c->SetParent(world->CurrentBase());
        c->SetLeft(left);
        c->SetTop(top);
        c->SetText(Utf8ToSjis(utf8));
        return c;
    }
    TMivoCGLabel* Cells(const std::string& source, int32_t gw, int32_t gh) {
        auto* c = world->Create<TMivoCGLabel>();
        c->SetName("cells");
        c->SetParent(world->CurrentBase());
        c->SetSource(source);
        c->SetGlyphWidth(gw);
        c->SetGlyphHeight(gh);
        return c;
    }
    // The screen after drawing everything again.
    const TCustomDIBX& Drawn() {
        world->CurrentBase()->InvalidateAll();
        world->Draw();
        world->ClearDirty();
        return world->Screen();
    }
    uint32_t Rgb(int32_t colour) { return uint32_t(world->Screen().ColorToPixel(colour)); }
};

// A picture of cells w × h, `columns` × `rows` of them, each one flat colour
// (cell i: 0x10 × (i + 1) in red).
std::string CellPicture(int32_t w, int32_t h, int32_t columns, int32_t rows) {
    return PaintedVkx(w * columns, h * rows,
                      [=](int32_t x, int32_t y) { return 0x10 * ((y / h) * columns + x / w + 1); });
}

TEST_F(CaptionTest, LinesAndTheirText) {
    struct Case {
        const char* text;
        size_t lines;
        const char* read;
    };
    const Case cases[] = {
        {"AB\r\nC\r\n", 2, "AB\r\nC"}, {"AB\r\n\r\n", 1, "AB"}, {"", 0, ""},
        {"A\rB\nC", 3, "A\r\nB\r\nC"}, {"\r\nA", 2, "\r\nA"},
    };
    TMivoLabel* c = Caption("x");
    for (const Case& k : cases) {
        c->SetText(k.text);
        EXPECT_EQ(c->Lines.size(), k.lines) << k.text;
        EXPECT_EQ(c->GetText(), k.read) << k.text;
    }
}

TEST_F(CaptionTest, SizeByFontLineSpaceAndZoom) {
    // Size 12: a single-byte character advances 6, a double-byte one 12.
    struct Case {
        const char* text;
        int32_t line_space, zoom_x, zoom_y;
        int32_t width, height;
    };
    const Case cases[] = {
        {"AB\r\nC\r\nDEF", 4, 256, 256, 18, 48},
        {"AB\r\nC\r\nDEF", 4, 256, 128, 18, 24},
        {"AB\r\nC\r\nDEF", 4, 512, 256, 36, 48},
        {"あいA", 0, 256, 256, 30, 12},
        {"AB", -2, 256, 256, 12, 10},
        {"AB", 0, 0, 0, 0, 0},  // a zoom is at least 1
    };
    for (const Case& k : cases) {
        TMivoLabel* c = Caption(k.text);
        c->SetFontHeight(12);
        c->SetLineSpace(k.line_space);
        c->SetZoomX(k.zoom_x);
        c->SetZoomY(k.zoom_y);
        EXPECT_EQ(c->Width, k.width) << k.text << " " << k.zoom_x;
        EXPECT_EQ(c->Height, k.height) << k.text << " " << k.zoom_y;
        EXPECT_GE(c->ZoomX, 1);
        world->Destroy(c);
    }
}

TEST_F(CaptionTest, LinesAreAlignedWithinTheWidest) {
    TMivoLabel* c = Caption("A\r\nABC");
    c->SetFontHeight(12);
    ASSERT_EQ(c->DrawRects.size(), 2u);
    const int32_t left = c->DrawRects[0].left;
    c->SetHAlign(HA_CENTER);
    EXPECT_EQ(c->DrawRects[0].left - left, 6);
    c->SetHAlign(HA_RIGHT);
    EXPECT_EQ(c->DrawRects[0].left - left, 12);
    EXPECT_EQ(c->DrawRects[1].left, left);  // the widest line fills the width
    EXPECT_EQ(c->DrawRects[1].top, c->DrawRects[0].top + 12);
}

TEST_F(CaptionTest, AFlippedCaptionIsMirroredAtEveryZoom) {
    for (int32_t zoom : {256, 512}) {
        TMivoLabel* c = Caption("AB", 60, 10);
        c->SetFontHeight(16);
        c->SetFontColor(0x0000FF);
        c->SetZoomX(zoom);
        const int32_t w = c->Width, h = c->Height;
        std::vector<uint32_t> plain, flipped;
        const TCustomDIBX& s = Drawn();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) plain.push_back(s.GetPixel(60 + x, 10 + y));
        // Flipped, the caption also mirrors about its reference point (its
        // left edge here), as pictures do.
        c->SetFlipH(true);
        const int32_t left = c->GetScreenLeft();
        EXPECT_EQ(left, 60 - w + 1);
        const TCustomDIBX& t = Drawn();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) flipped.push_back(t.GetPixel(left + w - 1 - x, 10 + y));
        EXPECT_EQ(plain, flipped) << zoom;
        EXPECT_GT(std::count_if(plain.begin(), plain.end(), [](uint32_t p) { return p != 0; }), 20)
            << zoom;
        world->Destroy(c);
    }
}

TEST_F(CaptionTest, ATurnedCaptionIsHitWhereItsTextLies) {
    TMivoLabel* c = Caption("ABC", 100, 100);  // 18 × 12, turned about its corner
    c->SetFontHeight(12);
    c->SetAngle(64);  // a quarter turn: the text runs down from (100, 100), to the left
    const TRect box = c->GetScreenRect();
    EXPECT_LE(box.left, 89);
    EXPECT_GE(box.right, 101);
    EXPECT_LE(box.top, 100);
    EXPECT_GE(box.bottom, 117);
    TMivoBase& b = Base();
    EXPECT_EQ(b.HitTest(95, 110, kHitAny), c);
    EXPECT_EQ(b.HitTest(110, 105, kHitAny), &b);  // where it would lie unturned
    c->SetAngle(0);
    EXPECT_EQ(b.HitTest(110, 105, kHitAny), c);
}

TEST_F(CaptionTest, ACaptionTooLargeToPaintIsNamed) {
    TMivoLabel* c = Caption("A\r\nB");
    c->SetLineSpace(100000);
    EXPECT_EQ(c->TextHeight, 2 * (12 + 100000));
    EXPECT_TRUE(c->AlphaSurface.IsEmpty());
    ASSERT_FALSE(choices.traces.empty());
    EXPECT_NE(choices.traces.back().find("caption"), std::string::npos);
    EXPECT_NE(choices.traces.back().find("too large"), std::string::npos);
    Drawn();  // draws nothing, and does not fail
}

TEST_F(CaptionTest, TheCaptionRecord) {
    TMivoLabel* c = Caption("AB\r\nあ");
    c->SetFontHeight(14);
    c->SetLineSpace(3);
    c->SetFontStyle(FS_BOLD);
    c->SetAlpha(200);
    c->SetFontColor(0x123456);
    c->SetHAlign(HA_RIGHT);
    c->SetAntiAlias(true);
    c->SetFlipV(true);
    c->SetAngle(20);
    c->SetZoomX(300);
    c->SetZoomY(200);
    c->SetOnIdle("idle.zsb");
    c->SetAutoScrap(true);
    const auto other = Reloaded();
    auto* l = dynamic_cast<TMivoLabel*>(other->FindObject("caption"));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetText(), c->GetText());
    EXPECT_EQ(l->Width, c->Width);
    EXPECT_EQ(l->Height, c->Height);
    EXPECT_EQ(l->DrawRects, c->DrawRects);
    EXPECT_EQ(l->ZoomY, 200);
}

TEST_F(CaptionTest, CellsOfAPictureCaption) {
    // Ten cells of 10 × 16 in a picture 50 wide: "7" is column 2 of row 1.
    choices.files["digits.vkx"] = CellPicture(10, 16, 5, 2);
    TMivoCGLabel* c = Cells("digits.vkx", 10, 16);
    c->SetMapText("0123456789");
    c->SetText("7x7");
    ASSERT_EQ(c->CellLines, (std::vector<std::vector<int32_t>>{{7, -1, 7}}));
    EXPECT_EQ(c->Width, 30);
    EXPECT_EQ(c->Height, 16);
    const TCustomDIBX& s = Drawn();
    EXPECT_EQ(s.GetPixel(5, 8), Rgb(0x10 * 8));
    EXPECT_EQ(s.GetPixel(15, 8), 0u);  // a character the map lacks leaves a gap
    EXPECT_EQ(s.GetPixel(25, 8), Rgb(0x10 * 8));
    EXPECT_EQ(c->GetOrigWidth(), 50);
    EXPECT_EQ(c->GetOrigHeight(), 32);
}

TEST_F(CaptionTest, DoubleByteCharactersInTheMap) {
    choices.files["cells.vkx"] = CellPicture(8, 8, 4, 1);
    TMivoCGLabel* c = Cells("cells.vkx", 8, 8);
    struct Case {
        const char* map;
        const char* text;
        std::vector<int32_t> cells;
    };
    const Case cases[] = {
        {"０１★A", "★A０", {2, 3, 0}},
        {"★★A", "A★", {2, 0}},     // the first of two equal cells
        {"A", "AB", {0, -1}},      // a map shorter than the picture
        {"0123456789", "9", {9}},  // one longer: the cell lies outside the picture
    };
    // A lone lead byte at the end is one character.
    c->SetMapText("\x82");
    c->SetText("A\x82");
    EXPECT_EQ(c->CellLines, (std::vector<std::vector<int32_t>>{{-1, 0}}));
    for (const Case& k : cases) {
        c->SetMapText(Utf8ToSjis(k.map));
        c->SetText(Utf8ToSjis(k.text));
        ASSERT_EQ(c->CellLines.size(), 1u) << k.map;
        EXPECT_EQ(c->CellLines[0], k.cells) << k.map;
        EXPECT_EQ(c->Width, int32_t(k.cells.size()) * 8) << k.map;
    }
    // Cell 9 of a four-cell picture is not drawn: the place stays empty.
    EXPECT_EQ(Drawn().GetPixel(4, 4), 0u);
}

TEST_F(CaptionTest, PictureCaptionSizeAndWhatIsDrawn) {
    choices.files["cells.vkx"] = CellPicture(8, 8, 4, 1);
    choices.files["narrow.vkx"] = Vkx({{4, 8, 0xFF}});
    struct Case {
        const char* text;
        int32_t line_space;
        int32_t width, height;
    };
    const Case cases[] = {{"AB\r\nA\r\nABC", 2, 24, 28}, {"AB", 5, 16, 8}, {"", 3, 0, 0}};
    TMivoCGLabel* c = Cells("cells.vkx", 8, 8);
    c->SetMapText("ABC");
    for (const Case& k : cases) {
        c->SetText(k.text);
        c->SetLineSpace(k.line_space);
        EXPECT_EQ(c->Width, k.width) << k.text;
        EXPECT_EQ(c->Height, k.height) << k.text;
    }
    c->SetGlyphWidth(0);
    EXPECT_EQ(c->GlyphWidth, 1);
    c->SetGlyphWidth(8);
    c->SetText("A");
    TMivoBox* child = world->Create<TMivoBox>();
    child->SetName("child");
    child->SetParent(c);
    child->SetBounds(0, 0, 2, 2);
    child->SetColor(0x00FF00);
    EXPECT_EQ(Drawn().GetPixel(0, 0), Rgb(0x00FF00));
    c->SetAlpha(0);  // only the children
    EXPECT_EQ(Drawn().GetPixel(0, 0), Rgb(0x00FF00));
    EXPECT_EQ(Drawn().GetPixel(5, 5), 0u);
    c->SetAlpha(255);
    c->SetSource("narrow.vkx");  // narrower than a cell: nothing at all
    EXPECT_EQ(Drawn().GetPixel(0, 0), 0u);
    c->SetSource("");
    EXPECT_EQ(Drawn().GetPixel(0, 0), 0u);
}

TEST_F(CaptionTest, AnAnimatedPictureChangesEveryCell) {
    choices.files["anim.vkx"] = PaintedVkx(
        8, 8, [](int32_t, int32_t) { return 0x40; }, nullptr, 3);
    TMivoCGLabel* c = Cells("anim.vkx", 8, 8);
    c->SetMapText("A");
    c->SetText("AA");
    EXPECT_TRUE(c->Animating());
    std::vector<uint32_t> seen;
    for (int i = 0; i < 8; ++i) {
        seen.push_back(Drawn().GetPixel(12, 4));
        EXPECT_EQ(Drawn().GetPixel(4, 4), seen.back());
        Frame();
    }
    // 40 ms a frame at 16 ms a frame: 0 0 0 1 1 2 2 2 (the countdown carries
    // over), then round again.
    EXPECT_EQ(seen, (std::vector<uint32_t>{Rgb(0x40), Rgb(0x40), Rgb(0x40), Rgb(0x50), Rgb(0x50),
                                           Rgb(0x60), Rgb(0x60), Rgb(0x60)}));
    c->SetAniPaused(true);
    Frame(5);
    EXPECT_EQ(Drawn().GetPixel(4, 4), Rgb(0x40));
}

TEST_F(CaptionTest, ThePictureCaptionRecord) {
    choices.files["cells.vkx"] = CellPicture(8, 8, 4, 1);
    TMivoCGLabel* c = Cells("cells.vkx", 8, 8);
    c->SetMapText(Utf8ToSjis("０１★"));
    c->SetText(Utf8ToSjis("★０\r\n１"));
    c->SetLineSpace(2);
    c->SetHAlign(HA_CENTER);
    c->SetAlpha(300);
    c->SetOnIdle("idle.zsb");
    c->SetPaused(true);
    const auto other = Reloaded();
    auto* l = dynamic_cast<TMivoCGLabel*>(other->FindObject("cells"));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->CellLines, c->CellLines);
    EXPECT_EQ(l->Width, 16);
    EXPECT_EQ(l->Height, 18);
    EXPECT_EQ(l->GetOrigWidth(), 32);
    EXPECT_FALSE(l->GetPlaying());
}

}  // namespace
}  // namespace mivo::testing
