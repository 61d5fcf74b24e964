// Edits and memos: the placement rule (a field covered at its centre is
// hidden), the keyboard that a shown field takes (and the game's keys it
// clears), typing, keys with Shift and Ctrl, the clipboard, undo, input
// method compositions, the mouse, the memo's lines, Enter in both, the
// properties and the saved record.
#include "choice_fixture.hpp"
#include "components/choices/edit.hpp"
#include "components/choices/memo.hpp"

namespace mivo::testing {
namespace {

class FieldTest : public ChoiceTest {
  protected:
    template <class T>
    T* Field(const char* name, int32_t left = 10, int32_t top = 10, int32_t width = 120,
             int32_t height = 24) {
        auto* f = world->Create<T>();
        f->SetName(name);
        f->SetParent(world->CurrentBase());
        f->SetFontHeight(16);
        f->SetBounds(left, top, width, height);
        f->SetVisible(true);
        return f;
    }
    TMivoEdit* Edit() { return Field<TMivoEdit>("edit"); }
    // Text 124 wide (15 "A" a line), 4 lines shown.
    TMivoMemo* Memo() {
        return Field<TMivoMemo>("memo", 10, 10,
                                124 + 2 * TMivoEdit::kMarginX + TMivoMemo::kScrollBarW, 16 * 4 + 2);
    }

    void TypeKey(int key, bool shift = false, bool ctrl = false) {
        TTypedInput in;
        in.kind = TTypedInput::Key;
        in.key = key, in.shift = shift, in.ctrl = ctrl;
        world->QueueTyping(in);
        Frame();
    }
    void TypeText(const std::string& utf8) {
        TTypedInput in;
        in.kind = TTypedInput::Text;
        in.text = Utf8ToSjis(utf8);
        world->QueueTyping(in);
        Frame();
    }
    void Compose(const std::string& utf8, int32_t caret = -1) {
        TTypedInput in;
        in.kind = TTypedInput::Compose;
        in.text = Utf8ToSjis(utf8);
        in.caret = caret;
        world->QueueTyping(in);
        Frame();
    }
    static std::string Text(const TMivoEdit& e) { return SjisToUtf8(e.GetText()); }
};

TEST_F(FieldTest, AFieldIsMadeHiddenAndTakesTheKeyboardOnceShown) {
    auto* e = world->Create<TMivoEdit>();
    e->SetParent(world->CurrentBase());
    EXPECT_FALSE(e->Visible);
    EXPECT_EQ(e->GetCompoType(), LT_EDIT);
    EXPECT_EQ(world->Create<TMivoMemo>()->GetCompoType(), LT_MEMO);
    EXPECT_EQ(e->GetHandleKey(), 1);
    e->SetHandleKey(0);
    EXPECT_EQ(e->GetHandleKey(), 1);
    e->SetBounds(10, 10, 100, 20);
    e->SetVisible(true);
    EXPECT_TRUE(e->NativeShown);
    // Nothing has the focus: the search finds the field, which takes the
    // keyboard and clears the keys held for the game.
    world->SetKey(0x41, true);
    Frame();
    EXPECT_EQ(world->Focus(), e);
    EXPECT_TRUE(e->HasInput);
    EXPECT_FALSE(world->IsKeyHeld(0x41));
    EXPECT_EQ(world->TypingTarget(), e);
}

TEST_F(FieldTest, AFieldCoveredAtItsCentreIsHiddenFromTheNextFrameAndShownWhenUncovered) {
    TMivoEdit* e = Edit();  // (10, 10) 120 × 24: centre (70, 22)
    Frame();
    ASSERT_TRUE(e->NativeShown);
    TMivoBox* corner = Box("corner", 0, 0, 30, 30, nullptr, 5);  // over a corner only
    Frame();
    EXPECT_TRUE(e->NativeShown);
    TMivoBox* cover = Box("cover", 60, 15, 20, 20, nullptr, 5);
    EXPECT_TRUE(e->NativeShown);  // until the next frame
    Frame();
    EXPECT_FALSE(e->NativeShown);
    EXPECT_FALSE(e->HasInput);
    EXPECT_EQ(world->TypingTarget(), nullptr);
    world->Destroy(cover);
    Frame();
    EXPECT_TRUE(e->NativeShown);
    EXPECT_TRUE(e->HasInput);  // shown again, it takes the keyboard back
    // Hidden with its parent, or on the other base.
    world->Destroy(corner);
    TMivoBox* panel = Box("panel", 0, 0, 200, 100);
    e->SetParent(panel);
    Frame();
    EXPECT_TRUE(e->NativeShown);
    panel->SetVisible(false);
    Frame();
    EXPECT_FALSE(e->NativeShown);
    panel->SetVisible(true);
    Frame();
    EXPECT_TRUE(e->NativeShown);
    world->SetCurrentBase(1, 0, 0, 0, true, false);
    Frame();
    EXPECT_FALSE(e->NativeShown);
}

TEST_F(FieldTest, EnterInAnEditGoesOutWithTheTextAndInsertsNothingInAMemoItStartsALine) {
    TMivoEdit* e = Edit();
    e->SetOnNotify("p.zsb:n");
    Frame();
    TypeText("ab");
    TypeKey(13);
    EXPECT_EQ(Text(*e), "ab");
    EXPECT_EQ(TakeKinds(), (std::vector<std::string>{"33(13,ab)"}));
    TypeKey(9);  // Tab and Escape type nothing either
    TypeKey(27);
    EXPECT_EQ(Text(*e), "ab");
    world->Destroy(e);
    TakeKinds();
    TMivoMemo* m = Memo();
    m->SetOnNotify("p.zsb:n");
    Frame();
    TypeText("ab");
    TypeKey(13);
    TypeText("c");
    EXPECT_EQ(Text(*m), "ab\r\nc");
    EXPECT_EQ(TakeKinds(), (std::vector<std::string>{"33(13,ab)"}));
    EXPECT_EQ(m->Lines().Count(), 2u);
}

TEST_F(FieldTest, EveryKeyDownGoesOutAsNotifyAndNeverReachesTheGame) {
    TMivoEdit* e = Edit();
    e->SetOnNotify("p.zsb:n");
    e->SetOnKeyDown("p.zsb:k");
    Frame();
    TypeKey(0x41);
    TypeText("a");
    TypeKey(0x41);  // repeated by the system: again
    TypeText("a");
    EXPECT_EQ(TakeKinds(), (std::vector<std::string>{"33(65,)", "33(65,a)"}));
    EXPECT_FALSE(world->IsKeyHeld(0x41));
    EXPECT_EQ(Text(*e), "aa");
}

TEST_F(FieldTest, KeysMoveTheCaretSelectAndEdit) {
    TMivoEdit* e = Edit();
    Frame();
    TypeText("one two  three");
    struct Step {
        int key;
        bool shift, ctrl;
        size_t caret, anchor;
        const char* text;
    };
    const Step steps[] = {
        {0x24, false, false, 0, 0, "one two  three"},  // Home
        {0x27, false, true, 4, 4, "one two  three"},   // Ctrl+Right: the next word
        {0x27, false, true, 9, 9, "one two  three"},   // past the two spaces
        {0x25, false, true, 4, 4, "one two  three"},   // Ctrl+Left
        {0x27, true, false, 5, 4, "one two  three"},   // Shift+Right selects
        {0x27, true, true, 9, 4, "one two  three"},    // Shift+Ctrl+Right
        {0x25, false, false, 4, 4, "one two  three"},  // Left collapses to the start
        {0x23, true, false, 14, 4, "one two  three"},  // Shift+End
        {0x08, false, false, 4, 4, "one "},            // Backspace takes the selection
        {0x08, false, false, 3, 3, "one"},
        {0x24, false, false, 0, 0, "one"},
        {0x2E, false, false, 0, 0, "ne"},  // Delete
        {0x5A, false, true, 0, 0, "one"},  // Ctrl+Z: back
        {0x5A, false, true, 0, 0, "ne"},   // and again: forward
        {0x41, false, true, 2, 0, "ne"},   // Ctrl+A
    };
    for (const Step& s : steps) {
        TypeKey(s.key, s.shift, s.ctrl);
        EXPECT_EQ(e->Buffer.Caret(), s.caret) << "key " << s.key;
        EXPECT_EQ(e->Buffer.Anchor(), s.anchor) << "key " << s.key;
        EXPECT_EQ(Text(*e), s.text) << "key " << s.key;
    }
}

TEST_F(FieldTest, TheClipboardCopiesCutsAndPastesAndTypingIsOneStepOfUndo) {
    TMivoEdit* e = Edit();
    Frame();
    TypeText("星見");
    TypeText("の丘");
    TypeKey(0x41, false, true);  // all
    TypeKey(0x43, false, true);  // copy
    EXPECT_EQ(SjisToUtf8(choices.ClipboardText()), "星見の丘");
    TypeKey(0x58, false, true);  // cut
    EXPECT_EQ(Text(*e), "");
    TypeKey(0x56, false, true);  // paste
    TypeKey(0x2D, true, false);  // Shift+Insert pastes too
    EXPECT_EQ(Text(*e), "星見の丘星見の丘");
    // An edit pastes only the first line of what it is given.
    choices.SetClipboardText(Utf8ToSjis("一行目\r\n二行目"));
    TypeKey(0x56, false, true);
    EXPECT_EQ(Text(*e), "星見の丘星見の丘一行目");
    TypeKey(0x5A, false, true);
    EXPECT_EQ(Text(*e), "星見の丘星見の丘");
    // Read-only: copies, changes nothing.
    e->SetReadOnly(true);
    TypeKey(0x08);
    TypeText("x");
    TypeKey(0x56, false, true);
    EXPECT_EQ(Text(*e), "星見の丘星見の丘");
    // Typing on where typing ended is one step of undo.
    e->SetReadOnly(false);
    e->SetText("");
    TypeText("a");
    TypeText("b");
    TypeText("c");
    TypeKey(0x5A, false, true);
    EXPECT_EQ(Text(*e), "");
}

TEST_F(FieldTest, ACompositionShowsAtTheCaretUntilItIsCommitted) {
    TMivoEdit* e = Edit();
    e->SetOnNotify("p.zsb:n");
    Frame();
    TypeText("名前は");
    Compose("ほし");
    EXPECT_EQ(Text(*e), "名前は");
    EXPECT_EQ(e->Composition.size(), 2u);
    const int32_t x = e->CaretPoint().x;
    EXPECT_EQ(x, e->TextRect().left + 3 * 16 + 2 * 16);  // after the composition
    // While it composes the input method has the keys: they edit nothing.
    TypeKey(0x08);
    EXPECT_EQ(Text(*e), "名前は");
    Compose("星", 0);
    EXPECT_EQ(e->CompositionCaret, 0);
    TypeText("星");
    EXPECT_TRUE(e->Composition.empty());
    EXPECT_EQ(Text(*e), "名前は星");
    // A field that lets go of the keyboard drops its composition.
    Compose("み");
    world->SetFocus(nullptr);
    EXPECT_TRUE(e->Composition.empty());
    EXPECT_EQ(Text(*e), "名前は星");
}

TEST_F(FieldTest, ThePointerPlacesTheCaretAndDragsASelection) {
    TMivoEdit* e = Edit();  // text from x = 12; "A" is 8 wide
    Frame();
    TypeText("ABCDEFGH");
    MoveTo(12 + 8 * 2 + 5, 20);  // past the middle of C
    Press();
    Frame();
    EXPECT_EQ(e->Buffer.Caret(), 3u);
    EXPECT_EQ(world->Focus(), e);
    MoveTo(12 + 8 * 6 + 1, 20);
    Frame();
    Release();
    Frame();
    EXPECT_EQ(e->Buffer.Anchor(), 3u);
    EXPECT_EQ(e->Buffer.Caret(), 6u);
    EXPECT_EQ(SjisToUtf8(e->Buffer.SelectedText()), "DEF");
}

TEST_F(FieldTest, PausedDisablesTheFieldAndReadsTrue) {
    TMivoEdit* e = Edit();
    Frame();
    ASSERT_TRUE(e->TakesTyping());
    SetInt(*e, PR_PAUSED, 1);
    EXPECT_EQ(Get(*e, PR_PAUSED), "TRUE");
    EXPECT_FALSE(e->TakesTyping());
    EXPECT_EQ(world->TypingTarget(), nullptr);
    TypeText("x");
    EXPECT_EQ(Text(*e), "");
    SetInt(*e, PR_PAUSED, 0);
    EXPECT_EQ(Get(*e, PR_PAUSED), "FALSE");
    EXPECT_TRUE(e->TakesTyping());
}

TEST_F(FieldTest, PropertiesReadBackAsTheFieldHasThem) {
    TMivoEdit* e = Edit();
    SetInt(*e, PR_FONTHEIGHT, -12);
    EXPECT_EQ(Get(*e, PR_FONTHEIGHT), "12");
    EXPECT_EQ(e->LineHeight(), 12);
    SetStr(*e, PR_TEXT, Utf8ToSjis("ユウ"));
    EXPECT_EQ(Get(*e, PR_TEXT), Utf8ToSjis("ユウ"));
    EXPECT_EQ(e->Buffer.SelStart(), 0u);  // an edit's new text comes selected
    EXPECT_EQ(e->Buffer.SelEnd(), 2u);
    EXPECT_EQ(Get(*e, PR_COMPOTYPE), "5");
    SetInt(*e, PR_FONTSTYLE, 0x21);
    EXPECT_EQ(Get(*e, PR_FONTSTYLE), "1");
    TMivoMemo* m = Memo();
    SetStr(*m, PR_TEXT, "a\rb\nc\r\nd");
    EXPECT_EQ(Get(*m, PR_TEXT), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(m->Buffer.Caret(), 0u);
    SetInt(*m, PR_HALIGN, 2);
    EXPECT_EQ(Get(*m, PR_HALIGN), "2");
    EXPECT_EQ(Get(*m, PR_COMPOTYPE), "11");
}

TEST_F(FieldTest, AMemoWrapsScrollsToTheCaretAndTakesTheWheel) {
    TMivoMemo* m = Memo();
    MoveTo(50, 30);
    Frame();
    TypeText("AAAA AAAA AAAA AAAA");  // wraps after the third word
    ASSERT_EQ(m->Lines().Count(), 2u);
    EXPECT_EQ(m->Lines()[0].end, 15u);
    for (int i = 0; i < 6; ++i) TypeKey(13);
    EXPECT_EQ(m->Lines().Count(), 8u);
    EXPECT_EQ(m->TopLine(), 4u);  // the caret's line in sight
    Wheel(false);
    EXPECT_EQ(m->TopLine(), 1u);
    Wheel(false);
    EXPECT_EQ(m->TopLine(), 0u);
    TypeKey(0x26);  // Up from the last line
    EXPECT_EQ(m->Lines().LineOf(m->Buffer.Caret()), 6u);
    EXPECT_EQ(m->TopLine(), 3u);
    EXPECT_FALSE(m->ThumbRect().IsEmpty());
}

TEST_F(FieldTest, RecordsKeepTextFontColoursAndSettings) {
    TMivoMemo* m = Memo();
    m->SetText(Utf8ToSjis("一行目\r\n二行目"));
    m->SetFontName(Utf8ToSjis("ＭＳ 明朝"));
    m->SetFontHeight(-20);
    m->SetFontStyle(FS_BOLD);
    m->SetFontColor(0x102030);
    m->SetColor(0x405060);
    m->SetReadOnly(true);
    m->SetHAlign(1);
    m->SetPaused(true);
    m->SetOnNotify("m.zsb:n");
    TMemoryStream s;
    world->SaveToStream(s);
    s.SetPosition(0);
    world->LoadFromStream(s, 141);
    EXPECT_EQ(s.Position(), s.Size());
    auto* m2 = dynamic_cast<TMivoMemo*>(world->FindObject("memo"));
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(Text(*m2), "一行目\r\n二行目");
    EXPECT_EQ(SjisToUtf8(m2->FontName), "ＭＳ 明朝");
    EXPECT_EQ(m2->FontHeight, -20);
    EXPECT_EQ(m2->FontStyle, FS_BOLD);
    EXPECT_EQ(m2->FontColor, 0x102030);
    EXPECT_EQ(m2->Color, 0x405060);
    EXPECT_TRUE(m2->ReadOnly);
    EXPECT_EQ(m2->HAlign, 1);
    EXPECT_TRUE(m2->Paused);
    EXPECT_EQ(m2->OnNotify, "m.zsb:n");
    EXPECT_TRUE(m2->NativeShown);
}

}  // namespace
}  // namespace mivo::testing
