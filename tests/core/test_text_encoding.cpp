// What a player types reaches the game's text only as characters CP932
// holds: any other character is left out, never turned into '?'.
#include <gtest/gtest.h>

#include "core/text_encoding.hpp"

namespace mivo {
namespace {

TEST(TypedText, CharactersCp932CannotHoldAreRefusedNotReplaced) {
    struct Case {
        const char* typed;
        const char* kept;
        size_t refused;
    };
    const Case cases[] = {
        {"Yuu", "Yuu", 0},
        {"ミオ", "ミオ", 0},
        {"ミ😀オ", "ミオ", 1},   // no emoji in CP932
        {"한글と", "と", 2},    // nor Hangul
        {"①髙﨑", "①髙﨑", 0},  // the NEC and IBM extensions are kept
        {"?", "?", 0},          // a typed question mark stays
        {"\xff"
         "a",
         "a", 1},  // a byte that is no UTF-8
    };
    for (const Case& c : cases) {
        size_t refused = 99;
        EXPECT_EQ(SjisToUtf8(Utf8ToSjisTyped(c.typed, &refused)), c.kept) << c.typed;
        EXPECT_EQ(refused, c.refused) << c.typed;
    }
}

}  // namespace
}  // namespace mivo
