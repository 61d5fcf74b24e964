// mivotool wipe: one frame of a wipe transition between two pictures, and
// the list of kinds.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "data/atomic_file.hpp"
#include "data/picture_codecs.hpp"
#include "data/pictures.hpp"
#include "data/vuskframes.hpp"
#include "graphics/wipes.hpp"
#include "tool.hpp"

namespace mivotool {

namespace {

using namespace mivo;

const char kHelp[] =
    "usage: mivotool wipe KIND A B P OUT.png [--time T] [--p0 N] [--p1 N] [--reverse] [--mask "
    "FILE]\n"
    "                     [--seed N]\n"
    "       mivotool wipe --list\n"
    "\n"
    "Writes the frame of the change from picture A to picture B (PNG, BMP, JPEG or\n"
    "layered image, of one size) at progress P of a duration T (default 1000);\n"
    "P >= T gives B. KIND is the id or the name (WP_FADE, or the Japanese name).\n"
    "--p0, --p1 set the kind's parameters (--list shows the defaults), --reverse\n"
    "the other direction, --mask the grey picture of the mask kinds, --seed the\n"
    "order of the kinds that place pieces at random (default 1).\n"
    "--list prints one kind a line: id, name, Japanese name, P0, P1.\n";

// Base 0 lets strtoll read 0x20 as 32 and 010 as 8; an empty string, trailing text such as 12px,
// or a value outside int32 (overflow included) is a usage error naming what.
int64_t ParseInt(const std::string& s, const char* what) {
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (s.empty() || *end || v < INT32_MIN || v > INT32_MAX)
        throw UsageError(std::string("bad ") + what + " '" + s + "'");
    return v;
}

// Reads the whole file and decodes every frame; also handed to the wipe as its picture loader.
std::unique_ptr<TVuskFrameList> LoadFrames(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    return std::make_unique<TVuskFrameList>(
        LoadWholePictureFrames(bytes.data(), bytes.size(), path));
}

void LoadSurface(const std::string& path, TDIBX& surface) {
    const std::unique_ptr<TVuskFrameList> frames = LoadFrames(path);
    // A file that decodes to no frames is an Error, not a usage error; from a file with several
    // frames only frame 0 is used.
    if (frames->Count() == 0) throw Error(path + ": no picture in the file");
    CopyFrameToSurface(frames->GetFrame(0), surface);
}

int List() {
    for (const WipeKindInfo& k : WipeKinds())
        std::printf("%d\t%s\t%s\t%d\t%d\n", k.id, k.name, k.japanese, k.p0, k.p1);
    return kOk;
}

int RunWipe(const Args& args) {
    WipeFrameRequest request;
    WipeContext ctx;
    ctx.random_seed = 1;
    std::vector<std::string> files;
    bool list = false;
    // Options and positional words may be mixed in any order; value() consumes the next word and
    // throws when none is left.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        // A word of '-' then a digit, such as -5, is kept as a positional word so a negative
        // progress can be given; the checked seed becomes uint32, so -1 turns into 4294967295.
        if (a == "--list")
            list = true;
        else if (a == "--time")
            request.duration = int32_t(ParseInt(value(), "time"));
        else if (a == "--p0")
            request.p0 = int32_t(ParseInt(value(), "P0"));
        else if (a == "--p1")
            request.p1 = int32_t(ParseInt(value(), "P1"));
        else if (a == "--reverse")
            request.reverse = true;
        else if (a == "--mask")
            request.name = value();
        else if (a == "--seed")
            ctx.random_seed = uint32_t(ParseInt(value(), "seed"));
        else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9'))
            throw UsageError("unknown option " + a);
        else
            files.push_back(a);
    }
    // --list wins over everything else on the line, even when the five words are missing.
    if (list) return List();
    if (files.size() != 5) throw UsageError("wipe takes KIND A B P OUT");
    const WipeKindInfo* kind = FindWipeKind(files[0]);
    // FindWipeKind gives null when neither an id nor a name matches.
    if (!kind)
        throw UsageError("unknown kind '" + files[0] + "' (mivotool wipe --list shows them)");
    request.kind = kind->id;
    // Parsed after the kind is found, so an unknown kind is reported before a bad progress.
    request.progress = int32_t(ParseInt(files[3], "progress"));
    // Both surfaces start at 1×1; the size compare below reads what loading left in them.
    TDIBX a(1, 1, 32), b(1, 1, 32);
    LoadSurface(files[1], a);
    LoadSurface(files[2], b);
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        throw Error(files[1] + " and " + files[2] + " differ in size");
    // The wipe loads any further picture it needs with the same readers as A and B.
    ctx.load_picture = LoadFrames;
    ctx.trace = [](const std::string& line) {
        std::fprintf(stderr, "mivotool wipe: %s\n", line.c_str());
    };
    // The target takes A's size, which the check above has made equal to B's.
    TDIBX target(a.GetWidth(), a.GetHeight(), 32);
    RenderWipeFrame(request, target, a, b, ctx);
    const std::string png = EncodePng(ConvertTo24(SurfacePixels(target)));
    // The PNG is encoded in full before writing; no parent directories are created.
    WriteFileAtomically(files[4], png);
    return kOk;
}

}  // namespace

const std::vector<Command>& WipeCommands() {
    static const std::vector<Command> commands = {
        {"wipe", "one frame of a wipe transition between two pictures; the kinds", kHelp, RunWipe},
    };
    return commands;
}

}  // namespace mivotool
