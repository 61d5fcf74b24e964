// The four managers and their items: the sound switch, pausing while
// inactive, the end each kind reports, volumes, CD tracks, MIDI ports.
#include <gtest/gtest.h>

#include "media/cdda.hpp"
#include "media/midi_items.hpp"
#include "media/ogg_items.hpp"
#include "media_rig.hpp"
#include "core/text_encoding.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// A WAVE of 60 seconds at 8000 Hz, mono, 8 bits.
std::string LongTrack() {
    return EncodeWaveFile(WAVE_FORMAT_PCM, 1, 8000, 8, std::vector<int16_t>(8000 * 60, 0));
}

}  // namespace

TEST(MediaSystem, ManagersByTheSourceName) {
    MediaRig rig;
    TMediaSystem& m = *rig.media;
    struct Case {
        const char* name;
        TMediaManager* manager;
    } cases[] = {{"bgm\\a.mid", m.Midi()}, {"a.SGT", m.Midi()},      {"a.wma", m.Wmp()},  {"a.asf", m.Wmp()},
                 {"a.WMV", m.Wmp()},       {"a.ogg", m.Ogg()},       {"a.wav", m.Ogg()},  {"CD_02", m.Cdda()},
                 {"CD_x.ogg", m.Ogg()},    {"music.mp3", nullptr},   {"cd_02", nullptr}};
    for (const auto& c : cases) EXPECT_EQ(m.ManagerFor(c.name), c.manager) << c.name;
}

TEST(MediaSystem, SoundSwitchPausesWhatPlaysAndStartsWhatWasAskedFor) {
    MediaRig rig({{"a.wav", FlatWave(44100)}, {"b.wav", FlatWave(44100)}, {"c.wav", FlatWave(44100)}});
    TOggManager& ogg = *rig.media->Ogg();
    TDMediaItem* a = ogg.Add("a.wav");
    TDMediaItem* b = ogg.Add("b.wav");
    TDMediaItem* c = ogg.Add("c.wav");
    a->Play();
    rig.device.AdvanceTo(16);
    rig.media->SetSoundOn(false);
    EXPECT_TRUE(a->IsPaused());
    EXPECT_FALSE(b->IsPaused());
    c->Play();  // while off: only marked
    EXPECT_FALSE(c->IsPlaying());
    rig.media->SetSoundOn(true);
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_TRUE(c->IsPlaying());
}

TEST(MediaSystem, PauseAllTwiceThenResumeAllOnce) {
    MediaRig rig({{"a.wav", FlatWave(44100)}});
    TOggManager& ogg = *rig.media->Ogg();
    TDMediaItem* a = ogg.Add("a.wav");
    a->Play();
    ogg.PauseAll();
    ogg.PauseAll();  // suspended already: changes nothing
    EXPECT_TRUE(a->held);
    ogg.ResumeAll();
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_FALSE(a->held);
    // The player in the background and back.
    rig.media->Deactivate();
    EXPECT_TRUE(a->IsPaused());
    rig.media->Activate();
    EXPECT_TRUE(a->IsPlaying());
}

TEST(MediaItems, OwnOutputAndMidiVolumes) {
    struct Case {
        int32_t in, out;
    } own[] = {{-2500, 128}, {-6000, 0}, {0, 256}, {-5000, 0}, {-1, 255}, {300, 256}};
    for (const auto& c : own) EXPECT_EQ(TOggWaveItem::BufferVolume(c.in), c.out) << c.in;
    struct Case2 {
        int32_t in, out;
    } midi[] = {{-10000, 0}, {-50, 100}, {-5050, 50}, {0, 100}};
    for (const auto& c : midi) EXPECT_EQ(TMidiItem::MasterOf(c.in), c.out) << c.in;
}

TEST(MediaItems, EndsReportedByTheBackEndsFamilies) {
    // The test back end decodes WAVE only: a Windows Media item is a source
    // that cannot be decoded, of length 0, which ends when played.
    MediaRig rig({{"a.wma", "not windows media"}, {"b.wav", FlatWave(441)}});
    TDMediaItem* w = rig.media->Wmp()->Add("a.wma");
    EXPECT_EQ(w->GetLength(), 0);
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_NE(rig.reports[0].find("a.wma"), std::string::npos);
    w->Play();
    rig.device.AdvanceTo(16);
    EXPECT_TRUE(w->IsEnd());
    EXPECT_FALSE(w->IsEnd());  // once
    w->SetPosition(0);         // a seek lets it end again
    w->Play();
    rig.device.AdvanceTo(32);
    EXPECT_TRUE(w->IsEnd());
    EXPECT_FALSE(w->IsEnd());

    TDMediaItem* o = rig.media->Ogg()->Add("b.wav");
    EXPECT_EQ(o->GetLength(), 10);
    o->Play();
    rig.device.AdvanceTo(48);
    EXPECT_TRUE(o->IsEnd());
    o->SetPosition(-5);
    EXPECT_EQ(o->GetPosition(), 0);
    o->Play();
    rig.device.AdvanceTo(64);
    EXPECT_FALSE(o->IsEnd());  // once in its life
}

TEST(MediaItems, OwnOutputItemsPlayThroughTheWaveOutput) {
    MediaSettings s;
    s.direct_sound = false;
    s.delay_ms = 100;
    MediaRig rig({{"a.wav", FlatWave(4410, 8000)}}, s);
    auto* item = dynamic_cast<TOggWaveItem*>(rig.media->Ogg()->Add("a.wav"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetLength(), 100);
    item->SetVolume(-2500);
    item->SetRepeatPos(50);
    EXPECT_EQ(item->Buffer().LoopStart(), 8820);
    EXPECT_EQ(item->GetRepeatPos(), 50);
    item->Play();
    EXPECT_TRUE(item->IsPlaying());
    // The feeding tick (every 25 ms) makes the blocks; the block of 100 ms
    // reads it all at once.
    rig.device.AdvanceTo(25);
    EXPECT_TRUE(item->Buffer().Exhausted());
    rig.device.AdvanceTo(25 + 210);
    EXPECT_FALSE(item->IsEnd());
    rig.device.AdvanceTo(25 + 211);
    EXPECT_TRUE(item->IsEnd());
    EXPECT_TRUE(item->IsEnd());  // a lasting state, no latch
}

TEST(MediaItems, CdTracksWithoutADiscNeverPlay) {
    MediaRig rig;
    TCddaManager& cd = *rig.media->Cdda();
    TDMediaItem* x = cd.Add("CD_x");
    x->Play();
    EXPECT_FALSE(x->IsPlaying());
    EXPECT_EQ(x->GetLength(), 0);
    TDMediaItem* two = cd.Add("CD_02");
    two->Play();
    EXPECT_FALSE(two->IsPlaying());
    EXPECT_EQ(two->GetLength(), 0);
    EXPECT_EQ(cd.DriveState(), -2);  // searched once, in vain
}

TEST(MediaItems, CdTrackResumesOneSecondBack) {
    MediaRig rig;
    rig.dir.Write("cd/Track02.wav", LongTrack());
    TCddaManager& cd = *rig.media->Cdda();
    TDMediaItem* t = cd.Add("CD_02");
    EXPECT_EQ(t->GetLength(), 60000);
    TDMediaItem* beyond = cd.Add("CD_03");
    beyond->Play();
    EXPECT_FALSE(beyond->IsPlaying());
    t->Play();
    EXPECT_TRUE(t->IsPlaying());
    rig.device.AdvanceTo(42500);
    EXPECT_EQ(t->GetPosition(), 42000);
    t->Pause();
    EXPECT_TRUE(t->IsPaused());
    EXPECT_FALSE(t->IsEnd());  // paused is not ended
    t->Play();
    EXPECT_EQ(t->GetPosition(), 41000);
    // The volume scales the CD line.
    t->SetVolume(-2500);
    EXPECT_EQ(cd.LineVolume(), 32767);
    cd.RestoreMixer();
    EXPECT_EQ(cd.LineVolume(), TCddaManager::kLineFull);
    // Its end: stopped at the start of the track.
    t->SetPosition(59000);
    rig.device.AdvanceTo(42500 + 1100);
    EXPECT_TRUE(t->IsEnd());
    EXPECT_EQ(t->GetPosition(), 0);
}

TEST(MediaItems, MidiPortsAndTheSequencer) {
    MediaRig rig;
    TMidiManager& midi = *rig.media->Midi();
    EXPECT_EQ(midi.GetPortCount(), 3);
    EXPECT_EQ(SjisToUtf8(midi.GetPortName(0)), "MIDIマッパー");
    EXPECT_EQ(midi.GetPortName(7), midi.GetPortName(0));
    midi.SetPortName("outside");
    EXPECT_EQ(midi.SelectedPort(), 2);
    midi.SetPortName("nothing of that name");
    EXPECT_EQ(midi.SelectedPort(), 0);
    midi.SetPort(99);
    EXPECT_EQ(midi.SelectedPort(), 2);
    midi.SetPort(-3);
    EXPECT_EQ(midi.SelectedPort(), 0);
}

TEST(MediaItems, DamagedFilesAreNamedOnceAndPlayAsLengthZero) {
    const std::string song = std::string("MThd\0\0\0\x06\0\0\0\x01\x01\xE0MTrk\0\0\0\x20\0\x90\x3C", 24);  // cut short
    const std::string wav = FlatWave(1000).substr(0, 200);
    MediaRig rig({{"a.mid", song}, {"b.wav", wav}});
    TDMediaItem* m = rig.media->Midi()->Add("a.mid");
    m->Play();
    EXPECT_EQ(m->GetLength(), 0);
    TDMediaItem* w = rig.media->Ogg()->Add("b.wav");
    EXPECT_EQ(w->GetLength(), 0);
    ASSERT_EQ(rig.reports.size(), 2u);
    EXPECT_NE(rig.reports[0].find("a.mid"), std::string::npos);
    EXPECT_NE(rig.reports[1].find("b.wav"), std::string::npos);
    w->Play();
    rig.device.AdvanceTo(40);
    EXPECT_TRUE(m->IsEnd());  // an empty song is at its end
    EXPECT_TRUE(w->IsEnd());
}
