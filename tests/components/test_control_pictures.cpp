// Golden pictures of sliders, scroll bars, gauges, edits and memos in each
// of their states, with pictures drawn from shapes and the IPA fonts:
// sliders flat, translucent and upright, a thumb under the pointer, a held
// end button, a scroll bar's thumb dragged and one paging, gauges with a pending loss, filled
// from either end and upright; an edit with its caret, one with a selection
// and an input method's composition, a disabled one, and memos with
// wrapped lines, their scroll bar and their alignments. Run with
// --update-golden to rewrite them, then look at them.
#include "components/choices/edit.hpp"
#include "components/choices/gauge.hpp"
#include "components/choices/memo.hpp"
#include "components/choices/scrollbar.hpp"
#include "components/choices/slider.hpp"
#include "ipa_pictures.hpp"

namespace mivo::testing {
namespace {

uint8_t Cover(bool inside) {
    return inside ? 255 : 0;
}

// A bar of two cells w × h: a dark groove, and the same groove filled with
// a bright stripe; across its length the cells are laid along x (flat) or y
// (upright).
std::string Bar(int32_t w, int32_t h, bool upright) {
    return PaintedVkx(2 * w, h, [=](int32_t x, int32_t y) {
        const bool filled = x >= w;
        const int32_t across = upright ? x % w : y, size = upright ? w : h;
        const bool edge = across == 0 || across == size - 1;
        if (edge) return filled ? 0x1A6AA0 : 0x505050;
        return filled ? (across == 2 ? 0x9AE0FF : 0x38A8E8) : 0x282828;
    });
}

// A thumb of three cells: a rounded knob, grey, gold under the pointer,
// blue while held.
std::string Thumb(int32_t w, int32_t h) {
    const int32_t looks[3] = {0xC8C8C8, 0x60D0FF, 0xFF9060};
    return PaintedVkx(
        3 * w, h,
        [=](int32_t x, int32_t y) {
            const int32_t cx = x % w;
            const bool rim = cx == 0 || cx == w - 1 || y == 0 || y == h - 1;
            return rim ? 0x202020 : looks[x / w];
        },
        [=](int32_t x, int32_t y) {
            const int32_t cx = x % w;
            const bool corner = (cx == 0 || cx == w - 1) && (y == 0 || y == h - 1);
            return Cover(!corner);
        });
}

// End buttons of six s × s cells: a minus and a plus on grounds of three
// looks each.
std::string Buttons(int32_t s) {
    const int32_t grounds[3] = {0x606060, 0x808040, 0x304080};
    return PaintedVkx(6 * s, s, [=](int32_t x, int32_t y) {
        const int cell = x / s, cx = x % s;
        const bool bar = y >= s / 2 - 1 && y <= s / 2 && cx >= 3 && cx < s - 3;
        const bool stem = cell >= 3 && cx >= s / 2 - 1 && cx <= s / 2 && y >= 3 && y < s - 3;
        return bar || stem ? 0xF0F0F0 : grounds[cell % 3];
    });
}

// A gauge of two w × h cells: green with a lighter top edge, and the
// pending loss in red.
std::string GaugeCells(int32_t w, int32_t h) {
    return PaintedVkx(2 * w, h, [=](int32_t x, int32_t y) {
        const bool pending = x >= w;
        if (y == 1) return pending ? 0x8080FF : 0x90FF90;
        return pending ? 0x2020C0 : 0x20A020 + (x % w) * 0x000400;
    });
}

class ControlPictures : public IpaPictureTest {
  protected:
    void SetUp() override {
        IpaPictureTest::SetUp();
        choices.frame_ms = 10;
        choices.files["bar.vkx"] = Bar(10, 8, false);
        choices.files["bar_v.vkx"] = Bar(8, 10, true);
        choices.files["thumb.vkx"] = Thumb(12, 16);
        choices.files["thumb_v.vkx"] = Thumb(16, 12);
        choices.files["buttons.vkx"] = Buttons(14);
        choices.files["gauge.vkx"] = GaugeCells(12, 10);
        choices.files["gauge_v.vkx"] = GaugeCells(10, 12);
    }

    template <class T>
    T* Control(const char* name, bool vertical, int32_t left, int32_t top, int32_t length) {
        auto* c = world->Create<T>();
        c->SetName(name);
        c->SetParent(world->CurrentBase());
        c->SetSource(vertical ? "bar_v.vkx" : "bar.vkx");
        c->SetThumbSource(vertical ? "thumb_v.vkx" : "thumb.vkx");
        c->SetButtonSource("buttons.vkx");
        c->SetOrientation(vertical ? 1 : 0);
        c->SetBarSize(length);
        c->SetMax(100);
        c->SetLeft(left);
        c->SetTop(top);
        return c;
    }
    TMivoGauge* Gauge(const char* name, bool vertical, bool reverse, int32_t left, int32_t top) {
        auto* g = world->Create<TMivoGauge>();
        g->SetName(name);
        g->SetParent(world->CurrentBase());
        g->SetSource(vertical ? "gauge_v.vkx" : "gauge.vkx");
        g->SetOrientation(vertical ? 1 : 0);
        g->SetBarSize(vertical ? 90 : 130);
        g->SetReverse(reverse);
        g->SetMax(100);
        g->SetDelay(1000);
        g->SetDuration(500);
        g->SetLeft(left);
        g->SetTop(top);
        return g;
    }
    template <class T>
    T* Field(const char* name, int32_t left, int32_t top, int32_t width, int32_t height,
             const char* text) {
        auto* f = world->Create<T>();
        f->SetName(name);
        f->SetParent(world->CurrentBase());
        f->SetFontHeight(18);
        f->SetFontColor(0x202020);
        f->SetBounds(left, top, width, height);
        f->SetText(Utf8ToSjis(text));
        f->SetVisible(true);
        return f;
    }
    void Typed(TTypedInput::Kind kind, const std::string& utf8, int key = 0, bool shift = false) {
        TTypedInput in;
        in.kind = kind;
        in.text = Utf8ToSjis(utf8);
        in.key = key;
        in.shift = shift;
        world->QueueTyping(in);
        Frame();
    }
};

TEST_F(ControlPictures, SlidersAndScrollBarsInEachState) {
    // Flat sliders, one translucent; an upright slider (filled from the
    // bottom) and scroll bar; a flat scroll bar.
    TMivoSlider* flat = Control<TMivoSlider>("flat", false, 16, 16, 160);
    flat->SetValue(40);
    TMivoSlider* faint = Control<TMivoSlider>("faint", false, 16, 48, 160);
    faint->SetValue(70);
    faint->SetAlpha(160);
    TMivoSlider* upright = Control<TMivoSlider>("upright", true, 250, 16, 120);
    upright->SetValue(30);
    TMivoScrollbar* column = Control<TMivoScrollbar>("column", true, 290, 16, 120);
    column->SetValue(60);
    TMivoScrollbar* paging = Control<TMivoScrollbar>("paging", false, 16, 90, 200);
    paging->SetLargeChange(10);
    paging->SetValue(20);
    Frame();
    // The pointer over a thumb: its hover look.
    const TRect t = flat->ThumbRect();
    MoveTo(t.left + 4, t.top + 4);
    Frame();
    ASSERT_EQ(flat->ThumbState, TMivoSlider::kHover);
    ExpectGolden("controls_hover", Shown());
    // An end button held: pressed, the value stepped at the press, after
    // 300 ms and every 50 ms.
    const TRect b = flat->ButtonRect(1);
    MoveTo(b.left + 5, b.top + 5);
    Press();
    Frame(40);
    ASSERT_EQ(flat->ButtonState[1], TMivoSlider::kPressed);
    ASSERT_EQ(flat->GetValue(), 43);
    ExpectGolden("controls_held", Shown());
    Release();
    Frame();
    // An upright scroll bar's thumb dragged down.
    const TRect d = column->ThumbRect();
    MoveTo(d.left + 5, d.top + 5);
    Press();
    Frame();
    MoveTo(d.left + 5, d.top + 25);
    Frame();
    ASSERT_EQ(column->ThumbState, TMivoSlider::kPressed);
    ASSERT_GT(column->GetValue(), 60);
    ExpectGolden("controls_dragged", Shown());
    Release();
    Frame();
    // A flat scroll bar paging toward its end: the paged side pressed.
    const TRect bar = paging->BarRect();
    MoveTo(bar.right - 10, bar.top + 4);
    Press();
    Frame(35);
    ASSERT_TRUE(paging->TrackPressed);
    ExpectGolden("controls_paging", Shown());
}

TEST_F(ControlPictures, GaugesWithAPendingLossFromEitherEndAndUpright) {
    TMivoGauge* flat = Gauge("flat", false, false, 16, 20);
    TMivoGauge* reversed = Gauge("reversed", false, true, 16, 50);
    TMivoGauge* upright = Gauge("upright", true, false, 200, 20);
    TMivoGauge* hanging = Gauge("hanging", true, true, 240, 20);
    TMivoGauge* half = Gauge("half", false, false, 16, 80);
    half->SetAlpha(128);
    for (TMivoGauge* g : {flat, reversed, upright, hanging, half}) g->SetValue(90);
    Frame(100);
    for (TMivoGauge* g : {flat, reversed, upright, hanging}) g->SetValue(35);
    half->SetValue(60);
    Frame(20);
    ASSERT_EQ(flat->Pending, 55);
    ExpectGolden("controls_gauges", Shown());
}

TEST_F(ControlPictures, AnEditWithItsCaret) {
    TMivoEdit* e = Field<TMivoEdit>("name", 20, 20, 180, 26, "ミオ");
    e->SetColor(0xF0F8FF);
    Frame();
    ASSERT_TRUE(e->HasInput);
    e->Buffer.MoveCaret(e->Buffer.Size(), false);
    Typed(TTypedInput::Text, "とユウ");
    ASSERT_TRUE(e->CaretOn);
    ExpectGolden("fields_caret", Shown());
}

TEST_F(ControlPictures, AnEditWithASelectionAndAComposition) {
    TMivoEdit* e = Field<TMivoEdit>("name", 20, 20, 240, 26, "星見の丘へようこそ");
    Frame();
    e->Buffer.MoveCaret(2, false);
    Typed(TTypedInput::Key, "", 0x27, true);
    Typed(TTypedInput::Key, "", 0x27, true);  // "の丘" selected
    Typed(TTypedInput::Compose, "ほしぞら");
    ASSERT_TRUE(e->Buffer.HasSelection());
    ASSERT_EQ(e->Composition.size(), 4u);
    ExpectGolden("fields_compose", Shown());
}

TEST_F(ControlPictures, ADisabledEditAndMemosWithTheirScrollBars) {
    TMivoEdit* off = Field<TMivoEdit>("off", 20, 12, 200, 24, "変更できません");
    off->SetPaused(true);
    TMivoMemo* memo = Field<TMivoMemo>(
        "memo", 20, 46, 180, 5 * 18 + 2,
        "Dear Mio,\r\nthe stars over the hill were brighter than any I had seen "
        "before.\r\n丘の上の星は、いままで見たどの星よりも明るかった。\r\nまた来ようね");
    memo->SetColor(0xFFF8F0);
    TMivoMemo* centred = Field<TMivoMemo>("centred", 210, 46, 100, 3 * 18 + 2, "中央\r\nそろえ");
    centred->SetHAlign(2);
    TMivoMemo* right = Field<TMivoMemo>("right", 210, 110, 100, 3 * 18 + 2, "右\r\nright");
    right->SetHAlign(1);
    Frame();
    world->SetFocus(memo);
    Frame();
    ASSERT_GT(memo->Lines().Count(), 5u);
    ExpectGolden("fields_memo", Shown());
}

}  // namespace
}  // namespace mivo::testing

namespace mivo::testing {
namespace {

// What typing, moving and selecting redraw (only the lines that changed, the
// caret's blink) leaves the screen as a redraw of everything would.
TEST_F(ControlPictures, AFieldRedrawsExactlyWhatChanged) {
    // A memo scrolled down its twelve lines, its caret in the fourth line
    // shown: what changes there leaves the lines above it alone.
    std::string lines;
    for (int i = 0; i < 12; ++i) lines += "line " + std::to_string(i) + "\r\n";
    TMivoMemo* memo = Field<TMivoMemo>("memo", 20, 20, 200, 6 * 18 + 2, lines.c_str());
    TMivoEdit* edit = Field<TMivoEdit>("edit", 20, 150, 160, 26, "");
    auto drawn = [&] {
        world->Draw();
        world->ClearDirty();
        const TDIBSurface& now = dynamic_cast<TDIBX&>(world->Screen()).Bitmap();
        return std::vector<uint8_t>(now.Bits(), now.Bits() + now.ByteSize());
    };
    auto whole = [&] {
        const TDIBSurface& all = Shown();
        return std::vector<uint8_t>(all.Bits(), all.Bits() + all.ByteSize());
    };
    for (TMivoEdit* f : {static_cast<TMivoEdit*>(memo), edit}) {
        world->SetFocus(f);
        Frame();
        Typed(TTypedInput::Key, "", 0x23);  // End
        if (f == memo) {
            Typed(TTypedInput::Key, "", 0x28);  // Down to the last line
            for (int i = 0; i < 14; ++i) Typed(TTypedInput::Key, "", 0x28);
            for (int i = 0; i < 3; ++i) Typed(TTypedInput::Key, "", 0x26);
            ASSERT_EQ(memo->TopLine(), 7u);
            ASSERT_EQ(memo->Lines().LineOf(memo->Buffer.Caret()), 9u);
        }
        drawn();
        const std::pair<TTypedInput::Kind, const char*> steps[] = {
            {TTypedInput::Text, "星見"}, {TTypedInput::Compose, "ほし"}, {TTypedInput::Text, "星"},
            {TTypedInput::Key, "\x25"},  {TTypedInput::Key, "\x26"},     {TTypedInput::Key, "\x08"},
            {TTypedInput::Key, "\x24"},  {TTypedInput::Key, "\x0D"},     {TTypedInput::Text, "丘"},
        };
        for (const auto& [kind, what] : steps) {
            Typed(kind, kind == TTypedInput::Key ? "" : what,
                  kind == TTypedInput::Key ? what[0] : 0);
            Typed(TTypedInput::Key, "", 0x27, true);  // and a selection grows
            for (int i = 0; i < 60; ++i) {            // the caret blinks
                Frame();
                const std::vector<uint8_t> partly = drawn();
                ASSERT_EQ(partly, whole()) << what << ", frame " << i;
            }
        }
    }
}

}  // namespace
}  // namespace mivo::testing
