// Packing folders, unpacking and verifying archives as the tool does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_fixture.hpp"
#include "data/archive_tools.hpp"
#include "data/bigstreams.hpp"
#include "data/vrfiles.hpp"
#include "test_helpers.hpp"

using namespace mivo;
namespace fs = std::filesystem;

namespace {

// The segment size of the big-file stream; the first test sizes its movie from it so the packed
// data must run past the first segment.
constexpr int64_t kSeg = TTpBigFileStream::kSegmentSize;

// Gathers report lines through the ReportLine callback that Sink returns; the callback captures
// `this`, so a Lines must outlive every call made through its sink.
struct Lines {
    std::vector<std::string> lines;
    ReportLine Sink() {
        return [this](const std::string& l) { lines.push_back(l); };
    }
    // True when any collected line contains `part` as a substring, so checks can ignore the rest
    // of a message.
    bool Has(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// Entry names in archive order, index 0 up to Count() - 1.
std::vector<std::string> Names(TVrFileCollection& a) {
    std::vector<std::string> out;
    for (int i = 0; i < a.Count(); ++i) out.push_back(a[i].Name());
    return out;
}

}  // namespace

// The movie is made sparse with truncate, so a file of kSeg + 3 bytes costs almost no disk and no
// gigabyte is written.
TEST(Pack, AFolderOverOneGiBGivesSegmentsTheReaderFinds) {
    ScratchDir dir;
    // A sparse movie just over a segment, then a small file after it.
    const std::string movie = dir.Write("game/movie.dat", "");
    ASSERT_EQ(::truncate(movie.c_str(), kSeg + 3), 0);
    dir.Write("game/zz_after.txt", "after the movie");
    const std::string out = dir / "out.dat";
    // An older, longer archive is replaced whole.
    dir.Write("out.001", "old");
    dir.Write("out.002", "old");
    Lines report;
    ASSERT_TRUE(PackFolder(dir / "game", out, report.Sink()));
    // Segments take the output's stem (out.001), not the full name (out.dat.001).
    EXPECT_TRUE(fs::exists(dir / "out.001"));
    EXPECT_FALSE(fs::exists(dir / "out.002"));
    EXPECT_FALSE(fs::exists(dir / "out.dat.001"));
    // No temporary file is left beside the archive once packing succeeds.
    for (const auto& e : fs::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

    TVrFileCollection a;
    a.Open(out);
    ASSERT_EQ(a.Count(), 2);
    // The second entry starts past the first segment, so reading it exercises the reader's step
    // into out.001.
    EXPECT_GT(a[1].offset, kSeg);
    EXPECT_EQ(a.ReadEntry(a[1]), "after the movie");
    EXPECT_EQ(a[0].size, kSeg + 3);

    // The same archive as one file (the form a DVD carries) reads the same.
    {
        // Copying out.001 onto the end of out.dat and deleting the segment gives one file with the
        // same offsets, which the reader must also accept.
        TTpBigFileStream seg1(dir / "out.001", fmOpenRead);
        TMemoryStream tail;
        seg1.CopyTo(tail, seg1.GetSize());
        int fd = ::open(out.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        // write returns ssize_t, so it is compared with the stream's byte count to catch a short
        // write.
        ASSERT_EQ(::write(fd, tail.Memory(), static_cast<size_t>(tail.Size())), tail.Size());
        ::close(fd);
        fs::remove(dir / "out.001");
    }
    TVrFileCollection one;
    one.Open(out);
    EXPECT_EQ(one.ReadEntry(one[1]), "after the movie");
    Lines verify;
    EXPECT_TRUE(VerifyArchive(one, verify.Sink(), verify.Sink()));
}

// Names ending in .tmp plus digits are treated as what a killed pack left behind.
TEST(Pack, LeftoversOfAKilledPackAreRemovedAndNeverPacked) {
    ScratchDir dir;
    dir.Write("game/start.zsb", "page");
    // The archive is written inside the folder it packs, beside what a
    // killed pack left.
    dir.Write("game/game.dat.tmp999999999", std::string(1000, 'x'));
    dir.Write("game/game.001.tmp999999999", std::string(1000, 'y'));
    Lines report;
    ASSERT_TRUE(PackFolder(dir / "game", dir / "game/game.dat", report.Sink()));
    // Both leftovers are counted in a single report line.
    EXPECT_TRUE(report.Has("removed 2 temporary files"));
    // Packed again over itself: still only the page.
    ASSERT_TRUE(PackFolder(dir / "game", dir / "game/game.dat", report.Sink()));
    TVrFileCollection a;
    a.Open(dir / "game/game.dat");
    EXPECT_EQ(Names(a), std::vector<std::string>{"start.zsb"});
}

TEST(Pack, LinksAreFollowedButNoFolderTwiceAndUnspellableNamesArePassedOver) {
    ScratchDir dir;
    dir.Write("game/a.txt", "a");
    dir.Write("game/sub/b.txt", "b");
    fs::create_directory_symlink("..", dir.path / "game/sub/up");
    fs::create_directory_symlink(".", dir.path / "game/self");
    dir.Write("game/smile\xF0\x9F\x98\x80.txt", "emoji");
    dir.Write("game/\xE9\x9F\xB3.txt", "a kanji CP932 knows");
    Lines report;
    // Packing returns false because some names were passed over, yet the archive is still written
    // with the rest.
    EXPECT_FALSE(PackFolder(dir / "game", dir / "out.dat", report.Sink()));
    // Both links point at folders already walked, so each is reported and not entered, which stops
    // the walk from looping.
    EXPECT_TRUE(report.Has("game/self: a link to a folder already walked"));
    EXPECT_TRUE(report.Has("game/sub/up: a link to a folder already walked"));
    EXPECT_TRUE(report.Has("smile\xF0\x9F\x98\x80.txt: the name has no CP932 spelling"));
    TVrFileCollection a;
    a.Open(dir / "out.dat");
    // Archive names use a backslash between parts and hold the CP932 spelling of each name.
    EXPECT_EQ(Names(a), (std::vector<std::string>{"a.txt", "sub\\b.txt", "\x89\xB9.txt"}));
}

TEST(Unpack, ABadEntryIsPassedOverAndTheRestExtracted) {
    using fixture::Entry;
    std::string arc = fixture::BuildArchive(
        {
            {"first.txt", "one", true},
            {"\x82/up", "lead byte before a slash", true},  // "?/up" once converted
            {"..\\outside.txt", "escape", true},
            {"clash", "a file", true},
            {"clash\\inner.txt", "where a folder should be", true},
            {"\x89\xB9\\last.txt", "last", true},
        },
        102);
    ScratchDir dir;
    TVrFileCollection a;
    a.Open(dir.Write("game.dat", arc));
    Lines report;
    // The result is false because entries were skipped, but every entry that can be written safely
    // is still extracted.
    EXPECT_FALSE(UnpackArchive(a, dir / "out", {}, report.Sink()));
    EXPECT_EQ(ReadFile(dir / "out/first.txt"), "one");
    // "clash" is written as a file first, so the later clash\inner.txt cannot make a folder there
    // and is skipped.
    EXPECT_EQ(ReadFile(dir / "out/clash"), "a file");
    EXPECT_EQ(ReadFile(dir / "out/\xE9\x9F\xB3/last.txt"), "last");
    EXPECT_FALSE(fs::exists(dir / "out/?"));
    EXPECT_FALSE(fs::exists(dir / "outside.txt"));
    // Exactly one report line per skipped entry, each prefixed by the archive's file name.
    ASSERT_EQ(report.lines.size(), 3u);
    EXPECT_TRUE(
        report.Has("game.dat: entry ?/up skipped: the name has bytes that are not CP932 text"));
    EXPECT_TRUE(report.Has("game.dat: entry ..\\outside.txt skipped"));
    EXPECT_TRUE(report.Has("game.dat: entry clash\\inner.txt skipped"));
}

TEST(Unpack, DamagedEntriesAreWrittenOnlyWhenForced) {
    std::string arc =
        fixture::BuildArchive({{"good.txt", "fine", true}, {"bad.txt", "damaged", true}}, 102);
    // XOR with 0x20 flips the letter case of the second-to-last byte, which lies in bad.txt's
    // data, so that entry's stored checksum no longer matches.
    arc[arc.size() - 2] ^= 0x20;  // "damagEd"
    ScratchDir dir;
    TVrFileCollection a;
    a.Open(dir.Write("game.dat", arc));
    Lines report;
    EXPECT_FALSE(UnpackArchive(a, dir / "plain", {}, report.Sink()));
    EXPECT_EQ(ReadFile(dir / "plain/good.txt"), "fine");
    EXPECT_FALSE(fs::exists(dir / "plain/bad.txt"));
    EXPECT_TRUE(report.Has("game.dat: entry bad.txt: checksum mismatch"));
    // With the force option the damaged data is written as it is, but the result stays false.
    EXPECT_FALSE(UnpackArchive(a, dir / "forced", {true}, report.Sink()));
    EXPECT_EQ(ReadFile(dir / "forced/bad.txt"), "damagEd");
    Lines verify, summary;
    // Verification sends one line per damaged entry to the first sink and a single count to the
    // second.
    EXPECT_FALSE(VerifyArchive(a, verify.Sink(), summary.Sink()));
    EXPECT_EQ(verify.lines.size(), 1u);
    EXPECT_EQ(summary.lines, std::vector<std::string>{"2 entries, 1 damaged"});
}
