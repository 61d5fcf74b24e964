// Picture components: the image cache, frames and their animation, size,
// zoom, brightness, hit testing through masks and turned pictures.
#include "core/error.hpp"
#include "data/streams.hpp"
#include "picture_fixture.hpp"

namespace mivo::testing {
namespace {

TEST_F(PictureTest, TwoImagesShareOneDecodedPicture) {
    host.files["a.vkx"] = Vkx({{}});
    TMivoImages* one = Image("one", "a.vkx");
    TMivoImages* two = Image("two", "A.VKX");  // names compare without case
    EXPECT_EQ(host.cache.Decodes(), 1u);
    EXPECT_EQ(one->GetImage(), two->GetImage());
    world->Destroy(one);
    EXPECT_EQ(host.cache.LiveItems(), 1u);
    EXPECT_NE(two->GetImage(), nullptr);
    world->Destroy(two);
    EXPECT_EQ(host.cache.LiveItems(), 0u);
    EXPECT_EQ(host.cache.ReservedItems(), 1u);  // kept aside: showing it again decodes nothing
    Image("three", "a.vkx");
    EXPECT_EQ(host.cache.Decodes(), 1u);
    host.cache.SetReserveBytes(0);
    world->Clear();
    EXPECT_EQ(host.cache.ReservedItems(), 0u);
}

TEST_F(PictureTest, MissingAndDamagedPictures) {
    TMivoImages* missing = Image("missing", "nothing.vkx", 10, 10);
    EXPECT_EQ(missing->Width, 8);  // an 8 × 8 black picture, black being transparent
    EXPECT_EQ(Pixel(12, 12), 0u);
    EXPECT_TRUE(host.traces.empty());
    host.files["bad.vkx"] = "Vusk and nothing more";
    TMivoImages* bad = Image("bad", "bad.vkx");
    EXPECT_EQ(bad->GetImage(), nullptr);
    EXPECT_EQ(bad->GetCount(), 0);
    ASSERT_EQ(host.traces.size(), 1u);
    EXPECT_NE(host.traces[0].find("bad.vkx"), std::string::npos);
    TMivoImages* other = Image("other", "picture.png");  // not a layered image: no picture, no size
    EXPECT_EQ(other->Width, 0);
}

TEST_F(PictureTest, ADamagedPictureIsToldOnceWithoutATrace) {
    std::vector<std::string> told;
    host.cache.trace = nullptr;
    host.cache.report = [&](const std::string& l) { told.push_back(l); };
    host.files["bad.vkx"] = "Vusk and nothing more";
    Image("bad", "bad.vkx");
    Image("again", "bad.vkx");
    host.cache.SetCacheMode(1);  // decoded anew: not told again
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("picture bad.vkx: ", 0), 0u) << told[0];
    EXPECT_NE(told[0].find("; nothing is shown"), std::string::npos) << told[0];
}

TEST_F(PictureTest, FrameTimes) {
    struct Case {
        std::vector<int32_t> delays;
        std::vector<int> expected;  // the frame shown after each 16 ms frame
    };
    // Two frames never carry time over; with three, a frame's overshoot
    // shortens the next one.
    const Case cases[] = {
        {{40, 40}, {0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0}},
        {{40, 40, 40}, {0, 0, 1, 1, 2, 2, 2, 0, 0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        world->Clear();
        std::vector<FrameSpec> specs;
        for (int32_t d : c.delays) specs.push_back({8, 8, 0xFF, d});
        host.files["anim.vkx"] = Vkx(specs);
        host.cache.SetReserveBytes(0);
        TMivoImages* a = Image("a", "anim.vkx");
        a->SetRepeat(true);
        std::vector<int> shown;
        for (size_t f = 0; f < c.expected.size(); ++f) {
            world->Update();
            shown.push_back(a->Index);
        }
        EXPECT_EQ(shown, c.expected) << c.delays.size();
    }
}

TEST_F(PictureTest, TheLastFrameEndsTheAnimation) {
    host.files["two.vkx"] = Vkx({{8, 8, 0xFF, 20}, {8, 8, 0xFF00, 20}});
    TMivoImages* a = Image("a", "two.vkx");
    a->SetOnPlayEnd("end.zsb");
    TMivoImages* b = Image("b", "two.vkx");
    b->SetAutoScrap(true);
    host.evaluate_result = 48;  // the last frame lasts 48 ms longer
    a->LastFrameWait = std::make_unique<script::TMivoParser>();
    script::CompileExpression("48", *a->LastFrameWait);
    a->RestartFrames();
    int ends = 0;
    for (int f = 0; f < 12; ++f) {
        world->Update();
        for (const TTimerData& e : world->EventQueue.Items()) ends += e.Kind == PR_ONPLAYEND;
        world->EventQueue.Clear();
    }
    EXPECT_EQ(ends, 1);  // once, not every frame after
    EXPECT_FALSE(a->GetPlaying());
    EXPECT_FALSE(world->IsRegistered(b));  // AutoScrap
}

TEST_F(PictureTest, SizeFollowsPictureAndZoom) {
    host.files["p.vkx"] = Vkx({{20, 10}});
    TMivoImages* a = Image("a", "p.vkx");
    EXPECT_EQ(a->Width, 20);
    a->SetZoomX(512);
    a->SetZoomY(128);
    world->Update();  // the new size comes with the next update
    EXPECT_EQ(a->Width, 40);
    EXPECT_EQ(a->Height, 5);
    script::TParamInt w;
    w.SetInt(33);
    SetProp(*a, PR_WIDTH, w);
    EXPECT_EQ(a->Width, 33);
    EXPECT_EQ(a->ZoomX, 0);  // an explicit size stretches the picture
    a->SetZoomX(0);
    EXPECT_EQ(a->ZoomX, 1);  // a zoom is at least 1
    EXPECT_EQ(a->GetOrigWidth(), 20);
}

TEST_F(PictureTest, BlendsAndBrightness) {
    host.files["p.vkx"] = Vkx({{16, 16, 0x204080, 100, false, 0x00FF00}});
    world->CurrentBase()->SetColor(0x101010);
    TMivoImages* a = Image("a", "p.vkx");
    EXPECT_EQ(Pixel(12, 12), Rgb(0x204080));
    EXPECT_EQ(Pixel(2, 2), Rgb(0x101010));  // the key colour shows what lies beneath
    a->SetBrightness(30);
    EXPECT_EQ(Pixel(12, 12), Rgb(0x3E5E9E));
    EXPECT_EQ(Pixel(2, 2), Rgb(0x101010));  // still transparent
    a->SetBrightness(-0x30);
    EXPECT_EQ(Pixel(12, 12), Rgb(0x001050));
    a->SetBrightness(0);
    a->SetAlpha(256 + 128);
    EXPECT_EQ(Pixel(12, 12), Rgb(0x101010 + 0x102040));  // additive, amount 128
}

TEST_F(PictureTest, MaskedHitTesting) {
    host.files["half.vkx"] = Vkx({{20, 10, 0xFF, 100, true}});
    TMivoImages* a = Image("a", "half.vkx", 10, 10);
    EXPECT_EQ(world->CurrentBase()->HitTest(12, 12, kHitAny), a);  // the whole rectangle
    a->SetCaptureMask(true);
    EXPECT_EQ(world->CurrentBase()->HitTest(12, 12, kHitAny), world->CurrentBase());  // clear half
    EXPECT_EQ(world->CurrentBase()->HitTest(25, 12, kHitAny), a);
    // Flipped, the picture also mirrors about its reference point (at its
    // left edge here): it now spans x −9 to 10, its opaque half on the left.
    a->SetFlipH(true);
    EXPECT_EQ(a->GetScreenLeft(), -9);
    EXPECT_EQ(world->CurrentBase()->HitTest(0, 12, kHitAny), a);
    EXPECT_EQ(world->CurrentBase()->HitTest(8, 12, kHitAny), world->CurrentBase());
}

TEST_F(PictureTest, TurnedPicturesAreHitWhereTheyAre) {
    host.files["bar.vkx"] = Vkx({{40, 4}});
    TMivoImages* a = Image("a", "bar.vkx", 60, 60);
    a->SetOffsetX(0);
    a->SetAngle(64);  // a quarter turn: the bar points down from (60, 60)
    EXPECT_EQ(world->CurrentBase()->HitTest(90, 61, kHitAny), world->CurrentBase());
    // Only inside the unturned rectangle is anything tested; the turned bar
    // (x 57 to 60, y 60 to 99) crosses it near its start.
    EXPECT_EQ(world->CurrentBase()->HitTest(60, 62, kHitAny), a);
    EXPECT_EQ(world->CurrentBase()->HitTest(61, 62, kHitAny), world->CurrentBase());
    const TRect r = a->GetScreenRect();
    EXPECT_LE(r.top, 60);
    EXPECT_GE(r.bottom, 99);  // the box around the turned bar
}

TEST_F(PictureTest, RecordsKeepSourceFrameAndLook) {
    host.files["anim.vkx"] = Vkx({{8, 8, 0xFF, 50}, {12, 8, 0xFF00, 50}, {8, 8, 0xFF0000, 50}});
    TMivoImages* a = Image("a", "anim.vkx", 5, 6);
    a->SetRepeat(true);
    a->SetBrightness(10);
    a->SetAlpha(200);
    a->ShowFrame(1);
    TMemoryStream s;
    world->SaveToStream(s);
    TMivoBaseList other(&host, nullptr, 160, 120);
    s.SetPosition(0);
    other.LoadFromStream(s, 141);
    auto* b = dynamic_cast<TMivoImages*>(other.FindObject("a"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Index, 1);
    EXPECT_EQ(b->Width, 12);
    EXPECT_EQ(b->Brightness, 10);
    EXPECT_EQ(b->Alpha, 200);
    EXPECT_NE(b->GetImage(), nullptr);
    TMemoryStream again;
    other.SaveToStream(again);
    EXPECT_EQ(again.Bytes(), s.Bytes());
}

}  // namespace
}  // namespace mivo::testing

namespace mivo::testing {
namespace {

// The player sleeps while the world is quiet: a still picture lets it, an
// animation that still changes does not.
TEST_F(PictureTest, AnimationsKeepTheWorldAwake) {
    host.files["still.vkx"] = Vkx({{}});
    host.files["anim.vkx"] = Vkx({{8, 8, 0xFF, 20}, {8, 8, 0xFF00, 20}});
    // One frame of the player's loop, with what it drew handed to the screen.
    auto frame = [&] {
        world->ProcessInput();
        world->Update();
        world->Draw();
        world->ClearDirty();
    };
    Image("still", "still.vkx");
    frame();
    frame();
    EXPECT_TRUE(world->Quiet());
    TMivoImages* a = Image("a", "anim.vkx");
    frame();
    frame();
    EXPECT_FALSE(world->Quiet());
    for (int i = 0; i < 5; ++i) frame();  // not repeating: it ends
    frame();
    EXPECT_FALSE(a->GetPlaying());
    EXPECT_TRUE(world->Quiet());
}

}  // namespace
}  // namespace mivo::testing
