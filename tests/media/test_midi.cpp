// The MIDI parser on small files written here, and the sequencer on a
// virtual clock: what is sent when, seeking, looping, master scaling.
#include <gtest/gtest.h>

#include "core/error.hpp"
#include "media/midi_score.hpp"
#include "media/midi_writer.hpp"
#include "media/midiplayv.hpp"
#include "media_rig.hpp"

using namespace mivo;
using namespace mivo::testing;

namespace {

// Formats each byte as two lower-case hex digits, separated by single spaces with none leading.
// The first byte uses "%02x" and later ones " %02x", so h needs room for three characters and the
// terminator.
std::string Hex(const std::string& b) {
    std::string out;
    char h[4];
    for (unsigned char c : b) {
        std::snprintf(h, sizeof h, out.empty() ? "%02x" : " %02x", c);
        out += h;
    }
    return out;
}

// "tick/ms: bytes" for every event that is not one of the inserted volumes.
std::vector<std::string> Listing(const TMidiV& song) {
    std::vector<std::string> out;
    // Inserted volumes carry a negative id, so id >= 0 keeps only events read from the file. Each
    // event's time is shown both in ticks and in milliseconds.
    for (const TMidiMsgEvent& e : song.Events())
        if (e.id >= 0) out.push_back(std::to_string(e.tick) + "/" + std::to_string(e.ms) + ": " + Hex(e.data));
    return out;
}

// A file of one track whose body is given raw (deltas, statuses and all).
std::string RawTrack(const std::string& body, int division = 480) {
    // The header chunk holds the tag, length 6, format 0 and one track as big-endian 16-bit words.
    // The division follows as two bytes, giving 14 bytes before the track chunk; later tests cut
    // and patch the file at that offset.
    std::string f("MThd\0\0\0\x06\0\0\0\x01", 12);
    f.push_back(static_cast<char>(division >> 8));
    f.push_back(static_cast<char>(division & 0xFF));
    f += "MTrk";
    const uint32_t n = static_cast<uint32_t>(body.size());
    // The track's length is written as a 32-bit big-endian count, most significant byte first.
    for (int i = 3; i >= 0; --i) f.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return f + body;
}

}  // namespace

// Each case pairs a file with its expected listing and its length in ms. Every track's
// end-of-track meta appears in the listing and counts toward the length.
TEST(MidiParser, EventTimesFollowTheTempoMap) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> events;
        int32_t length;
    };
    std::vector<Case> cases;
    {
        TMidiWriter w(0, 480);
        int t = w.AddTrack();
        w.Channel(t, 0, 0x90, 60, 100);
        w.Channel(t, 960, 0x80, 60, 0);
        // With no tempo event, the MIDI default of 500000 µs per quarter applies: 960 ticks / 480
        // × 500 ms = 1000 ms.
        cases.push_back({"division 480, no tempo: 960 ticks are 1000 ms", w.Bytes(),
                         {"0/0: 90 3c 64", "960/1000: 80 3c 00", "960/1000: ff 2f"}, 1000});
    }
    {
        TMidiWriter w(0, 480);
        int t = w.AddTrack();
        w.Tempo(t, 0, 500000);
        w.Channel(t, 480, 0x90, 60, 100);
        w.Tempo(t, 960, 250000);
        w.Channel(t, 960, 0x90, 62, 100);
        w.Channel(t, 1440, 0x90, 64, 100);
        // Up to tick 960 a quarter is 500 ms, so tick 960 falls at 1000 ms. After it a quarter is
        // 250 ms, so 480 more ticks add 250 ms, giving 1250. Tempo data is listed as its three
        // value bytes, without the length byte.
        cases.push_back({"a tempo of 500000 at 0 changes nothing; a change at 960 only what follows", w.Bytes(),
                         {"0/0: ff 51 07 a1 20", "480/500: 90 3c 64", "960/1000: ff 51 03 d0 90", "960/1000: 90 3e 64",
                          "1440/1250: 90 40 64", "1440/1250: ff 2f"},
                         1250});
    }
    {
        TMidiWriter w(1, 96);
        int a = w.AddTrack(), b = w.AddTrack();
        w.Channel(b, 0, 0xC1, 5);
        w.Channel(a, 0, 0xC0, 3);
        w.Channel(b, 48, 0x91, 70, 90);
        w.Channel(a, 96, 0x90, 60, 90);
        // At division 96 with the default tempo, 48 ticks are 250 ms and 96 ticks are 500 ms. At
        // tick 0, track a's program change comes first although b's was written first. Each track
        // contributes its own end of track.
        cases.push_back({"format 1: tracks merged by tick, then reading order", w.Bytes(),
                         {"0/0: c0 03", "0/0: c1 05", "48/250: 91 46 5a", "48/250: ff 2f", "96/500: 90 3c 5a",
                          "96/500: ff 2f"},
                         500});
    }
    // The second event has no status byte, so the previous 0x90 is reused. The listing shows it
    // expanded to three bytes with velocity 0.
    cases.push_back({"running status: a note on and its note off", RawTrack(std::string("\x00\x90\x3C\x40\x00\x3C\x00\x00\xFF\x2F\x00", 11)),
                     {"0/0: 90 3c 40", "0/0: 90 3c 00", "0/0: ff 2f"}, 0});
    {
        // 0x81 0x48 is a variable-length quantity: 1 × 128 + 72 = 200, covering the 199 data bytes
        // and the closing F7. The listed event shows F0 and those bytes, but not the length.
        std::string body("\x00\xF0\x81\x48", 4);  // a length of 200 in two bytes
        body += std::string(199, '\x11') + "\xF7";
        // Delta 0x60 is 96 ticks, one quarter at division 96, which is 500 ms.
        body += std::string("\x60\x90\x40\x50\x00\xFF\x2F\x00", 8);
        std::string sysex = "f0";
        for (int i = 0; i < 199; ++i) sysex += " 11";
        sysex += " f7";
        cases.push_back({"a system-exclusive event of 200 bytes, then a note", RawTrack(body, 96),
                         {"0/0: " + sysex, "96/500: 90 40 50", "96/500: ff 2f"}, 500});
    }
    for (const Case& c : cases) {
        TMidiV song;
        song.Parse(c.file);
        // The Damage() text is printed with the case whenever a file meant to be sound reports a
        // fault.
        EXPECT_TRUE(song.Damage().empty()) << c.what << ": " << song.Damage();
        EXPECT_EQ(Listing(song), c.events) << c.what;
        EXPECT_EQ(song.Length(), c.length) << c.what;
    }
}

TEST(MidiParser, ClassesOfEvents) {
    struct Case {
        std::string data;
        MidiEventKind kind;
        int cls;
    } cases[] = {{"\x90\x3C\x40", MK_CHANNEL, MC_NOTEON},
                 {std::string("\x90\x3C\x00", 3), MK_CHANNEL, MC_NOTEOFF},
                 {std::string("\x80\x3C\x00", 3), MK_CHANNEL, MC_NOTEOFF},
                 {"\xA0\x3C\x10", MK_CHANNEL, MC_KEYPRESSURE},
                 {"\xB3\x07\x64", MK_CHANNEL, MC_CONTROL},
                 {"\xC9\x05", MK_CHANNEL, MC_PROGRAM},
                 {"\xD0\x05", MK_CHANNEL, MC_CHANPRESSURE},
                 {std::string("\xE0\x00\x40", 3), MK_CHANNEL, MC_PITCHBEND},
                 {std::string("\xF0\x41\x10\x42\x12\x40\x00\x7F\x00\x41\xF7", 11), MK_SYSEX, MC_GSRESET},
                 {std::string("\xF0\x7E\x7F\x09\x01\xF7", 6), MK_SYSEX, MC_OTHER},
                 {"\xFF\x51\x07\xA1\x20", MK_META, MC_TEMPO},
                 {std::string("\xFF\x00", 2), MK_META, MC_TEXT0},
                 {"\xFF\x03name", MK_META, MC_TEXT0 + 3},
                 {"\xFF\x2F", MK_META, MC_ENDOFTRACK},
                 {"\xFF\x52", MK_META, MC_META52},
                 {"\xFF\x58\x04\x02\x18\x08", MK_META, MC_TIMESIG},
                 {std::string("\xFF\x59\x00\x00", 4), MK_META, MC_KEYSIG},
                 {"\xFF\x7F", MK_META, MC_OTHER}};
    // A note on with velocity 0 classifies as a note off. Text metas map to MC_TEXT0 plus their
    // type byte, so type 3 gives MC_TEXT0 + 3. Metas with no data after the type still classify.
    for (const auto& c : cases) EXPECT_EQ(TMidiV::ClassOf(c.data, c.kind), c.cls) << Hex(c.data);
}

TEST(MidiParser, ChannelVolumesComeBeforeTheFirstNoteUnlessTheSongHasThem) {
    TMidiWriter w(0, 480);
    int t = w.AddTrack();
    w.Channel(t, 0, 0xC0, 1);
    w.Note(t, 240, 0, 60, 100, 240);
    TMidiV song;
    song.Parse(w.Bytes());
    // The file gives four events: program, note on, note off and end of track. To these the parser
    // adds one volume per channel, B0+channel 07 127 at 0 ms, after the program change and before
    // the first note.
    ASSERT_EQ(song.Events().size(), 4u + 16u);
    EXPECT_EQ(Hex(song.Events()[0].data), "c0 01");
    for (int c = 0; c < 16; ++c) {
        const TMidiMsgEvent& e = song.Events()[1 + static_cast<size_t>(c)];
        EXPECT_EQ(Hex(e.data), Hex(std::string{static_cast<char>(0xB0 + c), 7, 127}));
        EXPECT_EQ(e.ms, 0);
    }
    EXPECT_EQ(Hex(song.Events()[17].data), "90 3c 64");
    // The note runs from tick 240 to 480, which is 250 to 500 ms, so the length is 500.
    EXPECT_EQ(song.Length(), 500);

    TMidiWriter w2(0, 480);
    t = w2.AddTrack();
    w2.Channel(t, 0, 0xB0, 7, 90);
    w2.Note(t, 0, 0, 60, 100, 10);
    // Parsing again replaces the earlier song. This file sets controller 7 itself, so no volumes
    // are inserted and only its own four events remain.
    song.Parse(w2.Bytes());
    EXPECT_EQ(song.Events().size(), 4u);
}

TEST(MidiParser, NotASongAndDamagedSongs) {
    TMidiV song;
    // A file that does not start with a MIDI header is not reported as damaged. It yields an empty
    // song holding only the inserted volumes.
    song.Parse("RIFF....");
    EXPECT_EQ(song.Events().size(), 16u);  // the volumes only
    EXPECT_EQ(song.Length(), 0);
    EXPECT_TRUE(song.Damage().empty());
    TMidiWriter w(0, 480);
    int t = w.AddTrack();
    w.Note(t, 0, 0, 60, 100, 480);
    const std::string good = w.Bytes();
    // Each case breaks one rule: a chunk cut short, a data byte with no status to reuse, a
    // variable-length number over four bytes, a zero division, or a 14-byte header whose announced
    // track never follows. Each must leave damage text and no events beyond the 16 volumes.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"cut inside the track", good.substr(0, good.size() - 3)},
                 {"a data byte before any status", RawTrack(std::string("\x00\x3C\x40\x00\xFF\x2F\x00", 7))},
                 {"a length of five bytes", RawTrack(std::string("\x00\xFF\x01\x81\x81\x81\x81\x01", 8))},
                 {"division 0", RawTrack(std::string("\x00\xFF\x2F\x00", 4), 0)},
                 {"a track missing", good.substr(0, 14)}};
    for (const auto& c : cases) {
        song.Parse(c.bytes);
        EXPECT_FALSE(song.Damage().empty()) << c.what;
        EXPECT_EQ(song.Events().size(), 16u) << c.what;
        EXPECT_EQ(song.Length(), 0) << c.what;
    }
    // A chunk of another kind stands in a track's place.
    std::string other = good;
    // Offset 14 is the first track's tag. A chunk with an unknown tag is passed over without being
    // reported, so the song keeps no events of the file.
    other.replace(14, 4, "XTRK");
    song.Parse(other);
    EXPECT_TRUE(song.Damage().empty());
    EXPECT_EQ(song.Events().size(), 16u);
}

TEST(MidiParser, ScoresCompileToTheNotesTheyName) {
    const std::string score =
        "title \"t\"\n"
        "division 96\n"
        "tempo 120\n"
        "track \"a\" channel 2 program 5 volume 90\n"
        "  o4 l8 c d+ e-4. r8 > c ^8 [g]2 | v50 q8 a16\n";
    TMidiV song;
    // At division 96, l8 makes an eighth of 48 ticks, so c sounds at 0 and d+ at 48. e-4. is a
    // dotted quarter of 144 ticks; with r8 this puts the octave-raised c at 288. ^8 lengthens it
    // by an eighth to 384. [g]2 plays g at 384 and 432, and after the bar a16 sounds at 480 with
    // velocity 50.
    song.Parse(CompileMidiScore(score, "t.mml"));
    std::vector<std::string> notes;
    for (const TMidiMsgEvent& e : song.Events())
        if (e.cls == MC_NOTEON) notes.push_back(std::to_string(e.tick) + ":" + std::to_string(e.Byte(1)) + "/" + std::to_string(e.Byte(2)));
    EXPECT_EQ(notes, (std::vector<std::string>{"0:60/96", "48:63/96", "96:63/96", "288:72/96", "384:79/96", "432:79/96",
                                              "480:81/50"}));
    // An unknown letter inside a track, and notes written outside any track, are both refused with
    // FormatError.
    EXPECT_THROW(CompileMidiScore("track \"a\" channel 0\n  c x\n", "t.mml"), FormatError);
    EXPECT_THROW(CompileMidiScore("c d e\n", "t.mml"), FormatError);
}

namespace {

// A sequencer on a virtual clock with a recording output.
struct Seq {
    TMixer mixer;
    TVirtualAudioDevice device{mixer};
    RecordingMidi midi;
    // The player sends to the recording output and takes its time from the virtual device, so
    // AdvanceTo alone drives playback.
    TMidiPlayV player{&midi, device.Clock(), device.Driver()};
    void Load(const std::string& bytes) {
        player.Load(bytes);
        // Messages sent while opening the device are taken and dropped, so Sent() shows only what
        // playing sends.
        player.OpenDevice(-1);
        midi.Take();
    }
    // Each recorded line is the send time in ms followed by the bytes. Lines containing controller
    // 0x7B with value 0 are filtered out.
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        for (std::string& l : midi.Take())
            if (l.find(" 7b 00") == std::string::npos) out.push_back(l);  // all notes off aside
        return out;
    }
};

std::string Song() {
    TMidiWriter w(0, 480);
    int t = w.AddTrack();
    w.Channel(t, 0, 0xC0, 5);
    w.Channel(t, 0, 0xB0, 7, 100);
    w.Note(t, 480, 0, 60, 90, 480);       // 500 … 1000 ms
    w.Channel(t, 1200, 0xB0, 10, 20);     // 1250 ms
    w.Note(t, 1440, 0, 64, 90, 480);      // 1500 … 2000 ms
    return w.Bytes();
}

}  // namespace

TEST(MidiSequencer, EventsGoOutAtTheirTimes) {
    Seq s;
    s.Load(Song());
    s.player.PlayFrom(0);
    // By 600 ms everything due up to 500 ms has gone; the note off due at 1000 ms has not.
    s.device.AdvanceTo(600);
    // Each message carries the moment it was meant for, whatever tick sent it.
    EXPECT_EQ(s.Sent(), (std::vector<std::string>{"0 c0 05 00", "0 b0 07 64", "500 90 3c 5a"}));
    EXPECT_EQ(s.player.GetPosition(), 600);
    s.device.AdvanceTo(2100);
    EXPECT_EQ(s.Sent(), (std::vector<std::string>{"1000 90 3c 00", "1250 b0 0a 14", "1500 90 40 5a", "2000 90 40 00"}));
    EXPECT_TRUE(s.player.IsAtEnd());
    EXPECT_TRUE(s.player.IsPlaying());  // at its end it stays playing
    // The length is the time of the last event, the end of track at 2000 ms.
    EXPECT_EQ(s.player.GetLength(), 2000);
}

TEST(MidiSequencer, SeekingChasesEverythingButNotes) {
    Seq s;
    s.Load(Song());
    s.device.AdvanceTo(100);
    // The device stands at 100 ms when the seek is made, so the chased program and volume are
    // stamped 100.
    s.player.PlayFrom(1400);
    // The last event before 1400 ms is the pan of 1250 ms: what comes
    // before it is sent at once, but no note; playing goes on from there.
    EXPECT_EQ(s.Sent(), (std::vector<std::string>{"100 c0 05 00", "100 b0 07 64"}));
    // Play resumes at the note off of 1000 ms, the last event before the pan. Device time 100
    // therefore stands for song time 1000.
    EXPECT_EQ(s.player.GetPosition(), 1000);
    s.device.AdvanceTo(400);
    // The pan at song time 1250 goes out at 100 + (1250 − 1000) = 350.
    EXPECT_EQ(s.Sent(), (std::vector<std::string>{"350 b0 0a 14"}));
    // Back to the start: everything again from there.
    s.player.PlayFrom(0);
    EXPECT_EQ(s.player.GetPosition(), 0);
    EXPECT_EQ(s.player.PlayIndex(), 0);
    // Beyond the last event: from the first.
    s.player.PlayFrom(99999);
    EXPECT_EQ(s.player.PlayIndex(), 0);
}

TEST(MidiSequencer, LoopAndMasterScaling) {
    Seq s;
    s.Load(Song());
    s.player.SetLoop(true);
    s.player.SetMaster(7, 50);
    s.player.PlayFrom(0);
    s.device.AdvanceTo(2015);
    auto sent = s.Sent();
    // By 2015 ms the first round's seven events have gone: program, volume, two note ons, two note
    // offs and the pan.
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[1], "0 b0 07 32");  // 100 × 50 %
    EXPECT_FALSE(s.player.IsAtEnd());
    s.device.AdvanceTo(2700);
    sent = s.Sent();
    // Round again: from the first event (the end of track came at 2000).
    ASSERT_GE(sent.size(), 3u);
    // The end of track at 2000 sends play back to the first event, which goes out at 2010. The
    // note on 500 ms into the song follows at 2510.
    EXPECT_EQ(sent[0], "2010 c0 05 00");
    EXPECT_EQ(sent[2], "2510 90 3c 5a");
    // While playing, a new master goes out on all sixteen channels.
    s.player.SetMaster(7, 100);
    sent = s.Sent();
    ASSERT_EQ(sent.size(), 16u);
    // Channel 0 gets 100, the last volume the song sent, now at full master. Channel 1 gets 127,
    // its inserted default.
    EXPECT_EQ(sent[0], "2700 b0 07 64");
    EXPECT_EQ(sent[1], "2700 b1 07 7f");
    s.player.Stop();
    EXPECT_FALSE(s.player.IsPlaying());
}

TEST(MidiSequencer, AFloodOfEventsAtOneMomentGoesOutAFewHundredATick) {
    // 20000 notes on and off at one tick, in running status.
    std::string body("\0\x90\x3c\x40\0\x3c\0", 7);
    // Every pair after the first relies on running status, giving 20000 channel events at tick 0.
    for (int i = 1; i < 10000; ++i) body += std::string("\0\x3c\x40\0\x3c\0", 6);
    body += std::string("\0\xff\x2f\0", 4);
    Seq s;
    s.Load(RawTrack(body));
    const size_t events = s.player.Events().size() - 1;  // all but the end of the track
    s.player.PlayFrom(0);
    s.device.AdvanceTo(10);  // one tick
    // Of the events due at once, only kMaxEventsPerTick go out in the first 10 ms tick.
    EXPECT_EQ(s.Sent().size(), static_cast<size_t>(TMidiPlayV::kMaxEventsPerTick));
    // The rest in the ticks after, in order, none lost.
    size_t total = TMidiPlayV::kMaxEventsPerTick;
    std::string last;
    // The 5000 ms bound ends the loop even if events went missing. Each later tick must also stay
    // within the limit.
    for (int ms = 20; total < events && ms < 5000; ms += 10) {
        s.device.AdvanceTo(ms);
        auto sent = s.Sent();
        EXPECT_LE(sent.size(), static_cast<size_t>(TMidiPlayV::kMaxEventsPerTick));
        total += sent.size();
        if (!sent.empty()) last = sent.back();
    }
    EXPECT_EQ(total, events);
    ASSERT_GE(last.size(), 9u);
    // The last message is the final note off, expanded from running status, so order held to the
    // end.
    EXPECT_EQ(last.substr(last.size() - 9), " 90 3c 00");
    EXPECT_TRUE(s.player.IsAtEnd());
}

TEST(MidiSequencer, AnEmptySongIsAtItsEndAtOnce) {
    Seq s;
    // Before anything is loaded, the player already reports its end.
    EXPECT_TRUE(s.player.IsAtEnd());
    s.Load("");
    s.player.PlayFrom(0);
    s.device.AdvanceTo(20);
    EXPECT_TRUE(s.player.IsAtEnd());
}
