// Messages on the command line: the player's Japanese phrases get their
// English in front, the Japanese kept beside it; the rest stays as it is.
#include <gtest/gtest.h>

#include "core/message_text.hpp"

using namespace mivo;

TEST(MessageText, JapanesePhrasesGetTheirEnglishInFront) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"mivo.zpb:ファイルがありません", "mivo.zpb: the file is missing (ファイルがありません)"},
        {"a.src:3: 構文エラー in a = (", "a.src:3: syntax error (構文エラー) in a = ("},
        {"start.zsb\r\nリビルドしてください",
         "start.zsb\nthe page is older than this player reads (version below 103); rebuild the "
         "game with its "
         "authoring tool (リビルドしてください)"},
        {"GetPropエラー", "GetProp error (エラー)"},
        {"\"Foo\" 関数はこの環境では使えません",
         "\"Foo\" function is not available on this system (関数はこの環境では使えません)"},
        {"x:不正な変数の型です(9)", "x: bad variable type (不正な変数の型です)(9)"},
        // Already beside its English: as it is.
        {"no start page: ... (スタートページがありません)",
         "no start page: ... (スタートページがありません)"},
        // English only, or the game's own words: as they are.
        {"bad.ogg: damaged", "bad.ogg: damaged"},
        {"ミオ「また来ようね」", "ミオ「また来ようね」"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EnglishMessage(c.in), c.out) << c.in;
}

TEST(MessageText, ThePlayersCaptionsInEnglish) {
    EXPECT_EQ(EnglishCaption("警告"), "warning (警告)");
    EXPECT_EQ(EnglishCaption("情報"), "information (情報)");
    EXPECT_EQ(EnglishCaption("MivoPlayer デモ"), "MivoPlayer デモ");
}
