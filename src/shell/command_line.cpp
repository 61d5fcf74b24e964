/*
 * Turns the player's arguments into PlayerOptions and derives from them, and from the environment,
 * the folders the player uses. ParsePlayerOptions walks the arguments once, consuming each
 * option's values as it goes and collecting everything else as data paths. Numeric values pass
 * through Count and --break through ParseBreakPoint, so a bad value fails as std::invalid_argument
 * before any game starts. DataDirectory applies the same first-path rule as DiscoverArchives. The
 * folder helpers follow the XDG variables, with HOME as the fallback.
 */
#include "shell/command_line.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/sjis.hpp"
#include "shell/break_point.hpp"

namespace mivo {

const char* PlayerUsage() {
    return "usage: mivoplayer [OPTIONS] [DATA_DIR_OR_FILE...]\n"
           "       mivoplayer /config\n\n"
           "Runs the game found in the first folder or file given (its game.dat, an\n"
           "archive appended to a program file, or loose files), or in the current\n"
           "folder. Further folders and files add their archives. /config in the place\n"
           "of the first folder asks for the settings dialog.\n\n"
           "Options:\n"
           "  --headless        no window and no sound device; the game clock advances\n"
           "                    16 ms per frame and message boxes print to stderr\n"
           "  --frames N        stop after N frame steps\n"
           "  --trace           the interpreter's trace lines on stderr\n"
           "  --print-vars      at exit, every game variable as NAME<TAB>VALUE\n"
           "  --savedir DIR     where save.dat lives\n"
           "  --screenshot FILE the screen at exit, as PNG (the window's own picture\n"
           "                    when a window is open)\n"
           "  --screenshot-every K DIR  the screen every K frames, as DIR/frameNNNNNN.png\n"
           "  --screenshot-screen FILE  the game's screen at exit as computed, before the\n"
           "                    window shows it\n"
           "  --input FILE      scripted mouse and key events by frame (headless)\n"
           "  --scale N         window size as N times the game screen (1 to 8)\n"
           "  --fullscreen      start in full screen (Alt+Enter or F11 switch)\n"
           "  --integer-scale   scale the picture by whole multiples only\n"
           "  --renderer NAME   auto, software or accelerated\n"
           "  --image-cache-mb N  pictures kept decoded after their last use, in MiB (default 64)\n"
           "  --audio-out FILE  what the mixer plays, also written to a WAVE file\n"
           "  --cd-tracks DIR   the folder of ripped CD tracks (trackNN.ogg/.flac/.wav)\n"
           "  --soundfont FILE  the SoundFont (.sf2) of the MIDI synthesizer\n"
           "  --trace-file FILE the interpreter's trace lines into FILE (dbglog.txt)\n"
           "  --break PAGE:LINE stop before that command of that page (start.zsb:12),\n"
           "                    print the call stack and the variables, and end\n"
           "  --help            this text\n"
           "  --version         the version\n\n"
           "Exit status: 0 a normal end (or a stop at the --break point), 1 the game\n"
           "could not start or an output could not be written (the message says why),\n"
           "2 bad usage, 3 a save could not be written, 4 the --break point was never\n"
           "reached. docs/command-line.md describes it all.\n";
}

namespace {
// A whole number within [lo, hi], or the usage error.
long long Count(const std::string& option, const std::string& v, long long lo, long long hi) {
    char* end = nullptr;
    long long n = std::strtoll(v.c_str(), &end, 10);
    if (v.empty() || *end || n < lo || n > hi) {
        // An upper bound of INT64_MAX reads as open-ended: "--frames x" gives "--frames needs a
        // whole number 0 or more, not x", and "--scale 9" gives "1 to 8, not 9".
        std::string range = hi == INT64_MAX ? std::to_string(lo) + " or more"
                                            : std::to_string(lo) + " to " + std::to_string(hi);
        throw std::invalid_argument(option + " needs a whole number " + range + ", not " + v);
    }
    return n;
}
}  // namespace

PlayerOptions ParsePlayerOptions(const std::vector<std::string>& args) {
    PlayerOptions o;
    // Options and data paths may be mixed in any order, and a repeated option overwrites its
    // earlier value.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // "/config" in the place of the first folder asks for the settings
        // dialog, whatever options come before it: it is never a path.
        if (o.data.empty() && sjis::SameText(a, "/config")) {
            o.config = true;
            // Returning at once ignores every argument after /config, options and paths alike.
            return o;
        }
        // Takes the next argument as this option's value and moves i past it so the loop does not
        // read it again; at the end of the list it fails instead.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            o.frames = Count(a, value(), 0, INT64_MAX);
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--print-vars") {
            o.print_vars = true;
        } else if (a == "--savedir") {
            o.savedir = value();
        } else if (a == "--screenshot") {
            o.screenshot = value();
        } else if (a == "--screenshot-screen") {
            o.screenshot_screen = value();
        } else if (a == "--screenshot-every") {
            // Takes two values in order: the interval K, then the folder.
            o.screenshot_every = Count(a, value(), 1, INT64_MAX);
            o.screenshot_dir = value();
        } else if (a == "--input") {
            o.input = value();
        } else if (a == "--scale") {
            o.scale = static_cast<int>(Count(a, value(), 1, 8));
        } else if (a == "--integer-scale") {
            o.integer_scale = true;
        } else if (a == "--fullscreen") {
            o.full_screen = true;
        } else if (a == "--renderer") {
            o.renderer = value();
            if (o.renderer != "auto" && o.renderer != "software" && o.renderer != "accelerated")
                throw std::invalid_argument("--renderer is auto, software or accelerated");
        } else if (a == "--image-cache-mb") {
            o.image_cache_mb = static_cast<int>(Count(a, value(), 0, 65536));
        } else if (a == "--audio-out") {
            o.audio_out = value();
        } else if (a == "--cd-tracks") {
            o.cd_tracks = value();
        } else if (a == "--soundfont") {
            o.soundfont = value();
        } else if (a == "--trace-file") {
            o.trace_file = value();
        } else if (a == "--break") {
            o.break_at = value();
            // Only the check matters here: the parsed result is discarded and the raw text is what
            // the options keep.
            ParseBreakPoint(o.break_at);  // refused here, before any game starts
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            throw std::invalid_argument("unknown option " + a);
        } else {
            o.data.push_back(a);
        }
    }
    return o;
}

// With no path the current folder is used; a folder stands for itself, a file for its parent, and
// an empty parent becomes ".".
std::string DataDirectory(const PlayerOptions& options) {
    namespace fs = std::filesystem;
    std::string dir = options.data.empty() ? fs::current_path().string()
                      : fs::is_directory(options.data[0]) ? options.data[0]
                                                          : fs::path(options.data[0]).parent_path().string();
    return dir.empty() ? "." : dir;
}

std::string DefaultSaveFolder(const std::string& project_utf8) {
    std::string base;
    // Only an absolute XDG_DATA_HOME counts; otherwise HOME/.local/share is used, or
    // /tmp/.local/share when HOME is unset or empty.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') {
        base = x;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    // The characters no folder name of the player's own system may hold
    // become underscores (in UTF-8 they never occur inside a character).
    static const std::string kUnsafe("\\/:,;*?\"<>|\0", 12);
    std::string name;
    // Each listed byte becomes one underscore, so "My:Game?" gives "My_Game_".
    for (char c : project_utf8) name.push_back(kUnsafe.find(c) != std::string::npos ? '_' : c);
    // An empty name, or one that would mean the same or the parent folder, becomes "_".
    if (name.empty() || name == "." || name == "..") name = "_";
    return base + "/mivoplayer/" + name;
}

std::string PicturesFolder() {
    // As with the data folder, a relative XDG_PICTURES_DIR is ignored.
    if (const char* x = std::getenv("XDG_PICTURES_DIR"); x && *x == '/') return x;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/Pictures";
}

}  // namespace mivo
