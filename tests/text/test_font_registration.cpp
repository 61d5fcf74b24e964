// Start-up registration of a game's pixel fonts from its archives and its
// loose-file folder, and the font settings of the player's settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/error.hpp"
#include "data/bigstreams.hpp"
#include "font_fixtures.hpp"
#include "text/font_aliases.hpp"
#include "text/font_registration.hpp"
#include "zft_fixtures.hpp"

using namespace mivo;
using namespace mivo::testing;
namespace fs = std::filesystem;

namespace {

// Each test gets its own directory under the system temporary folder, named from the run's random
// seed and the test's name, so tests in one run never share files; everything written there lives
// only as long as the Scratch object.
class Scratch {
public:
    Scratch() : dir_(fs::temp_directory_path() / ("font-registration-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        // Clearing first keeps files left by an earlier run with the same seed and test name from
        // leaking into this one.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~Scratch() { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        // Parent folders are created on demand so nested names such as "data/sub/deeper/b.ZFT" can
        // be written in one call.
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

private:
    fs::path dir_;
};

// The SmallFont fixture with only its face and size replaced, so two calls with the same face and
// the default size 16 give fonts that match in face, size and style and count as duplicates.
std::string FontBytes(const std::string& face, int32_t size = 16) {
    ZftFont f = SmallFont();
    f.face = face;
    f.size = size;
    return WriteZft(f);
}

// An archive file of (name, bytes) entries, written by the project's writer.
void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    TVrFileCollection a;
    // Each entry is created in memory and its bytes set directly, so the archive needs no files on
    // disk before it is saved.
    for (const auto& [name, bytes] : entries) a.AddInMemory(name).data->Bytes() = bytes;
    TTpBigFileStream out(path, fmCreate);
    ASSERT_TRUE(a.SaveTo(out));
}

}  // namespace

// Of the five entries only "one.zft" and "TWO.ZFT" are registered: the extension matches in any
// case, a second font with the same face, size and style is refused, one in a subfolder is
// ignored, and a text file is skipped.
TEST(PixelFontRegistration, RootFontsOfAnAddedArchive) {
    Scratch s;
    WriteArchive(s.Path("game.dat"), {{"one.zft", FontBytes("One")},
                                      {"TWO.ZFT", FontBytes("Two")},
                                      {"same.zft", FontBytes("One")},  // same face, size and style: refused
                                      {"fonts\\deep.zft", FontBytes("Deep")},  // not in the root
                                      {"readme.txt", "text"}});
    TVrFileManager files;
    TPixelFontManager fonts;
    std::vector<std::string> working;
    {
        // The working copies belong to this object, which is scoped to the braces so that its
        // destruction can be checked after them.
        TFontTempFiles temp;
        int accepted = -1;
        // The callback runs inside AddArchive; starting at -1 shows whether it ran at all, and
        // then it holds the count of fonts accepted.
        files.on_archive_added = [&](TVrFileCollection* a) { accepted = RegisterArchivePixelFonts(files, a, fonts, temp); };
        ASSERT_EQ(files.AddArchive(s.Path("game.dat")), 0);
        EXPECT_EQ(accepted, 2);
        EXPECT_EQ(fonts.Count(), 2);
        ASSERT_NE(fonts.FindSection("One", 16, 0), nullptr);
        ASSERT_NE(fonts.FindSection("Two", 16, 0), nullptr);
        EXPECT_EQ(fonts.FindSection("Deep", 16, 0), nullptr);
        working = temp.Files();
        ASSERT_EQ(working.size(), 2u) << "the refused copy is deleted at once";
        for (const std::string& w : working) {
            EXPECT_TRUE(fs::exists(w));
            // rfind with position 0 only matches at the start, so this checks that each working
            // copy's name begins with "font".
            EXPECT_EQ(fs::path(w).filename().string().rfind("font", 0), 0u);
        }
        // The glyphs are read from the working copies.
        TDIBX pic(0, 0, 8);
        ZftGlyphRecord rec;
        ZftMetrics m;
        // A glyph of "Two" can be loaded only if its working copy is still open and readable.
        EXPECT_TRUE(fonts.LoadGlyph("Two", 16, 0, 'A', pic, rec, m));
    }
    // The destructor of the temporary-file list has run by now, so every working copy must be
    // gone.
    for (const std::string& w : working) EXPECT_FALSE(fs::exists(w)) << "deleted at exit";
}

// Setting the loose folder reports it through the same callback, and the search reaches any depth:
// "sub/deeper/b.ZFT" is found, while "c.zft.txt" is not taken as a font.
TEST(PixelFontRegistration, EveryFontBelowTheLooseFileFolder) {
    Scratch s;
    s.Write("data/a.zft", FontBytes("A"));
    s.Write("data/sub/deeper/b.ZFT", FontBytes("B"));
    s.Write("data/c.zft.txt", "not a font");
    TVrFileManager files;
    TPixelFontManager fonts;
    TFontTempFiles temp;
    files.on_archive_added = [&](TVrFileCollection* a) { RegisterArchivePixelFonts(files, a, fonts, temp); };
    files.SetLooseDirectory(s.Path("data"));
    EXPECT_EQ(fonts.Count(), 2);
    EXPECT_NE(fonts.FindSection("B", 16, 0), nullptr);
    // Two copies for two fonts, while the original files stay in place.
    EXPECT_EQ(temp.Files().size(), 2u) << "copies: the game's own files are never deleted";
    EXPECT_TRUE(fs::exists(s.Path("data/a.zft")));
    // An empty archive (the one that receives restored files) has none.
    EXPECT_EQ(RegisterArchivePixelFonts(files, &files.Archive(files.AddEmptyArchive()), fonts, temp), 0);
}

// Overwriting one byte of a valid font makes it fail to load, and the error must be a FormatError
// whose message starts with the entry's name, a CR LF, then the damaged-font message.
TEST(PixelFontRegistration, ADamagedFontIsAnErrorNamingItAsTheGameDoes) {
    Scratch s;
    std::string bad = FontBytes("Bad");
    bad[3] = 'x';
    WriteArchive(s.Path("game.dat"), {{Sjis("フォント.zft"), bad}});
    TVrFileManager files;
    TPixelFontManager fonts;
    TFontTempFiles temp;
    ASSERT_EQ(files.AddArchive(s.Path("game.dat")), 0);
    try {
        RegisterArchivePixelFonts(files, &files.Archive(0), fonts, temp);
        ADD_FAILURE() << "accepted";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("フォント.zft\r\nフォントファイルが破壊されています", 0), 0u) << e.what();
    }
    // An empty list shows the copy made for the damaged font was removed before the error left the
    // call.
    EXPECT_TRUE(temp.Files().empty()) << "its working copy is gone";
}

// Settings keys match an entry in UTF-8 or CP932, values are comma-separated lists that are
// trimmed with empty items dropped, an empty value removes the entry, a new trimmed key adds one,
// and an empty key is ignored.
TEST(FontAliasSettings, FaceNamesInEitherEncodingWithListsOfTargets) {
    FontAliasTable t = FontAliasTable::Defaults();
    ASSERT_EQ(t.Entries().size(), 4u);
    EXPECT_EQ(t.Find(kPMinchoFace)->targets, std::vector<std::string>{"IPAPMincho"});
    t.ApplySettings({
        {"ＭＳ ゴシック", " IPAMincho , /fonts/my.ttf,, "},   // UTF-8 key
        {Sjis("ＭＳ 明朝"), "Noto Serif CJK JP"},          // CP932 key
        {"ＭＳ Ｐ明朝", ""},                               // removed
        {"  Arial  ", "DejaVu Sans"},                       // a face of its own
        {"", "ignored"},
    });
    // " IPAMincho , /fonts/my.ttf,, " yields two targets: spaces trimmed, the two empty items
    // dropped.
    EXPECT_EQ(t.Find(kGothicFace)->targets, (std::vector<std::string>{"IPAMincho", "/fonts/my.ttf"}));
    EXPECT_EQ(t.Find(kMinchoFace)->targets, std::vector<std::string>{"Noto Serif CJK JP"});
    EXPECT_EQ(t.Find(kPMinchoFace), nullptr);
    // Looked up as "ARIAL" and "arial" after being set as "  Arial  ", so lookup ignores case and
    // surrounding spaces.
    ASSERT_NE(t.Find("ARIAL"), nullptr);
    EXPECT_EQ(t.Find("arial")->targets, std::vector<std::string>{"DejaVu Sans"});
    // Four defaults, one removed and one added, leave four.
    EXPECT_EQ(t.Entries().size(), 4u);
}
