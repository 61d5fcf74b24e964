// mivotool font: pixel fonts made from installed faces, looked into and
// drawn.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "data/atomic_file.hpp"
#include "data/picture_codecs.hpp"
#include "data/streams.hpp"
#include "platform/freetype_fonts.hpp"
#include "core/text_encoding.hpp"
#include "text/dummy_font_service.hpp"
#include "text/fontpixels.hpp"
#include "text/pixel_font_builder.hpp"
#include "tool.hpp"

namespace mivotool {

namespace {

using namespace mivo;

const char kHelp[] =
    "usage: mivotool font build FACE SIZE OUT.zft [--bold] [--italic] [--chars FILE] [--name NAME] [--unlisted]\n"
    "       mivotool font info FILE.zft [--glyphs]\n"
    "       mivotool font show FILE.zft TEXT OUT.png [--border N] [--shadow N]\n"
    "\n"
    "build makes a pixel font of an installed face (FACE as a game names it, for\n"
    "example \"ＭＳ ゴシック\") at a cell height of SIZE pixels, with the characters\n"
    "of the UTF-8 text FILE, or by default ASCII and every character of JIS X 0208;\n"
    "characters the face cannot show are left out. The file carries the face name\n"
    "NAME (default FACE) and is listed among a game's fonts unless --unlisted.\n"
    "info prints the header and the glyph count; --glyphs lists every glyph.\n"
    "show draws TEXT (UTF-8; \\n starts a line) with the pixel font alone, white\n"
    "on transparent, optionally bordered in black and shadowed in grey.\n";

// Parses a decimal integer that must fill the whole string and lie in lo..hi inclusive. "12x", an
// empty string, or 17 for a range of 0..16 each give a UsageError naming what and the range. A
// value beyond long is clamped by strtol and then fails the range check.
int32_t ParseCount(const std::string& s, const char* what, int32_t lo, int32_t hi) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < lo || v > hi)
        throw UsageError(std::string("bad ") + what + " '" + s + "' (" + std::to_string(lo) + ".." + std::to_string(hi) + ")");
    return int32_t(v);
}

// The parsed font command line: switches and option values, plus the remaining positional
// arguments in their order.
struct Options {
    std::vector<std::string> args;
    bool bold = false, italic = false, unlisted = false, glyphs = false;
    std::string chars, name;
    int border = 0, shadow = 0;
};

// Starts at index 1 because args[0] is the subcommand. Options that do not apply to the chosen
// subcommand are accepted and ignored.
Options Parse(const Args& args) {
    Options o;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // value steps the loop index past the option's argument, so the argument is never also
        // taken as a positional. "--name --bold" therefore sets the name to "--bold".
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--bold") o.bold = true;
        else if (a == "--italic") o.italic = true;
        else if (a == "--unlisted") o.unlisted = true;
        else if (a == "--glyphs") o.glyphs = true;
        else if (a == "--chars") o.chars = value();
        else if (a == "--name") o.name = value();
        else if (a == "--border") o.border = ParseCount(value(), "border", 0, 16);
        else if (a == "--shadow") o.shadow = ParseCount(value(), "shadow", 0, 16);
        else if (a.size() > 1 && a[0] == '-') throw UsageError("unknown option " + a);
        else o.args.push_back(a);
    }
    return o;
}

std::string CodeText(uint16_t code) {
    // Codes of 0x100 and up are two Shift_JIS bytes with the lead byte high; smaller codes are one
    // byte. Control codes below 0x20 and 0x7F give an empty string, so 0x41 prints as "A" and 0x0A
    // prints nothing.
    const std::string bytes = code >= 0x100 ? std::string{char(code >> 8), char(code & 0xFF)} : std::string(1, char(code));
    return code >= 0x20 && code != 0x7F ? SjisToUtf8(bytes) : "";
}

int Build(const Options& o) {
    if (o.args.size() != 3) throw UsageError("build takes FACE, SIZE and OUT");
    // The face name, and later the stored font name, are kept in Shift_JIS. The UTF-8 spelling is
    // used only in the error message.
    const std::string face = Utf8ToSjis(o.args[0]);
    const int32_t size = ParseCount(o.args[1], "size", 1, 1024);
    std::unique_ptr<IFontService> service = CreateFreeTypeFontService();
    if (!service->ResolveFace(face)) throw Error("\"" + o.args[0] + "\" is not an installed face");
    // Without --chars, DefaultPixelFontCodes gives the set. With it, the UTF-8 file is converted
    // to Shift_JIS and its character codes are taken.
    const std::vector<uint16_t> codes =
        o.chars.empty() ? DefaultPixelFontCodes() : CodesOfText(Utf8ToSjis(ReadFileBytes(o.chars)));
    FontRequest request = FontRequest::From(face, size, 0);
    request.bold = o.bold;
    request.italic = o.italic;
    ZftFont font = BuildPixelFont(*service, request, codes, o.name.empty() ? face : Utf8ToSjis(o.name));
    font.listed = !o.unlisted;
    WriteFileAtomically(o.args[2], WriteZft(font));
    // The glyph count can be lower than the character count, since characters the face cannot show
    // produce no glyph.
    std::printf("%s: %zu glyphs of %zu characters\n", o.args[2].c_str(), font.glyphs.size(), codes.size());
    return kOk;
}

int Info(const Options& o) {
    if (o.args.size() != 1) throw UsageError("info takes FILE");
    TPixelFontManager fonts;
    const TPixelFontSection& s = *fonts.AddFontFile(o.args[0]);
    const ZftHeader& h = s.Header();
    const ZftMetrics& m = h.metrics;
    std::printf("face \"%s\", size %d%s%s, %s\n", SjisToUtf8(h.face).c_str(), h.size, h.Bold() ? ", bold" : "",
                h.Italic() ? ", italic" : "", h.listed ? "listed" : "not listed");
    std::printf("glyphs %d, index %d bytes\n", h.glyph_count, h.index_size);
    std::printf("height %d, ascent %d, descent %d, strike-out %d at %d, underline %d at %d\n", m.height, m.ascent,
                m.descent, m.strikeout_size, m.strikeout_position, m.underline_size, m.underline_position);
    // With --glyphs, each code of the section gets a line with its character, cell size, origin
    // and advance.
    if (o.glyphs)
        for (uint16_t code : s.Codes()) {
            const ZftGlyphRecord& g = *s.Find(code);
            std::printf("  0x%04X %-2s %ux%u origin %d,%d advance %d\n", code, CodeText(code).c_str(), g.width,
                        g.height, g.origin_x, g.origin_y, g.advance_x);
        }
    return kOk;
}

int Show(const Options& o) {
    if (o.args.size() != 3) throw UsageError("show takes FILE, TEXT and OUT");
    TPixelFontManager pixels;
    const TPixelFontSection& s = *pixels.AddFontFile(o.args[0]);
    const ZftHeader& h = s.Header();
    // No installed face takes part: every character comes from the file.
    DummyFontService none;
    TFontPixelManager fonts(none, pixels);
    // Glyphs are requested in the file's own style and size, so each lookup lands on the file's
    // glyphs.
    const uint8_t style = uint8_t((h.Bold() ? kStyleBold : 0) | (h.Italic() ? kStyleItalic : 0));
    // Each glyph cell is widened, and each line made taller, by twice the border plus the shadow.
    // Size 16 with --border 1 --shadow 2 gives extra 4 and a line height of 20. The max keeps a
    // size-0 header from giving zero-height lines when extra is 0.
    const int32_t extra = 2 * o.border + o.shadow, line_height = std::max(h.size, 1) + extra;

    std::vector<std::vector<uint16_t>> lines(1);
    std::string text = o.args[1];
    // The two characters backslash and n, as typed on a command line, become a real line break
    // before conversion.
    for (size_t p; (p = text.find("\\n")) != std::string::npos;) text.replace(p, 2, "\n");
    const std::string sjis = Utf8ToSjis(text);
    std::vector<uint16_t> missing;
    // Walks the Shift_JIS string one character at a time. A two-byte character becomes a code with
    // the lead byte high, the same order CodeText and the font's lookup use.
    for (size_t i = 0; i < sjis.size();) {
        const size_t n = sjis::CharLen(sjis, i);
        const uint16_t code = n == 2 ? uint16_t(uint8_t(sjis[i]) << 8 | uint8_t(sjis[i + 1])) : uint8_t(sjis[i]);
        i += n;
        if (code == '\n') {
            lines.emplace_back();
        } else if (!s.Find(code)) {
            if (std::find(missing.begin(), missing.end(), code) == missing.end()) missing.push_back(code);
        } else {
            lines.back().push_back(code);
        }
    }
    // The width starts at 1, so text that is empty, or entirely missing from the font, still
    // yields a picture 1 pixel wide.
    int32_t width = 1;
    for (const auto& line : lines) {
        int32_t w = 0;
        for (uint16_t code : line) w += fonts.GetGlyph(code, h.face, style, h.size).Advance() + extra;
        width = std::max(width, w);
    }
    // A 32-bit colour plane and an 8-bit alpha plane of the same size, encoded together as one
    // PNG.
    TDIBX colour(width, line_height * int32_t(lines.size()), 32), alpha(width, line_height * int32_t(lines.size()), 8);
    for (size_t l = 0; l < lines.size(); ++l) {
        int32_t x = 0;
        for (size_t k = 0; k < lines[l].size(); ++k) {
            TFontPixel& g = fonts.GetGlyph(lines[l][k], h.face, style, h.size);
            const int32_t advance = g.Advance() + extra;
            // Each glyph is drawn white with a black border and a grey shadow. The last two
            // arguments tell DrawGlyph whether the glyph starts or ends its line.
            g.DrawGlyph(colour, alpha, MakeRect(x, int32_t(l) * line_height, advance, line_height), 0xFFFFFF, 0,
                        0x808080, o.border, o.shadow, k == 0, k + 1 == lines[l].size());
            x += advance;
        }
    }
    WriteFileAtomically(o.args[2], EncodePng(colour.Bitmap(), &alpha.Bitmap()));
    // The picture is written even when characters are missing. They are listed on stderr, and the
    // status stays kOk.
    if (!missing.empty()) {
        std::string list;
        for (uint16_t code : missing) list += " " + CodeText(code);
        std::fprintf(stderr, "mivotool font: %s lacks%s\n", o.args[0].c_str(), list.c_str());
    }
    return kOk;
}

// Options are parsed before the subcommand is checked, so a bad option is reported even when the
// subcommand is unknown.
int RunFont(const Args& args) {
    if (args.empty()) throw UsageError("missing subcommand");
    const Options o = Parse(args);
    if (args[0] == "build") return Build(o);
    if (args[0] == "info") return Info(o);
    if (args[0] == "show") return Show(o);
    throw UsageError("unknown subcommand '" + args[0] + "'");
}

}  // namespace

const std::vector<Command>& FontCommands() {
    static const std::vector<Command> commands = {
        {"font", "pixel fonts: build, info, show", kHelp, RunFont},
    };
    return commands;
}

}  // namespace mivotool
