// The text of a text field: characters and line breaks, the caret and the
// selection, typing, pasting and deleting, word jumps, one step of undo,
// and the lines it is shown in, kept up to date change by change.
#include <gtest/gtest.h>

#include <random>

#include "core/text_encoding.hpp"
#include "text/edit_buffer.hpp"
#include "text/edit_lines.hpp"

namespace mivo {
namespace {

std::string U(const TEditBuffer& b) {
    return SjisToUtf8(b.Text());
}

TEST(EditBuffer, TheTextKeepsItsLineBreaksAsTheGameWritesThem) {
    TEditBuffer memo(true), edit(false);
    memo.SetText("a\rb\nc\r\nd");
    EXPECT_EQ(memo.Size(), 7u);
    EXPECT_EQ(memo.Text(), "a\r\nb\r\nc\r\nd");
    edit.SetText("a\r\nb");
    EXPECT_EQ(edit.Size(), 4u);
    EXPECT_EQ(edit.Text(), "a\r\nb");
    // Double-byte characters are one each; a lone lead byte at the end too.
    edit.SetText(Utf8ToSjis("星a") + "\x82");
    EXPECT_EQ(edit.Size(), 3u);
    EXPECT_EQ(edit.Text(), Utf8ToSjis("星a") + "\x82");
}

TEST(EditBuffer, TypingReplacesTheSelectionAndLeavesOutControlCharacters) {
    TEditBuffer b(false);
    b.SetText(Utf8ToSjis("ほしみの丘"));
    b.Select(1, 3);
    auto c = b.Type(Utf8ToSjis("\tシ\x01ミ"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->from, 1u);
    EXPECT_EQ(c->removed, 2u);
    EXPECT_EQ(c->inserted, 2u);
    EXPECT_EQ(U(b), "ほシミの丘");
    EXPECT_EQ(b.Caret(), 3u);
    EXPECT_FALSE(b.HasSelection());
    EXPECT_FALSE(b.Type("\r\n"));       // nothing typeable
    EXPECT_FALSE(b.InsertLineBreak());  // one line only
}

TEST(EditBuffer, DeletingTakesTheSelectionOrOneCharacter) {
    TEditBuffer b(true);
    b.SetText("ab\r\ncd");
    b.MoveCaret(3, false);
    ASSERT_TRUE(b.DeleteBack());  // the line break
    EXPECT_EQ(b.Text(), "abcd");
    EXPECT_EQ(b.Caret(), 2u);
    ASSERT_TRUE(b.DeleteForward());
    EXPECT_EQ(b.Text(), "abd");
    b.MoveCaret(0, false);
    EXPECT_FALSE(b.DeleteBack());
    b.MoveCaret(3, false);
    EXPECT_FALSE(b.DeleteForward());
    b.Select(3, 1);
    ASSERT_TRUE(b.DeleteForward());
    EXPECT_EQ(b.Text(), "a");
}

TEST(EditBuffer, WordJumps) {
    TEditBuffer b(true);
    b.SetText(Utf8ToSjis("one, two  星見の丘へ\r\nカタカナ"));
    // o n e , _ t w o _ _ 星 見 の 丘 へ ⏎ カ タ カ ナ
    // 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16
    struct Case {
        size_t from, right, left;
    };
    const Case cases[] = {
        {0, 3, 0},    {3, 5, 0},    {5, 10, 3},   {10, 12, 5},  {12, 13, 10},
        {13, 14, 12}, {15, 16, 14}, {16, 20, 15}, {20, 20, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.WordRight(c.from), c.right) << c.from;
        EXPECT_EQ(b.WordLeft(c.from), c.left) << c.from;
    }
}

TEST(EditBuffer, UndoGoesBackOneStepAndAgainForwardTypingOnIsOneStep) {
    TEditBuffer b(false);
    b.SetText("x");
    EXPECT_FALSE(b.Undo());  // a new text forgets
    b.MoveCaret(1, false);
    b.Type("a");
    b.Type("b");
    b.Type("c");
    EXPECT_EQ(b.Text(), "xabc");
    ASSERT_TRUE(b.Undo());
    EXPECT_EQ(b.Text(), "x");
    EXPECT_EQ(b.Caret(), 1u);
    ASSERT_TRUE(b.Undo());
    EXPECT_EQ(b.Text(), "xabc");
    // A move ends the run of typing.
    b.MoveCaret(0, false);
    b.MoveCaret(4, false);
    b.Type("d");
    b.Undo();
    EXPECT_EQ(b.Text(), "xabc");
    // The change undo reports is what differs.
    b.Undo();
    auto c = b.Undo();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->from, 4u);
    EXPECT_EQ(c->removed, 1u);
    EXPECT_EQ(c->inserted, 0u);
}

TEST(EditBuffer, PastingTakesLineBreaksOnlyIntoSeveralLines) {
    TEditBuffer edit(false), memo(true);
    edit.Paste("ab\r\ncd");
    memo.Paste("ab\r\ncd\ne");
    EXPECT_EQ(edit.Text(), "ab");
    EXPECT_EQ(memo.Text(), "ab\r\ncd\r\ne");
    EXPECT_EQ(memo.Caret(), 7u);
}

TEST(EditBuffer, ATextIsCutAtItsLimit) {
    TEditBuffer b(false);
    b.SetText(std::string(TEditBuffer::kMaxChars + 5, 'a'));
    EXPECT_EQ(b.Size(), TEditBuffer::kMaxChars);
    b.MoveCaret(b.Size(), false);
    EXPECT_FALSE(b.Type("b"));
}

// Every character 10 wide, a break 0.
std::vector<int32_t> Advances(const std::vector<uint16_t>& chars) {
    std::vector<int32_t> a;
    for (uint16_t c : chars) a.push_back(c == TEditBuffer::kLineBreak ? 0 : 10);
    return a;
}

std::string Shape(const TEditLines& l) {
    std::string s;
    for (const TEditLine& x : l.Lines())
        s += std::to_string(x.start) + "-" + std::to_string(x.end) + ">" + std::to_string(x.next) +
             ":" + std::to_string(x.width) + " ";
    return s;
}

TEST(EditLines, LinesEndAtBreaksAndWrapAfterTheLastSpaceThatFits) {
    struct Case {
        const char* text;
        int64_t wrap;
        const char* shape;
    };
    const Case cases[] = {
        {"", 50, "0-0>0:0 "},
        {"abc", 50, "0-3>3:30 "},
        {"ab\ncd\n", 50, "0-2>3:20 3-5>6:20 6-6>6:0 "},
        {"ab cd ef", 50, "0-3>3:30 3-8>8:50 "},  // "ab cd " would be 60: after "ab "
        {"abcdefgh", 50, "0-5>5:50 5-8>8:30 "},  // no space: at the character
        {"abcdefgh", 0, "0-8>8:80 "},            // no wrapping
    };
    for (const Case& c : cases) {
        TEditBuffer b(true);
        b.SetText(c.text);
        const std::vector<int32_t> adv = Advances(b.Chars());
        TEditLines l;
        l.Layout(b.Chars(), adv, c.wrap, true);
        EXPECT_EQ(Shape(l), c.shape) << c.text;
    }
}

TEST(EditLines, FollowingChangesGivesTheLinesALayoutFromScratchGives) {
    std::mt19937 random(7);
    TEditBuffer b(true);
    std::vector<int32_t> adv;
    TEditLines lines;
    lines.Layout(b.Chars(), adv, 95, true);
    const char alphabet[] = "ab  c\nd";
    for (int step = 0; step < 3000; ++step) {
        const size_t n = b.Size();
        const size_t at = random() % (n + 1);
        b.Select(at, std::min(n, at + random() % 3));
        std::optional<TEditChange> c;
        switch (random() % 4) {
            case 0:
            case 1: {
                std::string s;
                for (unsigned k = random() % 4 + 1; k > 0; --k) s += alphabet[random() % 7];
                c = b.Paste(s);
                break;
            }
            case 2:
                c = b.DeleteBack();
                break;
            case 3:
                c = b.Undo();
                break;
        }
        if (!c) continue;
        adv = Advances(b.Chars());
        lines.Follow(b.Chars(), adv, 95, true, *c);
        TEditLines fresh;
        fresh.Layout(b.Chars(), adv, 95, true);
        ASSERT_EQ(Shape(lines), Shape(fresh)) << "step " << step << ": " << b.Text();
    }
    EXPECT_GT(lines.Count(), 100u);  // the text grew to many lines
}

TEST(EditLines, ACaretWhereAWrappedLineEndsShowsOnTheNext) {
    TEditBuffer b(true);
    b.SetText("abcdefgh\nx");
    const std::vector<int32_t> adv = Advances(b.Chars());
    TEditLines l;
    l.Layout(b.Chars(), adv, 50, true);  // abcde | fgh | x
    EXPECT_EQ(l.LineOf(4), 0u);
    EXPECT_EQ(l.LineOf(5), 1u);
    EXPECT_EQ(l.LineOf(8), 1u);  // before the break
    EXPECT_EQ(l.LineOf(9), 2u);
    EXPECT_EQ(l.LineOf(10), 2u);
}

}  // namespace
}  // namespace mivo
