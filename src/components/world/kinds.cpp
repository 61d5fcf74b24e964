/*
 * Maps component kinds to their names and the authoring tool's display names, and finds a kind
 * from a name typed in either the long or the short form.
 */
#include "components/world/kinds.hpp"

#include "core/sjis.hpp"

namespace mivo {

namespace {

// Indexed by the kind value, so the rows must stay in the same order as the ComponentKind enum.
constexpr ComponentKindInfo kKinds[kComponentKinds] = {
    {"LT_NONE", "なし"},
    {"LT_AUDIO", "オーディオ"},
    {"LT_BOX", "矩形サーフェス"},
    {"LT_BUTTON", "ボタン"},
    {"LT_CINEMA", "シネマサーフェス"},
    {"LT_EDIT", "エディット"},
    {"LT_FIRE", "炎サーフェス"},
    {"LT_HTTP", "HTTP"},
    {"LT_IMAGES", "画像サーフェス"},
    {"LT_LABEL", "キャプション"},
    {"LT_MAP", "マップ"},
    {"LT_MEMO", "メモ"},
    {"LT_MENU", "メニュー"},
    {"LT_MES", "メッセージボックス"},
    {"LT_PARTICLE", "パーティクルサーフェス"},
    {"LT_TIMER", "タイマー"},
    {"LT_VIDEO", "ムービー"},
    {"LT_SOUND", "サウンド"},
    {"LT_MAPIMG", "選択画像"},
    {"LT_WAVE", "ウェーブサーフェス"},
    {"LT_TILE", "タイルサーフェス"},
    {"LT_SLIDER", "スライダー"},
    {"LT_SCROLLBAR", "スクロールバー"},
    {"LT_GAUGE", "ゲージ"},
    {"LT_CGLABEL", "画像キャプション"},
    {"LT_PREVMENU", "プレビューメニュー"},
    {"LT_PROPMOTION", "プロパティモーション"},
    {"LT_CABINET", "キャビネット"},
};

}  // namespace

const ComponentKindInfo& ComponentKindInfoOf(int kind) {
    // Any value outside 0..27, negative ones included, falls back to row 0.
    return kKinds[kind >= 0 && kind < kComponentKinds ? kind : 0];
}

int ComponentKindOf(std::string_view name) {
    std::string want = sjis::LowerCase(std::string(name));
    for (int k = 0; k < kComponentKinds; ++k) {
        std::string full = sjis::LowerCase(kKinds[k].name);
        // substr(3) drops the "lt_" prefix, so "box" and "LT_Box" both give 2, and "none" gives 0;
        // the first matching row wins.
        if (want == full || want == full.substr(3)) return k;
    }
    return -1;
}

}  // namespace mivo
