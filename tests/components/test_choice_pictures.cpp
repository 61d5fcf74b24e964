// Golden pictures of menus and captions with the IPA fonts: a menu in a
// frame of nine pictures with a scroll bar and check marks, its cursor moved
// by the pointer and by keys; turned and zoomed captions over a framed box;
// a picture caption with a double-byte character in its map. Run with
// --update-golden to rewrite them, then look at them.
#include <cmath>

#include "ipa_pictures.hpp"

namespace mivo::testing {
namespace {

// ---- pictures drawn from shapes -------------------------------------------------------------

uint8_t Cover(bool inside) {
    // Turns a shape test into an all-or-nothing alpha, so every painted shape has hard edges: 255
    // inside, 0 outside.
    return inside ? 255 : 0;
}

// A corner piece of 12 × 12: a quarter ring in gold, its round side outward;
// (fx, fy) say which corner (0 left/top, 1 right/bottom).
std::string Corner(int fx, int fy) {
    // The distance is taken from the pixel's centre (x + 0.5) to a centre at the opposite corner
    // of the piece, so the ring bulges outward. For example, pixel (0, 0) of Corner(0, 0) lies
    // hypot(11, 11) ≈ 15.6 away, past 11.5, so it is transparent.
    auto d = [=](int32_t x, int32_t y) {
        const double cx = fx ? 0.5 : 11.5, cy = fy ? 0.5 : 11.5;
        return std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    };
    // Pixels nearer than 8 take the inner colour, those from 8 up to 11.5 the ring colour, and
    // anything farther is cut away by the alpha.
    return PaintedVkx(
        12, 12, [=](int32_t x, int32_t y) { return d(x, y) < 8 ? 0x3A2A1A : 0x40B0E0; },
        [=](int32_t x, int32_t y) { return Cover(d(x, y) < 11.5); });
}

// An edge piece: a gold line 3 wide on the outer side over the dark inside.
std::string Edge(bool horizontal, bool outer_first) {
    // Horizontal pieces are 10 × 12 and vertical ones 12 × 10, so the 12-pixel side always runs
    // across the border and matches the corners' size.
    const int32_t w = horizontal ? 10 : 12, h = horizontal ? 12 : 10;
    return PaintedVkx(w, h, [=](int32_t x, int32_t y) {
        // across is the coordinate crossing the border and along the one running with it. from_out
        // flips across so the 3-pixel line always lies on the outer side; with outer_first false,
        // across 11 gives from_out 0.
        const int32_t across = horizontal ? y : x, along = horizontal ? x : y;
        const int32_t from_out = outer_first ? across : 11 - across;
        // Every fifth pixel along the line is lighter, giving it a tick pattern that shows in the
        // golden pictures how the piece is repeated.
        if (from_out < 3) return along % 5 == 0 ? 0x70D0F0 : 0x40B0E0;
        return 0x3A2A1A;
    });
}

// The middle: a dark weave of 16 × 16.
std::string Weave() {
    // The 4 × 4 squares alternate as a checker: (x / 4 + y / 4) is even at (0, 0) and odd at (4,
    // 0), so those two squares differ.
    return PaintedVkx(
        16, 16, [](int32_t x, int32_t y) { return ((x / 4 + y / 4) % 2) ? 0x3A2A1A : 0x463222; });
}

// The scroll bar: up, up pressed, down, down pressed, track, track pressed,
// thumb; 12 × 12 each.
std::string ScrollParts() {
    // The seven 12 × 12 parts sit side by side in a strip 84 wide. part = x / 12 picks the part,
    // and px is the column inside it.
    return PaintedVkx(
        84, 12,
        [](int32_t x, int32_t y) {
            const int part = x / 12, px = x % 12;
            // Parts 1, 3 and 5 are the pressed forms of the part just before each.
            const bool pressed = part == 1 || part == 3 || part == 5;
            if (part <= 3) {
                const bool up = part <= 1;
                // The down arrow reads rows mirrored (11 - y), so both arrows share one triangle
                // test.
                const int32_t row = up ? y : 11 - y;
                // The half-width grows by one per row. At row 3, |2px - 11| ≤ 2 holds only for
                // columns 5 and 6. At row 8 the bound is 12, so all twelve columns are inside.
                const bool arrow = row >= 3 && row <= 8 && std::abs(px * 2 - 11) <= (row - 2) * 2;
                return arrow ? (pressed ? 0x80FFFF : 0x40B0E0) : (pressed ? 0x604830 : 0x302010);
            }
            // The track is dark with a two-pixel line down columns 5 and 6.
            if (part <= 5) return (px == 5 || px == 6) ? (pressed ? 0x80C0E0 : 0x705030) : 0x201408;
            return (px >= 2 && px <= 9) ? 0x60C8F0 : 0x201408;
        },
        [](int32_t x, int32_t y) {
            // Only the thumb has an alpha edge: a transparent one-pixel rim around a 10 × 10 body.
            // The other six parts are fully opaque.
            const int part = x / 12, px = x % 12;
            if (part == 6) return Cover(px >= 1 && px <= 10 && y >= 1 && y <= 10);
            return uint8_t(255);
        });
}

// Check marks, normal and under the cursor, 12 × 12 each.
std::string Checks() {
    // Both marks share one shape and differ only in colour, which is chosen by the left or right
    // 12 columns.
    return PaintedVkx(
        24, 12, [](int32_t x, int32_t) { return x < 12 ? 0xFFFFFF : 0x40FFFF; },
        [](int32_t x, int32_t y) {
            const int32_t px = x % 12;
            // The tick has two strokes three pixels thick. One runs along y = px + 5 for columns 1
            // to 4, the other along y = 13 - px for columns 4 to 10, and both pass through (4, 9).
            const bool down = px >= 1 && px <= 4 && std::abs(y - (px + 5)) <= 1;
            const bool up = px >= 4 && px <= 10 && std::abs(y - (13 - px)) <= 1;
            return Cover(down || up);
        });
}

// Digits 0-9 and a star as cells of 10 × 14 in two rows of six: segments
// drawn from bars.
std::string DigitCells() {
    // Each entry is a bit mask, read one bit per bar in ink below.
    static const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                          0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    auto ink = [](int32_t x, int32_t y) {
        // Cells count across, then down, in rows of six. Cell 10 is row 1, column 4, and cell 11,
        // the last slot, gets no ink.
        const int cell = (y / 14) * 6 + x / 10, px = x % 10, py = y % 14;
        if (cell == 10) {  // the star
            const double a = std::atan2(py - 7.0, px - 4.5), r = std::hypot(px - 4.5, py - 7.0);
            // The radius swings between 2 and 4.5 with the angle. cos² of 2.5 × angle repeats five
            // times per turn, which gives five points.
            return r < 2.0 + 2.5 * std::pow(std::cos(2.5 * (a + 1.5708)), 2);
        }
        if (cell > 10) return false;
        const uint8_t s = kSegments[cell];
        // h spans columns 2 to 7 for the crossing bars, and v_top and v_bottom span the rows of
        // the upper and lower uprights. Each bar is two pixels thick.
        const bool h = px >= 2 && px <= 7, v_top = py >= 2 && py <= 6,
                   v_bottom = py >= 7 && py <= 11;
        const bool left = px >= 1 && px <= 2, right = px >= 7 && px <= 8;
        // Bits 1, 8 and 64 draw the top, bottom and middle bars; bits 2 and 4 the right uprights;
        // bits 32 and 16 the left ones.
        return ((s & 1) && h && py >= 1 && py <= 2) || ((s & 2) && right && v_top) ||
               ((s & 4) && right && v_bottom) || ((s & 8) && h && py >= 11 && py <= 12) ||
               ((s & 16) && left && v_bottom) || ((s & 32) && left && v_top) ||
               ((s & 64) && h && py >= 6 && py <= 7);
    };
    // Cell 10 gets its own colour so the star stands apart; every shape comes from the alpha
    // alone.
    return PaintedVkx(
        60, 28,
        [](int32_t x, int32_t y) { return (y / 14) * 6 + x / 10 == 10 ? 0x30E0FF : 0x80FF80; },
        [=](int32_t x, int32_t y) { return Cover(ink(x, y)); });
}

class ChoicePictures : public IpaPictureTest {
  protected:
    void SetUp() override {
        IpaPictureTest::SetUp();
        // The names run row by row through the 3 × 3 frame. FramedMenu repeats this order, so
        // index i means the same piece in both places.
        const char* names[9] = {"tl", "t", "tr", "l", "c", "r", "bl", "b", "br"};
        const std::string pictures[9] = {Corner(0, 0),      Edge(true, true),  Corner(1, 0),
                                         Edge(false, true), Weave(),           Edge(false, false),
                                         Corner(0, 1),      Edge(true, false), Corner(1, 1)};
        for (int i = 0; i < 9; ++i)
            choices.files[std::string("f_") + names[i] + ".vkx"] = pictures[i];
        choices.files["scroll.vkx"] = ScrollParts();
        choices.files["check.vkx"] = Checks();
        choices.files["digits.vkx"] = DigitCells();
    }

    // Six items shown four rows at a time, so the list can scroll by two; items 1 and 2 carry
    // check marks.
    TMivoMenu* FramedMenu() {
        auto* m = world->Create<TMivoMenu>();
        m->SetName("menu");
        m->SetParent(world->CurrentBase());
        m->SetFontHeight(18);
        m->SetAntiAlias(true);
        m->SetFontColor(0xE0E0E0);
        m->SetFontHoverColor(0x60E8FF);
        m->SetFontHoverBorder(1);
        m->SetFontHoverBorderColor(0x201000);
        m->SetHoverColor(0x80603C);
        m->SetAlpha(230);
        m->SetRowCount(4);
        m->SetLineSpace(6);
        m->SetMarginX(6);
        m->SetMarginY(4);
        const char* names[9] = {"tl", "t", "tr", "l", "c", "r", "bl", "b", "br"};
        for (int i = 0; i < 9; ++i) m->SetBorderSource(i, std::string("f_") + names[i] + ".vkx");
        m->SetBorderHAlign(0, 1);
        m->SetScrollSource("scroll.vkx");
        m->SetCheckSource("check.vkx");
        m->SetText(Utf8ToSjis("はじめから\r\nつづきから\r\n音楽室\r\nＣＧ鑑賞\r\n設定\r\nおわる"));
        m->SetItemChecked(1, true);
        m->SetItemChecked(2, true);
        m->SetLeft(40);
        m->SetTop(30);
        m->SetHandleKey(1);
        m->SetPlayState(LP_PLAY);
        return m;
    }
};

TEST_F(ChoicePictures, AFramedMenuUnderThePointer) {
    TMivoMenu* m = FramedMenu();
    Frame();
    // The pointer over the third row, then down the track: a page on.
    MoveTo(60, 30 + 12 + 4 + 2 * (m->ItemHeight() + 6) + 5);
    Frame();
    ASSERT_EQ(m->Hover, 2);
    ExpectGolden("menu_pointer", Shown());
    // Starts at the menu's right edge, takes off the right frame's 12 and the bar's 12, then adds
    // 6 to reach the bar's middle column. The y takes the bottom frame, the down arrow and the
    // margin off the menu's bottom.
    const int32_t bar_x = 40 + m->Width - 12 - 12 + 6;
    MoveTo(bar_x, 30 + m->Height - 12 - 12 - 4);
    Press();
    Frame();
    // 2 is the largest top index for six items in four rows.
    EXPECT_EQ(m->TopIndex, 2);
    EXPECT_TRUE(m->TrackPressed || m->PressMode == TMivoCustomListBox::kThumb);
    ExpectGolden("menu_track", Shown());
}

TEST_F(ChoicePictures, AFramedMenuMovedByKeys) {
    TMivoMenu* m = FramedMenu();
    Frame();
    // Key code 40 is the Windows down-arrow key. Five presses leave the cursor on item 4, with the
    // list scrolled by one.
    Key(40);
    Key(40);
    Key(40);
    Key(40);
    Key(40);
    ASSERT_EQ(m->Hover, 4);
    EXPECT_EQ(m->TopIndex, 1);
    ExpectGolden("menu_keys", Shown());
}

TEST_F(ChoicePictures, TurnedAndZoomedCaptionsOverAFramedBox) {
    TMivoBox* box = world->Create<TMivoBox>();
    box->SetName("frame");
    box->SetParent(world->CurrentBase());
    box->SetBounds(20, 20, 280, 200);
    box->SetColor(0x301C10);
    box->SetBorderWidth(3);
    box->SetBorderColor(0xB09070);
    auto caption = [&](const char* name, const char* utf8, int32_t x, int32_t y) {
        auto* c = world->Create<TMivoLabel>();
        c->SetName(name);
        c->SetParent(box);
        c->SetFontHeight(24);
        c->SetAntiAlias(true);
        c->SetLeft(x);
        c->SetTop(y);
        c->SetText(Utf8ToSjis(utf8));
        return c;
    };
    TMivoLabel* title = caption("title", "星見の丘\r\nStar Hill", 150, 70);
    title->SetFontColor(0x70E0FF);
    title->SetHAlign(HA_CENTER);
    // Putting the reference point at the text's centre makes the -12 turn pivot there.
    title->SetOffsetX(title->TextWidth / 2);
    title->SetOffsetY(title->TextHeight / 2);
    title->SetAngle(-12);
    TMivoLabel* wide = caption("wide", "ZOOM", 20, 130);
    wide->SetFontColor(0xFFFFFF);
    // With 256 as 1×, this stretches the caption to 1.5 times its width and 0.75 times its height.
    wide->SetZoomX(384);
    wide->SetZoomY(192);
    wide->SetAlpha(180);
    TMivoLabel* mirror = caption("mirror", "鏡文字", 180, 140);
    mirror->SetFontColor(0x80FF80);
    // Flipped, it mirrors about its left edge, so it lies to the left of x = 180.
    mirror->SetFlipH(true);
    ExpectGolden("caption_turned", Shown());
}

TEST_F(ChoicePictures, APictureCaption) {
    auto* c = world->Create<TMivoCGLabel>();
    c->SetName("score");
    c->SetParent(world->CurrentBase());
    c->SetSource("digits.vkx");
    c->SetGlyphWidth(10);
    c->SetGlyphHeight(14);
    // The star is the eleventh map character, so it maps to cell 10, the star in DigitCells.
    c->SetMapText(Utf8ToSjis("0123456789★"));
    // Spaces and '-' are not in the map, so they leave gaps.
    c->SetText(Utf8ToSjis("★ 1250\r\n  -7 ★"));
    c->SetLineSpace(4);
    c->SetHAlign(HA_RIGHT);
    c->SetLeft(30);
    c->SetTop(40);
    auto* big = world->Create<TMivoCGLabel>();
    big->SetName("big");
    big->SetParent(world->CurrentBase());
    big->SetSource("digits.vkx");
    big->SetGlyphWidth(10);
    big->SetGlyphHeight(14);
    big->SetMapText("0123456789");
    big->SetText("3690");
    big->SetAlpha(256 + 160);  // added to what lies beneath
    big->SetLeft(30);
    big->SetTop(100);
    ExpectGolden("picture_caption", Shown());
}

}  // namespace
}  // namespace mivo::testing
