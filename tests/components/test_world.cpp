// The component tree: names, parents, sibling order, lookups, the property
// table, dirty rectangles and drawing.
#include <algorithm>

#include "components/world/cabinet.hpp"
#include "core/error.hpp"
#include "graphics/dibx.hpp"
#include "world_fixture.hpp"

namespace mivo::testing {
namespace {

// A component without a picture, of a kind that has font styles, for the
// dispatch rules that no kind built so far shows.
struct StyledThing : TMivoComponent {
    using TMivoComponent::TMivoComponent;
    // Stores whatever SetFontStyle receives unchanged, so the masking
    // FontStyleKeepsTheFourStyleBits expects must happen before this setter is reached.
    int32_t style = 0;
    int32_t GetFontStyle() const override { return style; }
    void SetFontStyle(int32_t v) override { style = v; }
    // Reporting LT_TIMER makes this a component that is not a control, which is why
    // ValuesOfAbsentProperties expects 16777215 for its colour and FALSE for its visibility.
    int32_t GetCompoType() const override { return LT_TIMER; }
};

// Collects children in list order, back to front.
std::vector<std::string> ChildNames(const TMivoControl& c) {
    std::vector<std::string> out;
    for (const TMivoControl* k : c.Children) out.push_back(k->Name);
    return out;
}

TEST_F(WorldTest, SiblingOrder) {
    struct Case {
        std::vector<std::pair<std::string, int>> made;  // name, priority, in creation order
        std::vector<std::string> order;                 // back to front
    };
    // Priority sorts first, then names by plain byte order, so upper case comes before lower case;
    // names starting with \x01 ignore priority: \x01inner lies behind z despite 100 against -5,
    // and \x01\x01 lies in front of all despite -100.
    const Case cases[] = {
        {{{"b", 0}, {"a", 0}}, {"a", "b"}},
        {{{"a", 0}, {"B", 0}}, {"B", "a"}},  // ordinal: upper case first
        {{{"a", 2}, {"b", 1}}, {"b", "a"}},
        {{{"z", -5}, {"\x01inner", 100}}, {"\x01inner", "z"}},
        {{{"\x01\x01", -100}, {"top", 1000}, {"\x01x", 0}}, {"\x01x", "top", "\x01\x01"}},
    };
    for (const Case& c : cases) {
        // Clears the world between cases, so names and priorities from one case cannot affect the
        // next.
        world->Clear();
        for (const auto& [name, prio] : c.made) Box(name, 0, 0, 10, 10, nullptr, prio);
        EXPECT_EQ(ChildNames(Base()), c.order);
    }
}

// Afterimages of a picture lie directly behind it, the faintest (lowest
// alpha) furthest back, whatever their priorities.
TEST_F(WorldTest, AfterimagesSortBehindTheirPicture) {
    struct Afterimage : TMivoBox {
        using TMivoBox::TMivoBox;
        const TMivoControl* source = nullptr;
        const TMivoControl* AfterimageSource() const override { return source; }
    };
    // The afterimages share under's priority of 4, and they are made in the alpha order 200, 60,
    // 130; only the afterimage rules can sort them 60, 130, 200 just behind the picture.
    TMivoBox* picture = Box("picture", 0, 0, 10, 10, nullptr, 5);
    Box("under", 0, 0, 10, 10, nullptr, 4);
    for (int alpha : {200, 60, 130}) {
        auto* a = world->Create<Afterimage>();
        a->source = picture;
        a->SetName("after" + std::to_string(alpha));
        a->SetAlpha(alpha);
        a->SetPriority(4);
        a->SetParent(&Base());
    }
    // Two afterimages compare by alpha; an afterimage against its picture
    // lies behind it; against anything else, the usual rules.
    const auto& c = Base().Children;
    // Gives a child's index in Children: a lower index lies further back.
    auto pos = [&](const std::string& n) {
        return std::find_if(c.begin(), c.end(),
                            [&](const TMivoControl* k) { return k->Name == n; }) -
               c.begin();
    };
    EXPECT_LT(pos("after60"), pos("after130"));
    EXPECT_LT(pos("after130"), pos("after200"));
    EXPECT_LT(pos("after200"), pos("picture"));
    EXPECT_LT(pos("under"), pos("picture"));
}

TEST_F(WorldTest, PriorityChangeResorts) {
    Box("a", 0, 0, 10, 10);
    TMivoBox* b = Box("b", 0, 0, 10, 10);
    // Writing the priority re-sorts at once, putting b (-1) behind a (0).
    SetInt(*b, PR_PRIORITY, -1);
    EXPECT_EQ(ChildNames(Base()), (std::vector<std::string>{"b", "a"}));
    // The motion priority of 2 moves b back in front of a, although its priority is still -1.
    b->SetMotionPriority(2);
    EXPECT_EQ(ChildNames(Base()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(WorldTest, ANewControlKeepsTheNameAndTheOlderOneIsNumbered) {
    struct Case {
        std::vector<std::string> existing;
        std::string taken;
        std::string older_becomes;
    };
    // A trailing _N with N of 2 or more is counted on (a_3 gives a_4, and x_9 with x_10 taken
    // gives x_11); _1, or a name that is only _5, is treated as part of the name and gets _2
    // appended.
    const Case cases[] = {
        {{"a"}, "a", "a_2"},       {{"a", "a_2"}, "a", "a_3"}, {{"a_3"}, "a_3", "a_4"},
        {{"a_1"}, "a_1", "a_1_2"}, {{"_5"}, "_5", "_5_2"},     {{"x_9", "x_10"}, "x_9", "x_11"},
    };
    for (const Case& c : cases) {
        world->Clear();
        std::vector<TMivoBox*> made;
        for (const std::string& n : c.existing) made.push_back(Box(n, 0, 0, 1, 1));
        TMivoBox* older = made.front();
        TMivoBox* fresh = Box("fresh", 0, 0, 1, 1);
        fresh->SetName(c.taken);
        EXPECT_EQ(fresh->Name, c.taken);
        EXPECT_EQ(older->Name, c.older_becomes) << c.taken;
        // An older control keeps living under its new name, unlike an older component that is not
        // a control.
        EXPECT_FALSE(older->IsScheduledForDestroy());
    }
}

// With two components that are not controls, the older one loses its name, is scheduled for
// destroy, and leaves the registry on the next Update.
TEST_F(WorldTest, AComponentThatIsNotAControlGivesWay) {
    auto* t1 = world->Create<StyledThing>();
    t1->SetName("se");
    auto* t2 = world->Create<StyledThing>();
    t2->SetName("se");
    EXPECT_EQ(t2->Name, "se");
    EXPECT_EQ(t1->Name, "");
    EXPECT_TRUE(t1->IsScheduledForDestroy());
    EXPECT_EQ(world->FindObject("se"), t2);
    world->Update();
    EXPECT_FALSE(world->IsRegistered(t1));
    EXPECT_TRUE(world->IsRegistered(t2));
}

TEST_F(WorldTest, AutomaticNamesTakeTheSmallestFreeNumber) {
    auto* a = world->Create<TMivoBox>();
    auto* b = world->Create<TMivoBox>();
    EXPECT_EQ(a->Name, "object0");
    EXPECT_EQ(b->Name, "object1");
    a->SetName("named");
    // Renaming a frees the number 0, and the next automatic name takes it; UniqueName then gives
    // object2, the smallest number not in use.
    EXPECT_EQ(world->Create<TMivoBox>()->Name, "object0");
    EXPECT_EQ(world->UniqueName("object"), "object2");
}

TEST_F(WorldTest, Lookups) {
    TMivoBox* a = Box("a", 0, 0, 1, 1);
    TMivoBase* cur = world->CurrentBase();
    TMivoBase* other = world->OtherBase();
    // An empty name and \x01BASE0 both find base 0 as long as it is current; \x01 alone is the
    // other base.
    EXPECT_EQ(world->FindObject(""), cur);
    EXPECT_EQ(world->FindObject("\x01"
                                "BASE0"),
              cur);
    EXPECT_EQ(world->FindObject("\x01"), other);
    EXPECT_EQ(world->FindObject("\x01"
                                "BASE1"),
              other);
    EXPECT_EQ(world->FindParent("\x01"
                                "BASE0"),
              world->GetBaseByIndex(0));
    EXPECT_EQ(world->FindParent("\x01"
                                "BASE1"),
              world->GetBaseByIndex(1));
    EXPECT_EQ(world->FindObject("a"), a);
    // Lookups compare names exactly, so "A" does not find "a".
    EXPECT_EQ(world->FindObject("A"), nullptr);
    a->ScheduleDestroy();
    EXPECT_EQ(world->FindObject("a"), nullptr);
    EXPECT_EQ(world->FindParent("a"), nullptr);
    // A component scheduled for destroy can no longer be found by name, yet IndexOfName still
    // reports it, at index 2, after the two bases.
    EXPECT_EQ(world->IndexOfName("a"), 2);
}

TEST_F(WorldTest, ParentAsAString) {
    TMivoBox* a = Box("a", 0, 0, 10, 10);
    TMivoBox* b = Box("b", 0, 0, 10, 10, a);
    EXPECT_EQ(Get(*a, PR_PARENT), "");
    EXPECT_EQ(Get(*b, PR_PARENT), "a");
    world->SetCurrentBase(1, 0, 0, 0, true, false);
    // Reads are relative to the current base: after the switch, a's parent base reads as \x01.
    EXPECT_EQ(Get(*a, PR_PARENT), "\x01");
    // Writing: "" is the current base, "\001" the other, a name a control.
    SetStr(*b, PR_PARENT, "");
    EXPECT_EQ(b->Parent, world->CurrentBase());
    SetStr(*b, PR_PARENT, "\x01");
    EXPECT_EQ(b->Parent, world->OtherBase());
    // An unknown name leaves the parent as it was.
    SetStr(*b, PR_PARENT, "nothing");
    EXPECT_EQ(b->Parent, world->OtherBase());
    // A control never becomes its own descendant's child.
    SetStr(*a, PR_PARENT, "b");
    EXPECT_EQ(a->Parent, b);
    // b already holds a as its child, so making a its parent would form a cycle; the write is
    // refused and b stays on the other base.
    b->SetParent(a);
    EXPECT_EQ(b->Parent, world->OtherBase());
    // Bases ignore it.
    SetStr(*world->CurrentBase(), PR_PARENT, "a");
    // A base keeps a null parent, whatever is written.
    EXPECT_EQ(world->CurrentBase()->Parent, nullptr);
}

TEST_F(WorldTest, ValuesOfAbsentProperties) {
    TMivoBox* box = Box("box", 3, 4, 50, 60);
    auto* thing = world->Create<StyledThing>();
    auto* cab = world->Create<TMivoCabinet>();
    struct Case {
        const TMivoObject* o;
        int id;
        std::string value;
    };
    const Case cases[] = {
        {box, PR_ZOOMX, "256"},
        {box, PR_ZOOMY, "256"},
        {box, PR_COLOR, "0"},
        {thing, PR_COLOR, "16777215"},
        {box, PR_BRIGHTNESS, "255"},
        {box, PR_INDEX, "-1"},
        {box, PR_ORIGWIDTH, "50"},
        {box, PR_ORIGHEIGHT, "60"},
        {box, PR_TEXTDELAY, "256"},
        {box, PR_HOVERCOLOR, "-1"},
        {box, PR_BORDERCOLOR, "0"},
        {thing, PR_BORDERCOLOR, "-1"},
        {box, PR_OVERLAY, "TRUE"},
        {box, PR_REWINDONLOAD, "TRUE"},
        {box, PR_FONTCHANGEABLED, "TRUE"},
        {box, PR_SMALLCHANGE, "1"},
        {box, PR_LARGECHANGE, "1"},
        {box, PR_PARTMOTION, "1"},
        {box, PR_ALPHA, "255"},
        {thing, PR_ALPHA, "255"},
        {box, PR_APPEARX, "0"},
        {box, PR_COLCOUNT, "0"},
        {box, PR_COMPOTYPE, "2"},
        {cab, PR_COMPOTYPE, "27"},
        {cab, PR_VISIBLE, "FALSE"},
        {thing, PR_VISIBLE, "FALSE"},
        {box, PR_VISIBLE, "TRUE"},
        {world->CurrentBase(), PR_COMPOTYPE, "0"},
        {box, PR_TEXT, ""},
        {box, PR_PARAM3, "0"},
        {box, PR_BORDERSOURCEBR, ""},
        {box, PR_BORDERVALIGNR, "0"},
        {thing, PR_LEFT, "0"},
        {box, PR_LEFT, "3"},
        {box, PR_NAME, "box"},
        {box, PR_CARETY, "0"},
    };
    // The property's name labels each failure, so a failing case can be told from the others.
    for (const Case& c : cases) EXPECT_EQ(Get(*c.o, c.id), c.value) << PropertyInfoOf(c.id).name;
}

TEST_F(WorldTest, TypedReadsAndWrites) {
    TMivoBox* box = Box("box", 0, 0, 10, 10);
    script::TParamInt i;
    // A boolean property reads as the integer 1 when true.
    GetProp(i, *box, PR_VISIBLE);
    EXPECT_EQ(i.AsInt(), 1);
    script::TParamStr s;
    s.SetStr("-12");
    SetProp(*box, PR_LEFT, s);
    EXPECT_EQ(box->Left, -12);
    s.SetStr("0");
    // The string "0" written to a boolean property clears it.
    SetProp(*box, PR_VISIBLE, s);
    EXPECT_FALSE(box->Visible);
    SetStr(*box, PR_TAG, "note");
    EXPECT_EQ(Get(*box, PR_TAG), "note");
}

TEST_F(WorldTest, ErrorsAndReadOnlyIds) {
    TMivoBox* box = Box("box", 0, 0, 10, 10);
    script::TParamInt t;
    // An unknown id (166) or a negative one throws on reading.
    EXPECT_THROW(GetProp(t, *box, 166), Error);
    EXPECT_THROW(GetProp(t, *box, -1), Error);
    // Writing an unknown id, or one of the appear coordinates, throws an Error with the same
    // message each time.
    for (int id : {166, int(PR_APPEARX), int(PR_APPEARY), 1000}) {
        try {
            SetInt(*box, id, 1);
            ADD_FAILURE() << id;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "SetPropエラー");
        }
    }
    // These ids are read-only: a write is silently ignored rather than thrown on.
    for (int id : {PR_CARETX, PR_CARETY, PR_PLAYING, PR_COMPOTYPE, PR_CARETHEIGHT, PR_COLCOUNT}) {
        SetInt(*box, id, 7);
        EXPECT_NE(Get(*box, id), "7") << PropertyInfoOf(id).name;
    }
    EXPECT_EQ(Get(*box, PR_COMPOTYPE), "2");
}

TEST_F(WorldTest, FontStyleKeepsTheFourStyleBits) {
    auto* t = world->Create<StyledThing>();
    // 21 is binary 10101; keeping the low four bits gives 0101, which is 5.
    SetInt(*t, PR_FONTSTYLE, 21);
    EXPECT_EQ(Get(*t, PR_FONTSTYLE), "5");
}

TEST_F(WorldTest, DirtyRectanglesMergeWhenNear) {
    struct Case {
        TRect a, b;
        size_t stored;
    };
    const Case cases[] = {
        {{10, 10, 30, 30}, {45, 10, 60, 30}, 1},  // 15 apart
        {{10, 10, 30, 30}, {55, 10, 70, 30}, 2},  // 25 apart
        {{10, 10, 30, 30}, {10, 45, 30, 50}, 1},   {{10, 10, 30, 30}, {10, 55, 30, 60}, 2},
        {{10, 10, 100, 100}, {20, 20, 30, 30}, 1},  // inside
        {{10, 10, 30, 30}, {5, 5, 5, 40}, 1},       // empty: ignored
    };
    for (const Case& c : cases) {
        TClipList l;
        l.Add(c.a);
        l.Add(c.b);
        EXPECT_EQ(l.Count(), c.stored);
        // The union is checked only where the two were merged and the second rectangle is not
        // empty.
        if (c.stored == 1 && !c.b.IsEmpty()) {
            EXPECT_EQ(l.Rects()[0], Union(c.a, c.b));
        }
    }
    // A union that comes near a third rectangle takes it in too.
    TClipList l;
    l.Add({0, 0, 10, 10});
    l.Add({100, 0, 110, 10});
    // The new rectangle lies 15 from the first, and their union 0..90 then lies 10 from 100..110,
    // so all three end up as one.
    l.Add({25, 0, 90, 10});
    EXPECT_EQ(l.Count(), 1u);
    EXPECT_EQ(l.Rects()[0], (TRect{0, 0, 110, 10}));
}

TEST_F(WorldTest, SettingAValueItHasRedrawsNothing) {
    TMivoBox* box = Box("box", 10, 10, 20, 20);
    world->ClearDirty();
    SetInt(*box, PR_LEFT, 10);
    SetInt(*box, PR_WIDTH, 20);
    EXPECT_TRUE(Base().DirtyList.Empty());
    // The old place 10..30 and the new 100..120 are 70 apart, too far to merge.
    SetInt(*box, PR_LEFT, 100);
    EXPECT_EQ(Base().DirtyList.Count(), 2u);  // the old and the new place, far apart
}

TEST_F(WorldTest, ScreenCoordinates) {
    TMivoBox* outer = Box("outer", 100, 50, 200, 100);
    outer->SetOffsetX(10);
    outer->SetPlusY(5);
    TMivoBox* inner = Box("inner", 20, 30, 10, 10, outer);
    // OffsetX shifts the drawing left and PlusY shifts it down: 100 - 10 = 90 and 50 + 5 = 55; the
    // inner box adds its own 20 and 30, giving 110 and 85.
    EXPECT_EQ(outer->GetScreenLeft(), 90);
    EXPECT_EQ(outer->GetScreenTop(), 55);
    EXPECT_EQ(inner->GetScreenLeft(), 110);
    EXPECT_EQ(inner->GetScreenTop(), 85);
    EXPECT_EQ(inner->GetLocalLeft(), 20);
    EXPECT_EQ(inner->ClientToScreen({1, 2}).x, 111);
    EXPECT_EQ(inner->ScreenToClient({111, 87}).y, 2);
    TPoint p = inner->GetScreenPos();
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 85);
    // A running motion places the control instead of Left and Top.
    inner->AttachMotion(std::make_unique<TestMotion>(100));
    // With a motion attached, its X of 7 takes the place of Left's 20: 90 + 7 = 97.
    inner->SetMotionX(7);
    EXPECT_EQ(inner->GetScreenLeft(), 97);
}

TEST_F(WorldTest, AChildIsDrawnAndHitOnlyInsideItsParent) {
    TMivoBox* parent = Box("parent", 100, 100, 50, 50);
    parent->SetColor(0x0000FF);
    TMivoBox* child = Box("child", 40, 40, 40, 40, parent);
    child->SetColor(0x00FF00);
    world->Draw();
    TCustomDIBX& s = world->Screen();
    // The child covers 140..180 on screen, but only the part inside the parent's 100..150 is drawn
    // or hit; at 155 the base's own background shows and the hit goes to the base.
    EXPECT_EQ(s.GetPixel(145, 145), uint32_t(s.ColorToPixel(0x00FF00)));
    EXPECT_EQ(s.GetPixel(155, 155), 0u);  // outside the parent: background
    EXPECT_EQ(Base().HitTest(145, 145, kHitAny), child);
    EXPECT_EQ(Base().HitTest(155, 155, kHitAny), &Base());
}

TEST_F(WorldTest, BoxBlends) {
    struct Case {
        int32_t alpha, colour, border, border_colour;
        uint32_t under;
        uint32_t inside, edge;  // expected 0x00BBGGRR at (5, 5) and (0, 0)
    };
    // An alpha of 128 gives 255 × 128 >> 8 = 127 (0x7F) for white over black; alpha 0 and alpha
    // 512 both leave the base's colour untouched, and colour -1 fills nothing, so only the border
    // is drawn.
    const Case cases[] = {
        {300, 0x000080, 0, -1, 0x101010, 0x101026, 0x101026},  // adds 128 × 44 >> 8 = 22 to red
        {255, 0x00FF00, 0, -1, 0x101010, 0x00FF00, 0x00FF00},
        {128, 0xFFFFFF, 0, -1, 0x000000, 0x7F7F7F, 0x7F7F7F},
        {255, 0x0000FF, 2, 0xFF0000, 0x000000, 0x0000FF, 0xFF0000},
        {255, -1, 2, 0xFF0000, 0x123456, 0x123456, 0xFF0000},
        {0, 0xFFFFFF, 0, -1, 0x123456, 0x123456, 0x123456},
        {512, 0xFFFFFF, 0, -1, 0x123456, 0x123456, 0x123456},
    };
    for (const Case& c : cases) {
        world->Clear();
        Base().SetColor(c.under);
        TMivoBox* b = Box("b", 0, 0, 10, 10);
        b->SetColor(c.colour);
        b->SetAlpha(c.alpha);
        b->SetBorderWidth(c.border);
        b->SetBorderColor(c.border_colour);
        world->Draw();
        TCustomDIBX& s = world->Screen();
        // Colours pass through ColorToPixel, so the expected values do not depend on the screen's
        // pixel layout.
        EXPECT_EQ(s.GetPixel(5, 5), uint32_t(s.ColorToPixel(static_cast<int32_t>(c.inside))))
            << c.alpha;
        EXPECT_EQ(s.GetPixel(0, 0), uint32_t(s.ColorToPixel(static_cast<int32_t>(c.edge))))
            << c.alpha;
    }
}

TEST_F(WorldTest, OnlyTheCurrentBaseDrawsOntoTheScreen) {
    TMivoBox* back = Box("back", 0, 0, 10, 10, world->OtherBase());
    back->SetColor(0xFFFFFF);
    world->Draw();
    // A box on the other base is drawn onto that base's own surface and leaves the screen black.
    EXPECT_EQ(world->Screen().GetPixel(5, 5), 0u);
    EXPECT_EQ(world->OtherBase()->Surface->GetPixel(5, 5), 0xFFFFFFu);
    world->ClearDirty();
    world->SetCurrentBase(1, 0, 0, 0, true, false);
    world->Draw();
    EXPECT_EQ(world->Screen().GetPixel(5, 5), 0xFFFFFFu);
    // Switching bases reports a single screen change.
    EXPECT_EQ(world->ScreenChanges().size(), 1u);
}

TEST_F(WorldTest, TheUpdateWalkSurvivesDeletions) {
    struct Finishing : TMivoBox {
        using TMivoBox::TMivoBox;
        // Returning true ends the component, and the update walk has to survive all five of them
        // leaving during the walk.
        bool Update() override { return true; }
    };
    std::vector<TMivoComponent*> made;
    for (int i = 0; i < 5; ++i) {
        auto* f = world->Create<Finishing>();
        f->SetParent(&Base());
        made.push_back(f);
    }
    TMivoBox* stays = Box("stays", 0, 0, 1, 1);
    world->Update();
    for (TMivoComponent* f : made) EXPECT_FALSE(world->IsRegistered(f));
    EXPECT_TRUE(world->IsRegistered(stays));
    EXPECT_EQ(ChildNames(Base()), std::vector<std::string>{"stays"});
}

TEST_F(WorldTest, DestroyingAControlTakesItsTreeAndItsWaitingEvents) {
    TMivoBox* a = Box("a", 0, 0, 10, 10);
    TMivoBox* b = Box("b", 0, 0, 10, 10, a);
    Box("c", 0, 0, 10, 10, b);
    b->OnLBtnDown = "x.zsb";
    b->QueueEvent(PR_ONLBTNDOWN, b->OnLBtnDown);
    TTimerData running;
    running.Sender = b;
    running.RunLevel = 1;
    world->EventQueue.Add(running);
    // Destroying a also takes b and c: b's waiting event is dropped, and its running event (level
    // 1) stays with its sender cleared.
    world->Destroy(a);
    // Only the two bases are left registered.
    EXPECT_EQ(world->Registry().size(), 2u);  // the bases
    ASSERT_EQ(world->EventQueue.Size(), 1u);
    EXPECT_EQ(world->EventQueue.Items()[0].Sender, nullptr);
    EXPECT_TRUE(Base().Children.empty());
}

TEST_F(WorldTest, ListNamesByKindAndParent) {
    TMivoBox* a = Box("a", 0, 0, 1, 1);
    Box("b", 0, 0, 1, 1, a);
    auto* cab = world->Create<TMivoCabinet>();
    cab->SetName("cab");
    cab->SetParent(world->GetBaseByIndex(0));
    std::vector<std::string> names;
    // Kind LT_BOX with no parent counts a and its child b; the cabinet is not counted.
    EXPECT_EQ(world->ListNames(names, LT_BOX, nullptr), 2);
    names.clear();
    // Kind 0 with parent a lists only b.
    EXPECT_EQ(world->ListNames(names, 0, a), 1);
    EXPECT_EQ(names, std::vector<std::string>{"b"});
    names.clear();
    EXPECT_EQ(world->ListNames(names, LT_CABINET, nullptr), 1);
}

TEST_F(WorldTest, ACabinetFreezesWhatItHolds) {
    TMivoBox* a = Box("a", 0, 0, 100, 100);
    a->SetColor(0xFFFFFF);
    a->OnIdle = "idle.zsb";
    auto* cab = world->Create<TMivoCabinet>();
    cab->SetParent(world->GetBaseByIndex(0));
    a->SetParent(cab);
    // Held in a cabinet, the box gets no idle event, is not drawn, and is not hit.
    world->Update();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(a->IsInCabinet());
    world->Draw();
    EXPECT_EQ(world->Screen().GetPixel(5, 5), 0u);
    EXPECT_EQ(Base().HitTest(5, 5, kHitAny), &Base());
    a->SetParent(&Base());
    // Once it is back on the base, the next Update queues its idle event.
    world->Update();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"a:113"});
}

TEST_F(WorldTest, APausedAutoScrapComponentWaitsForItsUnpausing) {
    TMivoBox* a = Box("a", 0, 0, 1, 1);
    a->SetAutoScrap(true);
    a->AttachMotion(std::make_unique<TestMotion>(32));
    a->SetPaused(true);
    // While paused, its motion does not advance, so AutoScrap does not remove it.
    for (int i = 0; i < 10; ++i) world->Update();
    EXPECT_TRUE(world->IsRegistered(a));
    a->SetPaused(false);
    world->Update();
    EXPECT_TRUE(world->IsRegistered(a));  // 16 of 32 ms
    world->Update();
    EXPECT_FALSE(world->IsRegistered(a));
}

TEST_F(WorldTest, AMotionEndIsReportedOnce) {
    TMivoBox* a = Box("a", 0, 0, 1, 1);
    a->OnPlayEnd = "end.zsb";
    a->AttachMotion(std::make_unique<TestMotion>(20));
    // Five updates run well past the 20 ms motion, yet the end is queued once; RestartMotion
    // allows one more end event.
    for (int i = 0; i < 5; ++i) world->Update();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"a:43"});
    a->RestartMotion();
    for (int i = 0; i < 5; ++i) world->Update();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"a:43"});
}

}  // namespace
}  // namespace mivo::testing
