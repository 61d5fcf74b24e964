// The saved records of components and of the world.
#include "components/world/cabinet.hpp"
#include "core/error.hpp"
#include "data/streams.hpp"
#include "world_fixture.hpp"

namespace mivo::testing {
namespace {

// Writes the whole world into a fresh memory stream and returns the raw bytes, so two records can
// be compared as plain strings.
std::string Saved(const TMivoBaseList& w) {
    TMemoryStream s;
    w.SaveToStream(s);
    return s.Bytes();
}

// The version defaults to 141, the one every round trip here uses; older versions are passed
// explicitly when a hand-built record follows an older layout.
void Load(TMivoBaseList& w, const std::string& bytes, int32_t version = 141) {
    TMemoryStream s(bytes);
    w.LoadFromStream(s, version);
}

// Touches as many saved fields as it can: box styling, tag, handler, clip size, a child with
// priority 7, a box parked in a cabinet, a box on the other base, a queued event with parameters,
// a running event, the current base and the focus.
TEST_F(WorldTest, WorldRecordRoundTrip) {
    TMivoBox* a = Box("a", 10, 20, 30, 40);
    a->SetColor(0x123456);
    a->SetAlpha(200);
    a->SetBorderWidth(3);
    a->SetBorderColor(0xFF);
    a->Tag = "tag";
    a->OnLBtnDown = "click.zsb:top";
    a->SetHandleKey(1);
    a->SetClipWidth(5);
    a->SetClipHeight(6);
    Box("b", 1, 2, 3, 4, a, 7);
    auto* cab = world->Create<TMivoCabinet>();
    cab->SetName("cab");
    cab->SetParent(world->GetBaseByIndex(0));
    Box("parked", 0, 0, 5, 5, cab);
    TMivoBox* back = Box("back", 0, 0, 5, 5, world->OtherBase());
    back->SetHandleKey(1);
    a->QueueEvent(PR_ONLBTNDOWN, a->OnLBtnDown, {"1", "2"});
    TTimerData running;
    running.PageRef = "run.zsb";
    running.RunLevel = 3;
    world->EventQueue.Add(running);
    // Makes base 1 current, so the load has to restore Current as 1 rather than fall back to a
    // fresh world's choice.
    world->SetCurrentBase(1, 0, 0, 0, true, false);
    world->SetFocus(back);

    const std::string first = Saved(*world);
    // Built at the record's own screen size; a world of another non-zero size refuses the record
    // (see ARecordOfAnotherScreenSizeIsRefused).
    TMivoBaseList other(&host, nullptr, 320, 240);
    Load(other, first);
    // Byte-for-byte equality of the re-saved record covers every field, including those not
    // checked one by one below.
    EXPECT_EQ(Saved(other), first);
    EXPECT_EQ(other.Width, 320);
    EXPECT_EQ(other.Current, 1);
    auto* la = dynamic_cast<TMivoBox*>(other.FindObject("a"));
    ASSERT_NE(la, nullptr);
    EXPECT_EQ(la->Alpha, 200);
    EXPECT_EQ(other.Focus(), other.FindObject("back"));
    // Senders come back as the loaded world's own objects, not the old pointers; the first queued
    // item is a's queued click event.
    EXPECT_EQ(other.EventQueue.Items()[0].Sender, la);
    EXPECT_EQ(other.FindObject("parked")->GetParent()->Name, "cab");
}

// Children whose names start with \x01 are left out of the record; a running event whose sender
// was destroyed is still saved, but without a sender.
TEST_F(WorldTest, InternalChildrenAndDeletedSendersAreNotSaved) {
    TMivoBox* a = Box("a", 0, 0, 10, 10);
    Box("\x01helper", 0, 0, 1, 1, a);
    TMivoBox* gone = Box("gone", 0, 0, 1, 1);
    TTimerData running;
    running.PageRef = "p.zsb";
    running.Sender = gone;
    running.RunLevel = 1;
    world->EventQueue.Add(running);
    // Destroying the sender clears the running event's Sender but keeps the event, as
    // DestroyingAControlTakesItsTreeAndItsWaitingEvents also shows.
    world->Destroy(gone);
    TMivoBaseList other(&host, nullptr, 320, 240);
    Load(other, Saved(*world));
    EXPECT_TRUE(dynamic_cast<TMivoControl*>(other.FindObject("a"))->Children.empty());
    ASSERT_EQ(other.EventQueue.Size(), 1u);
    EXPECT_EQ(other.EventQueue.Items()[0].Sender, nullptr);
    EXPECT_EQ(other.EventQueue.Items()[0].RunLevel, 1);
}

// The common control fields as a version-103 player wrote them.
void OldControl(TStream& s, const std::string& name, int32_t width, const std::string& on_move) {
    // The field order must match the version-103 reader exactly; one missing or extra write shifts
    // every later read and the load fails or misreads.
    WriteStr(s, name);
    WriteInt32(s, 0);  // priority
    // Six position values, all zero except the third, which carries the width the loader is
    // expected to give back.
    for (int32_t v : {0, 0, width, 0, 0, 0}) WriteInt32(s, v);
    WriteBool(s, false);  // PosZoomed
    WriteBool(s, true);   // Visible
    WriteInt32(s, 0);     // Color
    for (int i = 0; i < 4; ++i) WriteInt32(s, 0);
    WriteByte(s, IM_NONE);
    WriteStr(s, "");  // Cursor
    WriteStr(s, on_move);
    WriteStr(s, "");                              // OnMouseIn (from version 102)
    for (int i = 0; i < 7; ++i) WriteStr(s, "");  // OnMouseOut .. OnWheelUp
}

// Builds a version-103 record by hand: the screen size, base 0 with one box, base 1 with nothing,
// no components, then one event whose sender is named "old".
TEST_F(WorldTest, OldRecordsLeaveNewerFieldsAtTheirDefaults) {
    TMemoryStream s;
    for (int32_t v : {320, 240, 0}) WriteInt32(s, v);
    OldControl(s,
               "\x01"
               "BASE0",
               320, "");
    WriteInt32(s, 1);
    WriteByte(s, LT_BOX);
    OldControl(s, "old", 10, "move.zsb");
    // The border colour written here is -1, so the check below sees a value read from the record,
    // not a default.
    for (int32_t v : {1, -1, 255}) WriteInt32(s, v);  // border width and colour, alpha
    WriteInt32(s, 0);                                 // the box's children
    OldControl(s,
               "\x01"
               "BASE1",
               320, "");
    WriteInt32(s, 0);  // base 1's children
    WriteInt32(s, 0);  // components
    WriteInt32(s, 1);  // events
    WriteStr(s, "e.zsb");
    WriteStr(s, "old");
    WriteByte(s, PR_ONIDLE);
    // Any non-zero byte becomes run level 1: the 7 written here is expected back as 1.
    WriteByte(s, 7);  // run level: one byte, read as 0 or 1
    WriteInt32(s, 0);
    s.SetPosition(0);
    world->LoadFromStream(s, 103);
    // The reader must consume exactly the bytes written, so no field newer than version 103 may be
    // read from an old record.
    EXPECT_EQ(s.Position(), s.Size());
    auto* old = dynamic_cast<TMivoBox*>(world->FindObject("old"));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->Width, 10);
    EXPECT_EQ(old->OnMouseMove, "move.zsb");
    // Fields the old layout lacks keep their defaults: clip width 0, not paused, motion priority
    // 0, keys not handled.
    EXPECT_EQ(old->ClipWidth, 0);
    EXPECT_FALSE(old->AniPaused);
    EXPECT_EQ(old->MotionPriority, 0);
    EXPECT_FALSE(old->HandleKey);
    EXPECT_EQ(old->BorderColor, -1);
    ASSERT_EQ(world->EventQueue.Size(), 1u);
    EXPECT_EQ(world->EventQueue.Items()[0].RunLevel, 1);
    EXPECT_EQ(world->EventQueue.Items()[0].Sender, old);
}

// Loading is all or nothing: whatever stops a load, the world's saved bytes stay exactly as
// before.
TEST_F(WorldTest, ADamagedRecordLeavesTheWorldAsItWas) {
    Box("keep", 1, 2, 3, 4);
    const std::string before = Saved(*world);
    TMivoBaseList source(&host, nullptr, 320, 240);
    TMivoBox* deep = nullptr;
    TMivoControl* parent = source.CurrentBase();
    // Three boxes nested in one another, so the cuts also land inside nested child records.
    for (int i = 0; i < 3; ++i) {
        deep = source.Create<TMivoBox>();
        deep->SetParent(parent);
        parent = deep;
    }
    const std::string good = Saved(source);
    // Every cut of a good record fails cleanly.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        // A cut of 0 gives an empty record; each prefix must throw some Error and leave the world
        // unchanged.
        EXPECT_THROW(Load(*world, good.substr(0, cut)), Error) << cut;
        EXPECT_EQ(Saved(*world), before) << cut;
    }
    // An unknown kind byte in place of the first child's.
    std::string bad = good;
    const std::string name = "object0";
    // "object0" is the automatic name of the first box made in source, so it marks where the first
    // child's record starts.
    size_t pos = bad.find(name);
    ASSERT_NE(pos, std::string::npos);
    bad[pos - 5] = 99;  // the kind byte stands before the name's length
    EXPECT_THROW(Load(*world, bad), FormatError);
    EXPECT_EQ(Saved(*world), before);
}

TEST_F(WorldTest, ARecordOfAnotherScreenSizeIsRefused) {
    Box("keep", 1, 2, 3, 4);
    const std::string before = Saved(*world);
    TMivoBaseList wide(&host, nullptr, 640, 480);
    EXPECT_THROW(Load(*world, Saved(wide)), FormatError);
    EXPECT_EQ(Saved(*world), before);
    // A world without a size yet takes the record's.
    TMivoBaseList fresh(&host, nullptr, 0, 0);
    Load(fresh, Saved(wide));
    EXPECT_EQ(fresh.Width, 640);
}

// The record itself saves fine; only loading refuses it, because its nesting goes five levels past
// kMaxLoadDepth.
TEST_F(WorldTest, NestingIsBounded) {
    TMivoBaseList source(&host, nullptr, 320, 240);
    TMivoControl* parent = source.CurrentBase();
    for (int i = 0; i < TMivoBaseList::kMaxLoadDepth + 5; ++i) {
        auto* b = source.Create<TMivoBox>();
        b->SetParent(parent);
        parent = b;
    }
    EXPECT_THROW(Load(*world, Saved(source)), FormatError);
}

}  // namespace
}  // namespace mivo::testing
