/*
 * Tests the segmented big-file stream, the atomic segmented writer, the read-ahead buffered
 * stream, range windows over streams, value serialisation and reading from pipes. Segment-sized
 * files are made sparse with ftruncate, so files of kSeg bytes and more use almost no disk. Each
 * test works in its own ScratchDir, where a stream's later segments sit beside the first file as
 * ".001", ".002" and so on. The pipe test needs a writer thread, because one pipe cannot hold all
 * of its bytes at once.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "core/error.hpp"
#include "data/atomic_file.hpp"
#include "data/bigstreams.hpp"
#include "data/streams.hpp"
#include "test_helpers.hpp"

using namespace mivo;

namespace {
// Every boundary test builds files of exactly this length, so positions a few bytes either side of
// it fall in different segments.
constexpr int64_t kSeg = TTpBigFileStream::kSegmentSize;

// A sparse first segment of exactly 1 GiB whose last bytes are known.
void MakeSparseSegment(const std::string& path, const std::string& tail) {
    // ftruncate makes the whole segment a hole, and only the tail is written, at offset kSeg -
    // tail.size(); "ABCDEFGHIJ" fills kSeg-10 through kSeg-1.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kSeg), 0);
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), kSeg - static_cast<int64_t>(tail.size())),
              static_cast<ssize_t>(tail.size()));
    ::close(fd);
}
}  // namespace

// Segment 0 keeps the given path; later segments replace the extension with a three-digit
// zero-padded index, or add one when there is no extension.
TEST(BigFileStream, SegmentNames) {
    EXPECT_EQ(TTpBigFileStream::SegmentName("dir/game.dat", 0), "dir/game.dat");
    EXPECT_EQ(TTpBigFileStream::SegmentName("dir/game.dat", 1), "dir/game.001");
    EXPECT_EQ(TTpBigFileStream::SegmentName("dir/game.dat", 12), "dir/game.012");
    EXPECT_EQ(TTpBigFileStream::SegmentName("game", 3), "game.003");
}

TEST(BigFileStream, ReadAcrossASegmentBoundary) {
    ScratchDir dir;
    // The first segment ends in "ABCDEFGHIJ"; the second holds 200 bytes cycling through 'a' to
    // 'z'.
    MakeSparseSegment(dir / "game.dat", "ABCDEFGHIJ");
    std::string second(200, 'x');
    for (int i = 0; i < 200; ++i) second[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
    dir.Write("game.001", second);

    // Opening finds game.001 beside game.dat, so the stream has two segments and a size of
    // kSeg+200.
    TTpBigFileStream s(dir / "game.dat", fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(s.SegmentCount(), 2u);
    EXPECT_EQ(s.GetSize(), kSeg + 200);
    // 100 bytes from kSeg-10 take 10 from the first segment's tail and 90 from the second, leaving
    // the position at kSeg+90.
    s.SetPosition(kSeg - 10);
    std::string buf(100, '\0');
    ASSERT_EQ(s.Read(buf.data(), 100), 100);
    EXPECT_EQ(buf.substr(0, 10), "ABCDEFGHIJ");
    EXPECT_EQ(buf.substr(10), second.substr(0, 90));
    EXPECT_EQ(s.GetPosition(), kSeg + 90);

    // Past the last segment the read is short and counts what was read.
    s.SetPosition(kSeg + 150);
    // From kSeg+150 only 50 bytes remain before kSeg+200.
    EXPECT_EQ(s.Read(buf.data(), 100), 50);

    // A position beyond the end is clamped to the size, kSeg+200.
    s.SetPosition(kSeg * 3);
    EXPECT_EQ(s.GetPosition(), kSeg + 200);
}

TEST(BigFileStream, WriteSplitsAtTheBoundaryAndCreatesTheNextSegment) {
    ScratchDir dir;
    MakeSparseSegment(dir / "big.dat", "....");
    {
        TTpBigFileStream s(dir / "big.dat", fmOpenReadWrite);
        // Of the 20 bytes written at kSeg-5, "01234" fills big.dat's last five bytes and the other
        // 15 start a newly created big.001, so big.dat stays exactly kSeg long.
        s.SetPosition(kSeg - 5);
        ASSERT_EQ(s.Write("0123456789ABCDEFGHIJ", 20), 20);
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "big.dat"), static_cast<uintmax_t>(kSeg));
    EXPECT_EQ(ReadFile(dir / "big.001"), "56789ABCDEFGHIJ");
    // Opening for creation removes every old segment.
    { TTpBigFileStream s(dir / "big.dat", fmCreate); }
    // Nothing is written after the create, and the test expects no file at all, not even an empty
    // big.dat.
    EXPECT_FALSE(std::filesystem::exists(dir / "big.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir / "big.001"));
}

TEST(BigFileStream, CreateWriteAndReadBack) {
    ScratchDir dir;
    {
        TTpBigFileStream s(dir / "out.bin", fmCreate);
        EXPECT_EQ(s.Write("hello", 5), 5);
        TMemoryStream m(" world");
        // A count of 0 copies the whole memory stream, so all 6 bytes of " world" go in.
        EXPECT_EQ(s.CopyFrom(m, 0), 6);
    }
    TTpBigFileStream r(dir / "out.bin", fmOpenRead);
    TMemoryStream m;
    // Asked for 100 bytes, CopyTo stops at the 11 the file holds.
    EXPECT_EQ(r.CopyTo(m, 100), 11);
    EXPECT_EQ(m.Bytes(), "hello world");
}

TEST(BigFileStream, AFileInOnePieceIsReadPastOneGiB) {
    // A single file longer than a segment holds everything itself; a stray
    // ".001" beside it is not its continuation.
    ScratchDir dir;
    const std::string path = dir / "movie.dat";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // One file of kSeg+100 bytes, with "past" written at kSeg+50.
    ASSERT_EQ(::ftruncate(fd, kSeg + 100), 0);
    ASSERT_EQ(::pwrite(fd, "past", 4, kSeg + 50), 4);
    ::close(fd);
    dir.Write("movie.001", "not a continuation");

    TTpBigFileStream s(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(s.SegmentCount(), 1u);
    EXPECT_EQ(s.GetSize(), kSeg + 100);
    s.SetPosition(kSeg + 48);
    char buf[100] = {};
    // Reading 10 bytes from kSeg+48 puts "past" at buf[2..5].
    ASSERT_EQ(s.Read(buf, 10), 10);
    EXPECT_EQ(std::string(buf + 2, 4), "past");
    // The position is now kSeg+58, which leaves 42 bytes before kSeg+100.
    EXPECT_EQ(s.Read(buf, 100), 42);  // up to the end of the one file
    // A window past 1 GiB reads the same bytes.
    TFileRangeStream w(path, 4, kSeg + 50, true);
    char four[4] = {};
    ASSERT_EQ(w.Read(four, 4), 4);
    EXPECT_EQ(std::string(four, 4), "past");
}

TEST(AtomicBigFile, SegmentsTakeTheirNamesOnlyWhenCommitted) {
    ScratchDir dir;
    const std::string out = dir / "game.dat";
    // An older archive of three segments.
    dir.Write("game.dat", "old 0");
    dir.Write("game.001", "old 1");
    dir.Write("game.002", "old 2");
    // A 1 MiB buffer of zeros: kSeg divided by its size gives the number of writes that fill
    // exactly one segment, so the 4-byte tail opens game.001.
    const std::string zeros(static_cast<size_t>(1) << 20, '\0');
    {
        // Interrupted: nothing of the new file is left, the old one is whole.
        AtomicBigFile f(out);
        f.Stream().Write("new", 3);
    }
    EXPECT_EQ(ReadFile(dir / "game.dat"), "old 0");
    EXPECT_EQ(ReadFile(dir / "game.002"), "old 2");
    {
        AtomicBigFile f(out);
        // Just over one segment: zeros become a hole, then a tail.
        for (int64_t i = 0; i < kSeg / static_cast<int64_t>(zeros.size()); ++i)
            ASSERT_EQ(f.Stream().Write(zeros.data(), static_cast<int64_t>(zeros.size())),
                      static_cast<int64_t>(zeros.size()));
        f.Stream().Write("tail", 4);
        // Commit gives the new segments their final names and deletes game.002, which the new
        // two-segment file no longer uses.
        f.Commit();
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "game.dat"), static_cast<uintmax_t>(kSeg));
    EXPECT_EQ(ReadFile(dir / "game.001"), "tail");
    EXPECT_FALSE(std::filesystem::exists(dir / "game.002"));  // the older, longer file's rest
    EXPECT_FALSE(std::filesystem::exists(dir / "game.dat.001"));
    // After the commit no file with ".tmp" in its name may remain.
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    // The zeros took no room on disk.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "game.dat").c_str(), &st), 0);
    // st_blocks counts 512-byte units, so less than 1 MiB allocated shows the zeros became a hole.
    EXPECT_LT(st.st_blocks * 512, int64_t{1} << 20);
}

TEST(AtomicBigFile, TemporarySegmentsAreKnownAndStaleOnesRemoved) {
    ScratchDir dir;
    const std::string out = dir / "game.dat";
    struct Case {
        std::string name;
        bool temp;
    } cases[] = {
        {"game.dat.tmp123", true}, {"game.001.tmp42", true},    {"game.017.tmp7", true},
        {"game.dat", false},       {"game.001", false},         {"game.dat.tmp", false},
        {"game.dat.tmpx1", false}, {"other.dat.tmp123", false}, {"game.000.tmp5", false},
        {"game.abc.tmp5", false},
    };
    // Accepted names are a segment name followed by ".tmp" and digits. A bare ".tmp", a non-digit
    // suffix, another base name, segment 000 and a non-numeric extension are all rejected.
    for (const auto& c : cases)
        EXPECT_EQ(AtomicBigFile::IsTempSegmentOf(out, dir / c.name), c.temp) << c.name;
    // A writer that no longer runs (no such process) leaves files that go;
    // this process's own stay.
    dir.Write("game.dat.tmp999999999", "left by a killed pack");
    dir.Write("game.001.tmp999999999", "left by a killed pack");
    // TempSuffix is this process's own suffix, so this file must survive the cleanup.
    dir.Write("game.dat" + AtomicBigFile::TempSuffix(), "ours");
    dir.Write("keep.txt", "not ours");
    // The count is 2: the dead writer's .dat and .001 temporaries. The process's own temp and
    // keep.txt are left alone.
    EXPECT_EQ(AtomicBigFile::RemoveStaleTemps(out), 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "game.dat.tmp999999999"));
    EXPECT_TRUE(std::filesystem::exists(dir / ("game.dat" + AtomicBigFile::TempSuffix())));
    EXPECT_TRUE(std::filesystem::exists(dir / "keep.txt"));
}

TEST(BuffBigStream, PutsUnreadBytesBack) {
    TTpBigMemoryStream src;
    std::string data(250000, 'q');
    src.Write(data.data(), static_cast<int64_t>(data.size()));
    src.SetPosition(1000);
    {
        // The buffered stream reads ahead kBufferSize bytes from src.
        TTpBuffBigStream b(src);
        char three[3];
        EXPECT_EQ(b.ReadBuffered(three, 3), 3);
        EXPECT_EQ(src.GetPosition(), 1000 + TTpBuffBigStream::kBufferSize);
    }
    // Destruction moves src back over the unread bytes, to 1000 + 3.
    EXPECT_EQ(src.GetPosition(), 1003);
    {
        // Reads spanning several buffer fills hand out every byte once.
        TTpBuffBigStream b(src);
        std::string all(300000, '\0');
        // Of the 300000 bytes asked for, only the 248997 that remain after position 1003 are
        // returned.
        EXPECT_EQ(b.ReadBuffered(all.data(), 300000), 250000 - 1003);
    }
    EXPECT_EQ(src.GetPosition(), 250000);
}

TEST(RangeStream, SeeksAreClampedToTheWindow) {
    TMemoryStream src(std::string("0123456789abcdefghij"));
    TRangeStream w(src, 6, 4);  // "456789"
    struct Case {
        int64_t offset;
        SeekOrigin origin;
        int64_t expect;
    } cases[] = {
        {-5, SeekOrigin::Begin, 0},  {2, SeekOrigin::Begin, 2}, {3, SeekOrigin::Current, 5},
        {9, SeekOrigin::Current, 6}, {-1, SeekOrigin::End, 5},  {4, SeekOrigin::End, 6},
        {-99, SeekOrigin::End, 0},
    };
    // The cases run in order against one stream and clamp to [0, 6]. Current +3 from 2 gives 5;
    // Current +9 gives 14, clamped to 6; End -1 gives 5; End -99 gives 0.
    for (const auto& c : cases) EXPECT_EQ(w.Seek(c.offset, c.origin), c.expect) << c.offset;
    w.Seek(4, SeekOrigin::Begin);
    char buf[10] = {};
    // From window position 4, only "89" is left.
    EXPECT_EQ(w.Read(buf, 10), 2);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(w.Read(buf, 10), 0);
    // A window does not write through to its source.
    EXPECT_EQ(w.Write("x", 1), 0);
    EXPECT_EQ(w.Size(), 6);
}

TEST(RangeStream, SizeZeroMeansToTheEndUnlessExact) {
    TMemoryStream src(std::string("0123456789"));
    // Size 0 means to the source's end: 10 - 3 = 7 bytes. With the fourth argument true, it stays
    // 0.
    EXPECT_EQ(TRangeStream(src, 0, 3).Size(), 7);
    EXPECT_EQ(TRangeStream(src, 0, 3, true).Size(), 0);
    // Size 50 from offset 8 shrinks to the 2 bytes the source has.
    EXPECT_EQ(TRangeStream(src, 50, 8).Size(), 2);
}

TEST(Serialisation, StringLengthZeroOrNegativeIsEmpty) {
    for (int32_t n : {0, -1, -100}) {
        TMemoryStream m;
        WriteInt32(m, n);
        WriteInt32(m, 77);
        m.SetPosition(0);
        EXPECT_EQ(ReadStr(m), "");
        // A length of zero or less yields "" and consumes only the 4-byte length, so the 77 after
        // it reads intact.
        EXPECT_EQ(m.Position(), 4);
        EXPECT_EQ(ReadInt32(m), 77);
    }
}

TEST(Serialisation, RoundTripAndCorruptLengths) {
    TMemoryStream m;
    WriteStr(m, "\x83\x5C\x95\x5C");
    WriteInt64(m, -5);
    WriteBool(m, true);
    WriteExtendedValue(m, 2.5L);
    m.SetPosition(0);
    EXPECT_EQ(ReadStr(m), "\x83\x5C\x95\x5C");
    EXPECT_EQ(ReadInt64(m), -5);
    EXPECT_TRUE(ReadBool(m));
    EXPECT_EQ(ReadExtendedValue(m), 2.5L);

    TMemoryStream bad;
    // ReadStr must throw Error when the claimed length exceeds the bytes in the stream.
    WriteInt32(bad, 0x7FFFFFFF);  // claims 2 GiB that are not there
    bad.SetPosition(0);
    EXPECT_THROW(ReadStr(bad), Error);
}

// A pipe has no positions: a whole read takes what comes up to its end, and
// asking for a place is an error instead of an endless search for one.
TEST(FileStream, APipeIsReadToItsEnd) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The writer blocks until LoadFromFile drains the pipe, so it has to run on its own thread.
    const std::string bytes(200000, 'x');  // more than a pipe holds at once
    std::thread writer([&] {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::close(fds[1]);
    });
    const std::string path = "/dev/fd/" + std::to_string(fds[0]);
    mivo::TMemoryStream m;
    m.LoadFromFile(path);
    // The writer closes fds[1] only after its last byte, and that close ends the load.
    writer.join();
    EXPECT_EQ(m.Bytes(), bytes);

    int more[2];
    ASSERT_EQ(::pipe(more), 0);
    mivo::TFileStream f("/dev/fd/" + std::to_string(more[0]), mivo::TFileStream::OpenRead);
    EXPECT_FALSE(f.Seekable());
    // Size has no answer on a stream that cannot seek, so it throws.
    EXPECT_THROW(f.Size(), mivo::Error);
    ::close(more[0]);
    ::close(more[1]);
    ::close(fds[0]);
}
