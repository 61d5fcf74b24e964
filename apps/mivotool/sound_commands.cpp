// mivotool midi and sound: MIDI files looked into, rendered and written
// from scores; sounds made from descriptions.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "core/error.hpp"
#include "data/atomic_file.hpp"
#include "media/audio_device.hpp"
#include "media/media_backend.hpp"
#include "media/midi_score.hpp"
#include "media/midiplayv.hpp"
#include "media/sound_generator.hpp"
#include "media/wave_file.hpp"
#include "platform/av_backend.hpp"
#include "platform/midi_ports.hpp"
#include "tool.hpp"

namespace mivotool {

namespace {

using namespace mivo;

// Help for the midi group, handed to SoundCommands; the defaults it names (3600 s, two seconds
// after the last event) are the values RunMidi and MidiRender use.
const char kMidiHelp[] =
    "usage: mivotool midi info FILE.mid\n"
    "       mivotool midi render FILE.mid OUT.wav [--soundfont FILE.sf2] [--max-seconds N]\n"
    "       mivotool midi build SCORE.mml OUT.mid\n"
    "\n"
    "info prints format, tracks, division, events and length_ms as NAME<TAB>VALUE\n"
    "lines, as the player reads the file (the events count the sixteen channel\n"
    "volumes the player puts before the first note of a song that sets none), then\n"
    "one line per tempo: tempo<TAB>TICK<TAB>MS<TAB>MICROSECONDS_PER_QUARTER.\n"
    "render plays the file through the player's sequencer and synthesizer (the\n"
    "General MIDI SoundFont of timgm6mb-soundfont unless --soundfont) into a WAVE\n"
    "file of 44100 Hz 16-bit stereo, with two seconds after the last event. A song\n"
    "longer than --max-seconds (default 3600) is refused before anything is\n"
    "written; the file is written under a temporary name that is removed when\n"
    "the render fails or is interrupted.\n"
    "build writes a score in music macro language as a Standard MIDI File of\n"
    "format 1. A score: header lines (title \"Evening\", division 480, tempo 96,\n"
    "time 3/4), then one part per line beginning 'track \"NAME\" channel N program\n"
    "N volume N pan N' with notes c d e f g a b (+ # sharp, - flat, a length after:\n"
    "4 a quarter, 8 an eighth, dots lengthen), r rests, ^ ties, o4 octave, > <\n"
    "octave steps, l8 default length, v96 velocity, q7 gate, @5 program, t120\n"
    "tempo, [ ... ]3 repeats. The whole language: docs/mivotool.md, 'Sound and\n"
    "music'.\n";

// Help for the sound group; RunSound picks the encoder from the output's extension as this text
// says, and refuses any other extension.
const char kSoundHelp[] =
    "usage: mivotool sound build SOURCE.snd OUT.wav|OUT.ogg\n"
    "\n"
    "Makes a sound from a description of tones and noise: a 16-bit WAVE file, or\n"
    "Ogg Vorbis for .ogg. The same description always gives the same file. A\n"
    "description has the lines 'rate 44100', 'channels 1|2', 'length MS', then\n"
    "one line per sound:\n"
    "  tone at=MS len=MS wave=sine|square|triangle|saw freq=HZ [to=HZ] amp=0..1\n"
    "       [attack=MS] [release=MS] [pan=-1..1]\n"
    "  noise at=MS len=MS amp=0..1 [attack=MS] [release=MS] [pan=-1..1] [seed=N]\n"
    "The whole format: docs/mivotool.md, 'Sound and music'.\n";

// A Standard MIDI File's bytes; anything else is refused by name (the
// player's reader takes any bytes as a song without notes).
std::string ReadMidiFile(const std::string& file) {
    // ReadFileBytes raises an Error naming the file when it cannot be read, so only the leading
    // bytes are checked here.
    std::string bytes = ReadFileBytes(file);
    // compare at position 0 also fails for files shorter than four bytes, empty ones included, so
    // they get the same message.
    if (bytes.compare(0, 4, "MThd") != 0)
        throw Error(file + ": not a MIDI file (a Standard MIDI File starts with MThd)");
    return bytes;
}

int MidiInfo(const std::string& file) {
    const std::string bytes = ReadMidiFile(file);
    TMidiV song;
    // Parse records problems in Damage() rather than failing; any non-empty text there stops the
    // command before anything is printed.
    song.Parse(bytes);
    if (!song.Damage().empty()) throw Error(file + ": damaged MIDI data: " + song.Damage());
    // Five NAME<TAB>VALUE lines in a fixed order; events is the size of the player's event list,
    // so it can count more than the file holds.
    std::printf("format\t%d\ntracks\t%d\ndivision\t%d\nevents\t%zu\nlength_ms\t%d\n", song.Format(), song.TrackCount(),
                song.Division(), song.Events().size(), song.Length());
    // One line per tempo map entry, in the map's order: the tick, the millisecond it falls on, and
    // microseconds per quarter note.
    for (const TMidiTempo& t : song.TempoMap()) std::printf("tempo\t%d\t%d\t%d\n", t.tick, t.ms, t.us_per_quarter);
    return kOk;
}

// The temporary file of a render in progress, for the signal handler.
char g_render_temp[4096];

// Interrupted (Ctrl-C, a kill, a file grown past its limit): the temporary
// file goes, then the signal does what it would have done.
extern "C" void RemoveRenderTemp(int sig) {
    // The handler reads only this fixed array and calls unlink; an empty first byte means no
    // render is in progress.
    if (g_render_temp[0]) ::unlink(g_render_temp);
    // Resetting to the default action before raising ends or stops the process as the signal
    // normally would, instead of entering this handler again.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// The temporary file is removed on any way out: an error, a signal.
struct RenderTemp {
    std::string path;
    // Set true only after the rename to the final name; until then the destructor deletes path.
    bool keep = false;
    explicit RenderTemp(std::string p) : path(std::move(p)) {
        // A path of 4096 bytes or more cannot fit the array with its terminator, so no handlers
        // are installed for it, though the destructor still removes the file.
        if (path.size() < sizeof g_render_temp) {
            std::snprintf(g_render_temp, sizeof g_render_temp, "%s", path.c_str());
            // Besides interrupts and termination, SIGXFSZ and SIGPIPE are covered, raised by a
            // write past a file-size limit or to a closed pipe.
            for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGPIPE})
                std::signal(sig, RemoveRenderTemp);
        }
    }
    ~RenderTemp() {
        // Restores the default action of all six signals whether or not the constructor installed
        // handlers, then clears the path the handler reads.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGPIPE})
            std::signal(sig, SIG_DFL);
        g_render_temp[0] = 0;
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of a destructor that
        // may be running because of another exception.
        if (!keep) std::filesystem::remove(path, ec);
    }
};

int MidiRender(const std::string& file, const std::string& out, const std::string& soundfont,
               int64_t max_seconds) {
    const std::string bytes = ReadMidiFile(file);
    TMixer mixer;
    TVirtualAudioDevice device(mixer);
    std::string problem;
    // The callback keeps only the last line reported, used below as the error when the device
    // cannot be opened.
    TSynthPorts ports(mixer, soundfont, false, [&](const std::string& line) { problem = line; });
    TMidiPlayV player(&ports, device.Clock(), device.Driver());
    player.Load(bytes);
    // The damage check runs before any temporary file exists, so a damaged song leaves nothing on
    // disk.
    if (!player.Damage().empty()) throw Error(file + ": damaged MIDI data: " + player.Damage());
    // RunMidi caps max_seconds at 1,000,000,000, so this product fits int64; the default 3600
    // gives 3,600,000 ms.
    const int64_t max_ms = max_seconds * 1000;
    if (player.GetLength() > max_ms)
        throw Error(file + ": the song lasts " + std::to_string(player.GetLength() / 1000) +
                    " s, more than " + std::to_string(max_seconds) +
                    " s; nothing is written (give --max-seconds to render it)");
    // Recorded under a temporary name and renamed when complete.
    RenderTemp temp(out + ".tmp" + std::to_string(::getpid()));
    TWaveRecorder recorder(temp.path);
    // Every block the mixer renders while the device is advanced is appended to the WAVE file.
    mixer.tap = [&](const int16_t* frames, int count) { recorder.Write(frames, count); };
    // On failure the last reported line, if any, becomes the error, and RenderTemp's destructor
    // deletes the partial file.
    if (!player.OpenDevice(-1)) throw Error(problem.empty() ? "the synthesizer cannot be opened" : problem);
    player.SendReset();
    player.PlayFrom(0);
    // Events crowded into one moment go out late: the render still ends at
    // the limit.
    int64_t t = 0;
    while (!player.IsAtEnd() && t < max_ms) device.AdvanceTo(t += 100);
    // Still playing at the limit: the file is kept, only shortened, and a warning goes to stderr.
    if (!player.IsAtEnd())
        std::fprintf(stderr, "mivotool midi: %s: cut at %lld s (--max-seconds)\n", file.c_str(),
                     static_cast<long long>(max_seconds));
    // Two more seconds of virtual time let the last notes release and decay into the file.
    device.AdvanceTo(t + 2000);
    player.CloseDevice();
    // Closed before the rename, so the file under its final name is complete.
    recorder.Close();
    // If rename throws, keep stays false and the temporary file is removed.
    std::filesystem::rename(temp.path, out);
    temp.keep = true;
    // The length comes from frames written, not from the song: frames × 1000 / kMixRate, so 3 ×
    // kMixRate frames print 3000 ms.
    std::printf("%s: %lld ms\n", out.c_str(), static_cast<long long>(recorder.FramesWritten() * 1000 / kMixRate));
    return kOk;
}

int RunMidi(const Args& args) {
    // args[0] is the subcommand; the loop starts at 1, so options may come before, between or
    // after the file names.
    if (args.empty()) throw UsageError("missing subcommand");
    std::vector<std::string> rest;
    std::string soundfont = kDefaultSoundFont;
    int64_t max_seconds = 3600;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--soundfont") {
            if (i + 1 >= args.size()) throw UsageError("--soundfont needs a file");
            soundfont = args[++i];
        } else if (args[i] == "--max-seconds") {
            size_t used = 0;
            try {
                // stoll reports how many characters it used: "90s" uses 2 of 3 and is refused
                // below; a non-numeric or out-of-range value throws, which sets used to 0.
                if (i + 1 < args.size()) max_seconds = std::stoll(args[i + 1], &used);
            } catch (const std::exception&) {
                used = 0;
            }
            // The upper bound keeps max_seconds * 1000 within int64 in MidiRender.
            if (i + 1 >= args.size() || used != args[i + 1].size() || max_seconds < 1 ||
                max_seconds > 1000000000)
                throw UsageError("--max-seconds needs a number of seconds, 1 or more");
            ++i;
        } else {
            rest.push_back(args[i]);
        }
    }
    // Dispatch needs both the subcommand and the exact count of non-option words; any other case
    // falls through to the usage error.
    if (args[0] == "info" && rest.size() == 1) return MidiInfo(rest[0]);
    if (args[0] == "render" && rest.size() == 2)
        return MidiRender(rest[0], rest[1], soundfont, max_seconds);
    if (args[0] == "build" && rest.size() == 2) {
        // The score is compiled in full before WriteFileAtomically is called; no parent
        // directories are made here, unlike RunSound.
        WriteFileAtomically(rest[1], CompileMidiScore(ReadFileBytes(rest[0]), rest[0]));
        return kOk;
    }
    throw UsageError("expected info FILE, render FILE OUT.wav or build SCORE OUT.mid");
}

int RunSound(const Args& args) {
    // Exactly three words: build, the description and the output.
    if (args.size() != 3 || args[0] != "build") throw UsageError("expected 'build SOURCE OUT'");
    const TGeneratedSound s = GenerateSound(ReadFileBytes(args[1]), args[1]);
    // samples interleaves the channels, so 88,200 samples in 2 channels are 44,100 frames, the
    // count the Vorbis encoder takes.
    const size_t frames = s.samples.size() / static_cast<size_t>(s.channels);
    const std::string ext = LowerExtension(args[2]);
    std::string bytes;
    // The extension is compared as LowerExtension returns it, so the output's name alone picks Ogg
    // Vorbis or 16-bit PCM WAVE.
    if (ext == ".ogg")
        bytes = EncodeOggVorbis(s.samples.data(), frames, s.channels, s.rate, 0.4f);
    else if (ext == ".wav")
        bytes = EncodeWaveFile(WAVE_FORMAT_PCM, s.channels, s.rate, 16, s.samples);
    else
        throw UsageError("the output is a .wav or an .ogg file");
    std::filesystem::path p(args[2]);
    // Missing directories on the output path are created first; a bare file name has no parent and
    // skips this.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    WriteFileAtomically(args[2], bytes);
    return kOk;
}

}  // namespace

const std::vector<Command>& SoundCommands() {
    // Built once on the first call and returned by reference for the command table.
    static const std::vector<Command> commands = {
        {"midi", "MIDI files: info, render through the synthesizer, build from a score", kMidiHelp, RunMidi},
        {"sound", "make a sound from a description of tones", kSoundHelp, RunSound},
    };
    return commands;
}

}  // namespace mivotool
