// The kinds of wipe by id, with the authoring tool's names and the default
// parameters, and the creation of a wipe by id.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "graphics/wipe_kinds.hpp"

namespace mivo {

namespace {

// Each kind sits at index id − 1, and FindWipeKind and CreateWipe index the table that way, so the
// ids must stay in order with no gaps; the last two numbers are the default parameters 0 and 1.
constexpr std::array<WipeKindInfo, 38> kKinds{{
    {1, "WP_FADE", "フェード", 0, 0},
    {2, "WP_BLINDH", "ブラインド横", 20, 1},
    {3, "WP_BLINDV", "ブラインド縦", 20, 1},
    {4, "WP_CURTAINH", "カーテン横", 30, 1},
    {5, "WP_CURTAINV", "カーテン縦", 30, 1},
    {6, "WP_SCROLLH", "スクロール横", 0, 0},
    {7, "WP_SCROLLV", "スクロール縦", 0, 0},
    {8, "WP_GRID", "格子", 80, 30},
    {9, "WP_GRIDH", "格子(横)", 80, 30},
    {10, "WP_GRIDV", "格子(縦)", 80, 30},
    {11, "WP_DITHER", "ディザ", 0, 0},
    {12, "WP_WHITE", "ホワイト", 0, 0},
    {13, "WP_BLACK", "ブラック", 0, 0},
    {14, "WP_FLASH", "フラッシュ", 0, 0},
    {15, "WP_MOSAIC", "モザイク", 0, 0},
    {16, "WP_SUDAREH", "すだれ横", 0, 0},
    {17, "WP_SUDAREV", "すだれ縦", 0, 0},
    {18, "WP_SPOT", "スポットライト", 0, 0},
    {19, "WP_MASKFADE", "マスクフェード", 0, 0},
    {20, "WP_MASKWHITE", "マスクホワイト", 0, 0},
    {21, "WP_MASKBLACK", "マスクブラック", 0, 0},
    {22, "WP_SMALL", "表画面縮小", 0, 0},
    {23, "WP_BIG", "裏画面拡大", 0, 0},
    {24, "WP_RIPPLE", "波紋", 5, 0},
    {25, "WP_BLURWHITE", "白ぼかし", 0, 0},
    {26, "WP_BLURBLACK", "黒ぼかし", 0, 0},
    {27, "WP_TWISTH", "ひねり横", 0, 0},
    {28, "WP_TWISTV", "ひねり縦", 0, 0},
    {29, "WP_CRACK", "チップ落下", 64, 3},
    {30, "WP_ZOOMIN", "ズームイン", 0, 0},
    {31, "WP_CLOCKHAND", "時計の針", 0, 0},
    {32, "WP_RUBBERH", "ゴム(横)", 0, 0},
    {33, "WP_RUBBERV", "ゴム(縦)", 0, 0},
    {34, "WP_FAN", "扇", 0, 0},
    {35, "WP_WFAN", "扇(両側)", 0, 0},
    {36, "WP_CIRCLE", "円", 0, 0},
    {37, "WP_BLOCKCOIL", "ブロック(とぐろ)", 60, 0},
    {38, "WP_BLOCKRANDOM", "ブロック(ランダム)", 60, 0},
}};

// Id of the WP_ZOOMIN entry, whose table defaults of 0 are replaced in CreateWipe.
constexpr int kZoomin = 30;

// Compares ASCII letters without regard to case; the cast to unsigned char keeps toupper defined
// for bytes above 127.
bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::span<const WipeKindInfo> WipeKinds() {
    return kKinds;
}

// A name that parses wholly as a number is taken as an id: "8" gives WP_GRID, while "0" or "39"
// gives nullptr without trying the names, and "8x" falls through to them.
const WipeKindInfo* FindWipeKind(std::string_view name) {
    int id = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (ec == std::errc() && end == name.data() + name.size())
        return id >= 1 && size_t(id) <= kKinds.size() ? &kKinds[size_t(id - 1)] : nullptr;
    // English names match in any case, Japanese names only exactly.
    for (const WipeKindInfo& k : kKinds)
        if (SameWord(name, k.name) || name == k.japanese) return &k;
    return nullptr;
}

std::unique_ptr<TCustomWipe> CreateWipe(int kind, TCustomDIBX& target, TCustomDIBX& picture_a,
                                        TCustomDIBX& picture_b, const WipeContext& ctx) {
    // Checked before the table is indexed by kind − 1.
    if (kind < 1 || size_t(kind) > kKinds.size()) return nullptr;
    std::unique_ptr<TCustomWipe> wipe;
    // Factories are tried in turn until one returns a wipe; once one has, the later ones are not
    // called.
    for (auto make : {MakeBlendWipe, MakeStripeWipe, MakeShapeWipe, MakeMoveWipe, MakeTwistWipe,
                      MakeMosaicWipe, MakeLightWipe, MakeShadowWipe, MakeCrackWipe})
        if (!wipe) wipe = make(kind, target, picture_a, picture_b);
    if (!wipe) return nullptr;
    // The wipe keeps the context's address, so ctx must outlive it.
    wipe->kind_ = kind;
    wipe->ctx_ = &ctx;
    const WipeKindInfo& info = kKinds[size_t(kind - 1)];
    int32_t p0 = info.p0, p1 = info.p1;
    // With a 640 × 480 screen the zoom gets p0 = 320 and p1 = 240; a screen size of 0 falls back
    // to the target's size.
    if (kind == kZoomin) {
        // The zoom closes in on the middle of the screen unless told otherwise.
        p0 = (ctx.screen_width > 0 ? ctx.screen_width : target.GetWidth()) / 2;
        p1 = (ctx.screen_height > 0 ? ctx.screen_height : target.GetHeight()) / 2;
    }
    wipe->SetParam(0, p0);
    wipe->SetParam(1, p1);
    return wipe;
}

// Returns false only when no wipe can be made, and the target then holds A.
bool RenderWipeFrame(const WipeFrameRequest& request, TCustomDIBX& target, TCustomDIBX& picture_a,
                     TCustomDIBX& picture_b, const WipeContext& ctx) {
    target.DrawAll(picture_a);
    std::unique_ptr<TCustomWipe> wipe = CreateWipe(request.kind, target, picture_a, picture_b, ctx);
    if (!wipe) return false;
    wipe->SetDuration(request.duration);
    wipe->SetProgress(0);
    wipe->SetReverse(request.reverse);
    // Request parameters replace the defaults before Prepare, since preparation, such as the
    // grid's cell layout, reads them.
    if (request.p0) wipe->SetParam(0, *request.p0);
    if (request.p1) wipe->SetParam(1, *request.p1);
    if (!request.name.empty()) wipe->SetName(request.name);
    wipe->Prepare();
    wipe->SetProgress(request.progress);
    // When Render returns true, the whole target is drawn from B.
    if (wipe->Render()) target.DrawAll(picture_b);
    target.ClearClip();
    return true;
}

}  // namespace mivo
