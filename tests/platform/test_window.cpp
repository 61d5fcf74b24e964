// The game window keeps the whole picture whatever happens to it: after a
// resize (which gives SDL's software renderer a new, empty window surface),
// a full-screen switch or a lost renderer device, the window shows the
// newest frame, including the rectangles that went straight to the window.
// Runs on SDL's off-screen video driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/error.hpp"
#include "platform/sdl_window.hpp"

using namespace mivo;

namespace {

constexpr int kW = 64, kH = 48;
constexpr uint32_t kGround = 0x336699, kSpot = 0xCC3300;

struct Frame {
    std::vector<uint32_t> px = std::vector<uint32_t>(size_t(kW) * kH, kGround);
    void Fill(WindowRect r, uint32_t c) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) px[size_t(y) * kW + x] = c;
    }
};

class WindowRepaint : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        WindowOptions o;
        o.title = "test";
        o.game_width = kW;
        o.game_height = kH;
        o.renderer = "software";
        try {
            window = SdlWindow::Create(o);
        } catch (const Error& e) {
            GTEST_SKIP() << "no off-screen window: " << e.what();
        }
        // The first frame whole, then one rectangle changed: the second goes
        // by the quick way straight into the window's surface.
        Show(frame, {{0, 0, kW, kH}});
        frame.Fill(spot, kSpot);
        Show(frame, {spot});
        ExpectShown("after the changed rectangle");
    }

    void Show(const Frame& f, const std::vector<WindowRect>& dirty) {
        window->Present(reinterpret_cast<const uint8_t*>(f.px.data()), kW * 4, kW, kH, dirty);
    }
    void Drain() {
        WindowEvent e;
        while (window->Poll(e)) {
        }
    }
    void ExpectShown(const char* when) {
        std::vector<uint32_t> got;
        int w = 0, h = 0;
        ASSERT_TRUE(window->ReadBack(got, w, h)) << when;
        ASSERT_EQ(w, kW) << when;
        ASSERT_EQ(h, kH) << when;
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); ++i) wrong += (got[i] & 0xFFFFFF) != frame.px[i];
        EXPECT_EQ(wrong, 0u) << when << ": " << wrong << " pixels differ";
    }

    WindowRect spot{8, 8, 24, 24};
    Frame frame;
    std::unique_ptr<SdlWindow> window;
};

TEST_F(WindowRepaint, ResizedAndBackShowsTheWholePicture) {
    const int toolbar_free_height = kH + 22;
    window->SetClientSize(kW * 2, toolbar_free_height * 2);
    Drain();
    // Scaled up: a pixel well inside the ground is the ground's colour.
    std::vector<uint32_t> got;
    int w = 0, h = 0;
    ASSERT_TRUE(window->ReadBack(got, w, h));
    ASSERT_GT(w, kW);
    EXPECT_EQ(got[size_t(2) * w + 2] & 0xFFFFFF, kGround);
    EXPECT_EQ(got[size_t(h / 3) * w + w / 4] & 0xFFFFFF, kSpot);
    window->SetClientSize(kW, toolbar_free_height);
    Drain();
    ExpectShown("after resizing back");
    // And the quick way goes on from there.
    frame.Fill({40, 30, 50, 40}, 0x00FF00);
    Show(frame, {{40, 30, 50, 40}});
    window->SetClientSize(kW + 10, toolbar_free_height);
    Drain();
    window->SetClientSize(kW, toolbar_free_height);
    Drain();
    ExpectShown("after a second resize");
}

TEST_F(WindowRepaint, FullScreenAndBackShowsTheWholePicture) {
    window->SetFullScreen(true);
    Drain();
    window->SetFullScreen(false);
    Drain();
    // The off-screen driver keeps the full-screen size; the size is put back
    // by hand to compare pixel for pixel.
    window->SetClientSize(kW, kH + 22);
    Drain();
    ExpectShown("after full screen and back");
}

TEST_F(WindowRepaint, LostDeviceAndExposeShowTheWholePicture) {
    window->OnSystemChange(SdlWindow::SystemChange::DeviceReset);
    ExpectShown("after the device was lost");
    window->OnSystemChange(SdlWindow::SystemChange::TargetsReset);
    window->OnSystemChange(SdlWindow::SystemChange::Exposed);
    ExpectShown("after an expose");
    frame.Fill({0, 0, 4, 4}, 0xFFFFFF);
    Show(frame, {{0, 0, 4, 4}});
    ExpectShown("after a frame on the new device");
}

}  // namespace
