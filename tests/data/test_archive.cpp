/*
 * Tests the archive reader and writer, the file manager that searches loose folders, archives and
 * disc roots, and the inflate and program-resource helpers. Archives come from the fixture's
 * builders for every directory version or from the writer's own SaveTo; they are written to a
 * scratch folder, opened again, and checked for names, contents, stored flags, timestamps and
 * checksums against what went in. Damaged input is expected to raise FormatError or report a
 * checksum mismatch through a callback. In the manager tests archives are added in order, and the
 * index each AddArchive returns is also its place in the search.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "archive_fixture.hpp"
#include "core/error.hpp"
#include "data/loosefiles.hpp"
#include "data/peresource.hpp"
#include "data/vrfiles.hpp"
#include "data/zlibs.hpp"
#include "test_helpers.hpp"

using namespace mivo;
using fixture::BuildArchive;
using fixture::Entry;

namespace {

// Reads the whole of a name through the manager; a name found nowhere throws Error, as the
// search-order test shows.
std::string Read(TVrFileManager& m, const std::string& name) { return m.ReadAll(name); }

// Covers a short text, a long repeated one, a stored entry whose name holds CP932 trail bytes, and
// a stored empty entry; the stored flags only take effect in versions above 100.
const std::vector<Entry> kEntries = {
    {"start.zsb", "page one", false},
    {"image\\bg\\sky.vkx", std::string(5000, 'S'), false},
    {"sound\\\x83\x5C\x83\x93\x83\x4F.wav", "RIFF....WAVE", true},  // ソング: trail bytes 0x5C
    {"empty.txt", "", true},
};

}  // namespace

TEST(Archive, ReadsEveryDirectoryVersion) {
    // Version 0 has no signature, 50 and 99 are plain, 100 scrambles names and offsets but keeps
    // 4-byte offsets, and 101 and 102 add 8-byte offsets, flags, timestamps and checksums.
    for (int version : {0, 50, 99, 100, 101, 102}) {
        ScratchDir dir;
        std::string path = dir.Write("game.dat", BuildArchive(kEntries, version));
        TVrFileCollection a;
        a.Open(path);
        ASSERT_EQ(a.Count(), 4) << version;
        EXPECT_EQ(a.Version(), version);
        for (size_t i = 0; i < kEntries.size(); ++i) {
            const TVrFile& e = a[static_cast<int>(i)];
            EXPECT_EQ(e.Name(), kEntries[i].name) << version;
            EXPECT_EQ(a.ReadEntry(e), kEntries[i].contents) << version << " " << e.Name();
            // Only versions with flags can store an entry as is.
            EXPECT_EQ(e.stored, version > 100 && kEntries[i].stored ? 1 : 0);
        }
        if (version > 100) {
            // The fixture writes each entry's timestamp as a fixed base plus its index, so the
            // second entry reads back one above the base.
            EXPECT_EQ(a[1].timestamp, 0x5A210001);
        }
    }
}

TEST(Archive, NamesAreFoundWithoutRegardToCase) {
    ScratchDir dir;
    TVrFileCollection a;
    a.Open(dir.Write("game.dat", BuildArchive(kEntries, 102)));
    // Only ASCII letters fold: the CP932 lead and trail bytes must match as they stand while the
    // letters around them may differ in case.
    EXPECT_EQ(a.IndexOf("IMAGE\\BG\\SKY.VKX"), 1);
    EXPECT_EQ(a.IndexOf("Start.Zsb"), 0);
    EXPECT_EQ(a.IndexOf("SOUND\\\x83\x5C\x83\x93\x83\x4F.WAV"), 2);
    // A trail byte that looks like a letter is not folded.
    EXPECT_EQ(a.IndexOf("sound\\\x83\x5C\x83\x93\x83\x6F.wav"), -1);
}

TEST(Archive, EmptyEntryGivesAnEmptyStreamAndWindow) {
    ScratchDir dir;
    TVrFileCollection a;
    a.Open(dir.Write("game.dat", BuildArchive(kEntries, 102)));
    // The stream starts with four bytes, so a size of zero afterwards shows Extract replaced its
    // contents rather than appending.
    TMemoryStream m("junk");
    a.Extract("empty.txt", m);
    EXPECT_EQ(m.Size(), 0);
    auto w = a.OpenRange("empty.txt");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Size(), 0);
    char c;
    EXPECT_EQ(w->Read(&c, 1), 0);
    // A stored entry's window carries its bytes.
    auto s = a.OpenRange("sound\\\x83\x5C\x83\x93\x83\x4F.wav");
    std::string buf(12, '\0');
    // Asking for 100 bytes from a 12-byte window yields only its 12.
    EXPECT_EQ(s->Read(buf.data(), 100), 12);
    EXPECT_EQ(buf, "RIFF....WAVE");
    EXPECT_EQ(a.OpenRange("missing"), nullptr);
    // An entry of no bytes marked as compressed is empty too, however read.
    TVrFileCollection z;
    // A directory alone, with an entry of size zero and the stored flag off: there is no deflate
    // stream, yet ReadEntry gives an empty string and StreamEntry succeeds without calling its
    // callback.
    z.Open(dir.Write("zero.dat", fixture::BuildDirectory({{"zero.bin", 0, false, 0}}, 102)));
    EXPECT_EQ(z.ReadEntry(z[0]), "");
    size_t pieces = 0;
    EXPECT_TRUE(z.StreamEntry(z[0], [&](const char*, size_t) { ++pieces; }));
    EXPECT_EQ(pieces, 0u);
}

TEST(Archive, TrailerFormAndSideFile) {
    ScratchDir dir;
    // A program with an archive appended: offset of the archive, then "zv".
    std::string exe = "MZ-program-bytes";
    // After the archive come its start offset as four bytes and the two letters, which the reader
    // finds at the end of the file; the same bytes are tried under two extensions.
    std::string arc = BuildArchive(kEntries, 102, static_cast<int64_t>(exe.size()));
    std::string file = exe + arc;
    PutI32(file, static_cast<int32_t>(exe.size()));
    file += "zv";
    for (const char* name : {"game.exe", "game.bin"}) {
        TVrFileCollection a;
        a.Open(dir.Write(name, file));
        ASSERT_EQ(a.Count(), 4) << name;
        EXPECT_EQ(a.ReadEntry(a[0]), "page one");
        EXPECT_EQ(a.ReadEntry(a[1]), kEntries[1].contents);
    }
    // The directory in "data.ext", the entries in "data.dat" at the same offsets.
    std::string whole = BuildArchive(kEntries, 101);
    // Both files hold the same version-101 archive, so the offsets in the directory found in
    // data.ext land on the right bytes in data.dat.
    dir.Write("data.ext", whole);
    dir.Write("data.dat", whole);
    TVrFileCollection b;
    b.Open(dir / "data.dat");
    EXPECT_EQ(b.Count(), 4);
    EXPECT_EQ(b.ReadEntry(b[1]), kEntries[1].contents);
}

TEST(Archive, RejectsCorruptDirectories) {
    std::string good = BuildArchive(kEntries, 102);
    // Overwrites four bytes at the given offset with a little-endian value. In version 102 the
    // signature takes bytes 0–1, the version 2–5 and the count 6–9, and the first name's length
    // starts at 10, which is where the cases below write.
    auto with_i32 = [&](size_t at, int32_t v) {
        std::string s = good;
        for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", good.substr(0, 40)},
        {"count larger than the file", with_i32(6, 1000000)},
        {"negative count", with_i32(6, -1)},
        {"negative name length", with_i32(10, -7)},
        {"huge name length", with_i32(10, 0x7FFFFFF0)},
        {"unknown version", with_i32(2, 103)},
        {"negative version", with_i32(2, -1)},
        {"data cut short", good.substr(0, good.size() - 20)},
        {"signature only", "vf"},
        {"one byte", "v"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        TVrFileCollection a;
        EXPECT_THROW(a.Open(dir.Write("bad.dat", c.bytes)), FormatError) << c.what;
    }
    // Offsets out of order (version 0 keeps them plain).
    std::string v0 = BuildArchive({{"a", "x"}, {"b", "y"}}, 0);
    // Version 0 has no signature: a 4-byte count, then the two names at five bytes each, so the
    // offsets table begins at 14; swapping its first two 4-byte values puts the offsets out of
    // order.
    size_t table = 4 + 5 + 5;
    std::string swapped = v0;
    std::swap_ranges(swapped.begin() + static_cast<long>(table), swapped.begin() + static_cast<long>(table) + 4,
                     swapped.begin() + static_cast<long>(table) + 4);
    ScratchDir dir;
    TVrFileCollection a;
    EXPECT_THROW(a.Open(dir.Write("bad.dat", swapped)), FormatError);
    // The message names the file.
    try {
        // Only 30 bytes of a good archive, so the error is raised and must carry the file's name.
        a.Open(dir.Write("named.dat", good.substr(0, 30)));
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("named.dat"), std::string::npos);
    }
}

TEST(Archive, CorruptEntryDataIsAnErrorNotACrash) {
    std::vector<Entry> one = {{"x.txt", std::string(1000, 'x')}};
    std::string arc = BuildArchive(one, 102);
    // Five bytes from the end lies within the single entry's deflated data, since all data follows
    // the directory.
    arc[arc.size() - 5] ^= 0x55;  // inside the deflate stream
    ScratchDir dir;
    TVrFileCollection a;
    a.Open(dir.Write("game.dat", arc));
    EXPECT_THROW(a.ReadEntry(a[0]), FormatError);
}

TEST(Archive, ChecksumsAreComparedOnReading) {
    // Data of every kind with one bit flipped: read all the same, and told.
    std::string text;
    for (int i = 0; i < 3000; ++i) text += static_cast<char>('a' + i % 23);
    struct Case {
        const char* what;
        bool stored;
        bool raw;  // the checksum covers the unpacked bytes
    } cases[] = {{"stored", true, false}, {"deflated", false, false}, {"deflated, raw checksum", false, true}};
    for (const auto& c : cases) {
        TVrFileCollection w;
        TVrFile& e = w.AddInMemory("page.zsb");
        // One byte above kStoreAbove makes the writer store the entry as is, while the 3000
        // letters of text are deflated.
        e.data->Bytes() = c.stored ? std::string(TVrFileCollection::kStoreAbove + 1, 'p') : text;
        e.raw_checksum = c.raw ? 1 : 0;
        TTpBigMemoryStream out;
        w.SaveTo(out);
        std::string good = out.Memory().Bytes();
        ScratchDir dir;
        for (bool flip : {false, true}) {
            std::string bytes = good;
            // A stored bit is flipped in the data; a deflated one in the
            // stream's stored-block-free tail is a damaged stream, so the
            // checksum of the deflated form is flipped in the directory.
            if (flip && c.stored) bytes[bytes.size() - 100] ^= 0x08;
            TVrFileCollection r;
            r.Open(dir.Write("game.dat", bytes));
            // For the deflated cases the directory's checksum is altered after Open, so the stream
            // still inflates but no longer matches.
            if (flip && !c.stored) r[0].checksum ^= 0x00010000;
            std::vector<uint32_t> told;
            r.on_checksum_mismatch = [&](const TVrFile&, uint32_t found) { told.push_back(found); };
            // A mismatch is reported through the callback and the contents are still returned;
            // only the unflipped case compares them with the original.
            std::string contents = r.ReadEntry(r[0]);
            EXPECT_EQ(told.size(), flip ? 1u : 0u) << c.what;
            if (!flip) {
                EXPECT_EQ(contents, e.data->Bytes()) << c.what;
            }
            uint32_t found = 0;
            size_t streamed = 0;
            // StreamEntry returns false on a mismatch and hands the checksum it computed through
            // its third argument, the same value the callback received.
            EXPECT_EQ(r.StreamEntry(r[0], [&](const char*, size_t n) { streamed += n; }, &found), !flip) << c.what;
            EXPECT_EQ(streamed, contents.size()) << c.what;
            if (flip) {
                EXPECT_EQ(found, told[0]) << c.what;
            }
        }
    }
}

TEST(Manager, OneLineForEachDamagedEntryAndTheGameGoesOn) {
    std::string arc = BuildArchive({{"a.txt", "first entry", true}, {"b.txt", "second entry", true}}, 102);
    // Three bytes from the end fall inside b.txt, whose stored bytes are the last in the file.
    arc[arc.size() - 3] ^= 0x01;  // inside b.txt
    ScratchDir dir;
    TVrFileManager m;
    std::vector<std::string> lines;
    m.on_checksum_mismatch = [&](const std::string& l) { lines.push_back(l); };
    m.AddArchive(dir.Write("game.dat", arc));
    EXPECT_EQ(m.ReadAll("a.txt"), "first entry");
    EXPECT_EQ(m.ReadAll("b.txt").size(), 12u);
    // b.txt is read twice and copied out once, yet a single line is expected: each damaged entry
    // is reported once.
    m.ReadAll("b.txt");
    std::string working = m.GetWorkingFile("b.txt");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("game.dat: entry b.txt"), std::string::npos) << lines[0];
    // The working copy holds all twelve bytes of the damaged entry.
    EXPECT_EQ(ReadFile(working).size(), 12u);
}

TEST(Archive, InflatingGrowsOnceToTheExactSize) {
    // A first guess of a few times the input, then one exact allocation.
    for (size_t plain : {size_t{100}, size_t{4096}, size_t{40000}, size_t{3} << 20}) {
        std::string data(plain, 'z');
        // Every 97th byte is changed so the input is not a single repeated byte.
        for (size_t i = 0; i < plain; i += 97) data[i] = static_cast<char>(i);
        std::string packed = DeflateBytes(data, 2);
        std::string back = InflateBytes(packed, InflateLimit(packed.size()), "t");
        EXPECT_EQ(back, data) << plain;
        // The capacity may not exceed the largest of the plain size, eight times the packed size
        // and 4096, so the buffer cannot have been grown past both the first guess and the exact
        // size.
        EXPECT_LE(back.capacity(), std::max({plain, packed.size() * 8, size_t{4096}})) << plain;
    }
    // Beyond the cap, cut short, or damaged: a FormatError naming the source.
    std::string packed = DeflateBytes(std::string(1 << 20, 'q'), 2);
    // A cap of 1000 against a mebibyte of output, half a stream, and a stream missing its last
    // four bytes each raise FormatError.
    EXPECT_THROW(InflateBytes(packed, 1000, "cap"), FormatError);
    EXPECT_THROW(InflateBytes(packed.substr(0, packed.size() / 2), 1 << 21, "short"), FormatError);
    try {
        InflateBytes(packed.substr(0, packed.size() - 4), 1 << 21, "named source");
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("named source"), std::string::npos);
    }
}

TEST(Archive, EntriesOfGigabytesAreReadThroughWindows) {
    // Past 1 GiB in a file of one piece, and a stored entry over 4 GiB: the
    // data is a hole; only windows and pieces of it are ever read.
    constexpr int64_t kGiB = int64_t{1} << 30;
    ScratchDir dir;
    const int64_t huge = 4 * kGiB + 5;
    // The directory declares a stored entry of 4 GiB + 5 bytes and a five-byte one after it;
    // nothing is written between, so the file is sparse.
    std::string d = fixture::BuildDirectory({{"huge.ogg", huge, true, 0}, {"after.txt", 5, true, Crc32("after")}}, 102);
    const std::string path = dir.Write("game.dat", d);
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const int64_t end = static_cast<int64_t>(d.size()) + huge;
    // The huge entry occupies the bytes from the end of the directory up to end, so its last five
    // bytes start at end - 5, and after.txt begins at end.
    ASSERT_EQ(::pwrite(fd, "tail!", 5, end - 5), 5);
    ASSERT_EQ(::pwrite(fd, "after", 5, end), 5);
    ::close(fd);

    TVrFileManager m;
    m.AddArchive(path);
    auto w = m.OpenRange("huge.ogg");
    EXPECT_EQ(w->Size(), huge);
    // Seeking from the window's end reaches the last five bytes without reading anything before
    // them.
    w->Seek(-5, SeekOrigin::End);
    char buf[5];
    ASSERT_EQ(w->Read(buf, 5), 5);
    EXPECT_EQ(std::string(buf, 5), "tail!");
    EXPECT_EQ(m.ReadAll("after.txt"), "after");
    // Handed out in pieces of at most 1 MiB.
    TVrFileCollection& a = m.Archive(0);
    size_t largest = 0;
    int64_t total = 0;
    std::string last;
    a.StreamEntry(*a.Find("huge.ogg"), [&](const char* p, size_t n) {
        largest = std::max(largest, n);
        total += static_cast<int64_t>(n);
        // When the running total reaches the entry's size, the current piece is the last one and
        // its final five bytes are the tail.
        if (total == huge) last.assign(p + n - 5, 5);
    });
    EXPECT_EQ(total, huge);
    EXPECT_LE(largest, size_t{1} << 20);
    EXPECT_EQ(last, "tail!");
}

TEST(Archive, SaveToRoundTrip) {
    TVrFileCollection a;
    a.AddInMemory("small.txt").data->Bytes() = "small contents small contents";
    TVrFile& big = a.AddInMemory("save\\big.bin");
    big.data->Bytes() = std::string(TVrFileCollection::kStoreAbove + 1, 'b');
    TVrFile& raw = a.AddInMemory("raw.txt");
    raw.data->Bytes() = "checksum of the plain bytes";
    raw.raw_checksum = 1;
    raw.timestamp = 0x5A21ABCD;
    // An entry with no bytes at all.
    a.AddInMemory("empty");

    TTpBigMemoryStream out;
    ASSERT_TRUE(a.SaveTo(out));
    ScratchDir dir;
    out.SaveToFile(dir / "save.dat");

    TVrFileCollection b;
    b.Open(dir / "save.dat");
    ASSERT_EQ(b.Count(), 4);
    // The archive made by SaveTo reads back as version 102.
    EXPECT_EQ(b.Version(), 102);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b[i].Name(), a[i].Name());
        EXPECT_EQ(b[i].stored, a[i].stored);
        EXPECT_EQ(b[i].timestamp, a[i].timestamp);
        EXPECT_EQ(b[i].checksum, a[i].checksum);
        EXPECT_EQ(b[i].raw_checksum, a[i].raw_checksum);
        EXPECT_EQ(b.ReadEntry(b[i]), a[i].data->Bytes());
    }
    EXPECT_EQ(b[0].stored, 0);
    EXPECT_EQ(b[1].stored, 1);  // above the limit: stored as is
    // With raw_checksum set the checksum covers the plain bytes; otherwise, as for the first
    // entry, it covers the bytes deflated at level 2.
    EXPECT_EQ(b[2].checksum, Crc32("checksum of the plain bytes"));
    EXPECT_EQ(b[0].checksum, Crc32(DeflateBytes(a[0].data->Bytes(), 2)));

    // Written again from its own source, every entry survives.
    TTpBigMemoryStream again;
    b.SaveTo(again);
    again.SaveToFile(dir / "again.dat");
    TVrFileCollection c;
    c.Open(dir / "again.dat");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.ReadEntry(c[i]), a[i].data->Bytes());
}

TEST(Archive, WriterRulesForFolderFiles) {
    ScratchDir dir;
    std::string text(10000, 't');
    std::string noise;
    uint32_t x = 1;
    // The high bytes of a linear congruential sequence give data that deflate shrinks by less than
    // a tenth.
    for (int i = 0; i < 10000; ++i) noise.push_back(static_cast<char>((x = x * 1103515245u + 12345u) >> 24));
    dir.Write("src/a.txt", text);
    dir.Write("src/noise.bin", noise);
    dir.Write("src/music.ogg", text);
    dir.Write("src/voice.WAV", text);
    // Exactly kDeflateBelow bytes already counts as too large to deflate.
    dir.Write("src/large.txt", std::string(TVrFileCollection::kDeflateBelow, 'l'));
    dir.Write("src/large.vkx", "Vusk106" + std::string(TVrFileCollection::kDeflateBelow, 'v'));
    TVrFileCollection a;
    a.Open(dir / "src");
    // Entries are named relative to the opened folder; voice.wav is added in lower case though the
    // file on disk is voice.WAV.
    for (const char* n : {"a.txt", "noise.bin", "music.ogg", "voice.wav", "large.txt", "large.vkx"}) a.AddEntry(n);
    TTpBigFileStream out(dir / "out.dat", fmCreate);
    a.SaveTo(out);
    EXPECT_EQ(a[0].stored, 0);  // text deflates
    EXPECT_EQ(a[1].stored, 1);  // saves less than a tenth
    EXPECT_EQ(a[2].stored, 1);  // media
    EXPECT_EQ(a[3].stored, 1);  // media, extension in any case
    EXPECT_EQ(a[4].stored, 1);  // too large
    EXPECT_EQ(a[5].stored, 0);  // layered images always deflate
    EXPECT_NE(a[0].timestamp, 0);
}

TEST(Manager, SearchOrderLooseThenArchivesInOrder) {
    ScratchDir dir;
    std::string first = dir.Write("one.dat", BuildArchive({{"a.txt", "from one"}, {"only1.txt", "1"}}, 102));
    std::string second = dir.Write("two.dat", BuildArchive({{"A.TXT", "from two"}, {"only2.txt", "2"}}, 101));
    // The same name sits in both archives in different case, and a loose file takes a name that
    // only the second archive has.
    dir.Write("loose/Only2.TXT", "loose wins");
    TVrFileManager m;
    int added = 0;
    m.on_archive_added = [&](TVrFileCollection*) { ++added; };
    m.SetLooseDirectory(dir / "loose");
    // AddArchive returns the new archive's index, and -1 when the same path is added again.
    EXPECT_EQ(m.AddArchive(first), 0);
    EXPECT_EQ(m.AddArchive(second), 1);
    EXPECT_EQ(m.AddArchive(first), -1);  // already there
    // The callback runs for the refused duplicate too, so it counts three.
    EXPECT_EQ(added, 3);
    // The earlier archive wins for a name both hold.
    EXPECT_EQ(Read(m, "a.txt"), "from one");
    EXPECT_EQ(Read(m, "only2.txt"), "loose wins");
    EXPECT_EQ(Read(m, "ONLY1.txt"), "1");
    EXPECT_TRUE(m.Exists("only2.txt"));
    EXPECT_FALSE(m.Exists("nothing.txt"));
    try {
        Read(m, "nothing.txt");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "nothing.txt:ファイルがありません");
    }
    auto w = m.OpenRange("only2.txt");
    // The loose file's window has the ten bytes of its own text, not the archive entry's single
    // byte.
    EXPECT_EQ(w->Size(), 10);
    EXPECT_THROW(m.OpenRange("nothing.txt"), Error);
    EXPECT_EQ(m.FindEntry("a.txt")->Name(), "a.txt");
    // The in-memory archive receives restored files.
    int mem = m.AddEmptyArchive();
    m.Archive(mem).AddInMemory("restored.txt").data->Bytes() = "back";
    EXPECT_EQ(Read(m, "restored.txt"), "back");
}

TEST(Manager, LooseFilesByCp932OrUtf8NameNeverOutsideTheFolder) {
    ScratchDir dir;
    dir.Write("game/Image/\xE7\xA9\xBA.txt", "utf8 sky");  // 空 in UTF-8
    dir.Write("game/Sound/\x83\x5C.txt", "cp932 name");    // ソ in CP932
    dir.Write("secret.txt", "outside");
    TVrFileManager m;
    m.SetLooseDirectory(dir / "game");
    // A CP932 name finds the file stored under its UTF-8 name, case folds for folder and file
    // alike, and forward slashes also work as separators.
    EXPECT_EQ(Read(m, "image\\\x8B\xF3.TXT"), "utf8 sky");  // 空 in CP932
    EXPECT_EQ(Read(m, "SOUND\\\x83\x5C.txt"), "cp932 name");
    EXPECT_EQ(Read(m, "image/\x8B\xF3.txt"), "utf8 sky");
    for (const char* bad : {"..\\secret.txt", "image\\..\\..\\secret.txt", "\\secret.txt", "/etc/passwd",
                            "C:\\secret.txt"}) {
        // Parent steps, leading separators, absolute paths and drive letters must never reach a
        // file outside the loose folder.
        EXPECT_FALSE(m.Exists(bad)) << bad;
    }
    std::vector<std::string> list;
    m.FileList("image", list);
    ASSERT_EQ(list.size(), 1u);
    // The list gives the folder as spelt on disk and the file name converted back to CP932, joined
    // by a backslash.
    EXPECT_EQ(list[0], "Image\\\x8B\xF3.txt");
}

TEST(Manager, WorkingFilesAreMadeOnceAndRemoved) {
    ScratchDir dir;
    TVrFileManager m;
    m.AddArchive(dir.Write("game.dat", BuildArchive({{"bgm\\song.ogg", "OggS data", true}, {"x.mid", "MThd"}}, 102)));
    std::string p1 = m.GetWorkingFile("bgm\\song.ogg");
    std::string p2 = m.GetWorkingFile("BGM\\SONG.OGG");
    // Both spellings name one entry, so the same working file comes back and it now has two
    // holders.
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(ReadFile(p1), "OggS data");
    // Working files are numbered from zero in eight digits after ~zv and keep the entry's
    // extension.
    EXPECT_EQ(std::filesystem::path(p1).filename().string(), "~zv00000000.ogg");
    std::string p3 = m.GetWorkingFile("x.mid");
    EXPECT_EQ(std::filesystem::path(p3).filename().string(), "~zv00000001.mid");
    // The working folder grants nothing to other users.
    EXPECT_EQ(std::filesystem::status(std::filesystem::path(p1).parent_path()).permissions() &
                  std::filesystem::perms::others_all,
              std::filesystem::perms::none);
    // A name found in no source comes back unchanged.
    EXPECT_EQ(m.GetWorkingFile("not\\there.wav"), "not\\there.wav");
    m.ReleaseWorkingFile("bgm\\song.ogg");
    // Files are removed only in DeleteQueuedFiles, and only once every holder has released them.
    m.DeleteQueuedFiles();
    EXPECT_TRUE(std::filesystem::exists(p1));  // still one holder
    m.ReleaseWorkingFile("bgm\\song.ogg");
    m.DeleteQueuedFiles();
    EXPECT_FALSE(std::filesystem::exists(p1));
    std::string tmp = std::filesystem::path(p3).parent_path().string();
    {
        TVrFileManager gone;
        gone.AddArchive(dir / "game.dat");
        tmp = std::filesystem::path(gone.GetWorkingFile("x.mid")).parent_path().string();
    }
    // The manager going out of scope removed its working folder.
    EXPECT_FALSE(std::filesystem::exists(tmp));
}

TEST(Manager, DiscRootsAreSearchedLast) {
    ScratchDir dir;
    dir.Write("disc/movie/op.mpg", "disc movie");
    TVrFileManager m;
    m.AddCdRoot(dir / "disc");
    EXPECT_TRUE(m.Exists("MOVIE\\OP.MPG"));
    EXPECT_EQ(Read(m, "movie\\op.mpg"), "disc movie");
    // A file on a disc root is used in place, so its working file is its own path.
    EXPECT_EQ(m.GetWorkingFile("movie\\op.mpg"), dir / "disc/movie/op.mpg");
}

namespace {
// A minimal Windows executable holding one resource DUMMY of type BINTYPE.
std::string BuildPe(const std::string& payload) {
    // Lays out a 0x200-byte header area with the MZ and PE signatures and one section named .rsrc
    // whose raw data starts at 0x200 in the file and is mapped at 0x1000, with the resource data
    // directory pointing at it.
    std::string f(0x200, '\0');
    f[0] = 'M';
    f[1] = 'Z';
    auto put16 = [&](size_t at, uint32_t v) {
        f[at] = static_cast<char>(v);
        f[at + 1] = static_cast<char>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put32(0x3C, 0x40);
    f.replace(0x40, 4, std::string("PE\0\0", 4));
    put16(0x44 + 2, 1);    // one section
    put16(0x44 + 16, 224);  // optional header size
    size_t opt = 0x44 + 20;
    put16(opt, 0x10B);
    std::string rsrc;
    auto r16 = [&](uint32_t v) { rsrc.push_back(static_cast<char>(v)), rsrc.push_back(static_cast<char>(v >> 8)); };
    auto r32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) rsrc.push_back(static_cast<char>(v >> (8 * i)));
    };
    // root: one named entry (type) -> name dir -> language dir -> data entry
    r32(0), r32(0), r32(0), r16(1), r16(0), r32(0x80000000u | 0x60), r32(0x80000000u | 0x18);
    // Each level has one entry whose high bit marks a subdirectory, ending at a data entry whose
    // address, 0x1000 + 0x80, is where the payload is placed.
    r32(0), r32(0), r32(0), r16(1), r16(0), r32(0x80000000u | 0x70), r32(0x80000000u | 0x30);
    r32(0), r32(0), r32(0), r16(0), r16(1), r32(0x411), r32(0x48);
    r32(0x1000 + 0x80), r32(static_cast<uint32_t>(payload.size())), r32(0), r32(0);
    rsrc.resize(0x60, '\0');
    // The type and resource names are UTF-16 strings with a length prefix, at 0x60 and 0x70 where
    // the named entries point; seven characters plus the prefix fill exactly those 16 bytes.
    r16(7);
    for (char c : std::string("BINTYPE")) r16(static_cast<uint8_t>(c));
    r16(5);
    for (char c : std::string("DUMMY")) r16(static_cast<uint8_t>(c));
    rsrc.resize(0x80, '\0');
    rsrc += payload;
    size_t dirs = opt + 96;
    put32(dirs + 16, 0x1000);
    put32(dirs + 20, static_cast<uint32_t>(rsrc.size()));
    size_t sec = opt + 224;
    f.replace(sec, 5, ".rsrc");
    put32(sec + 8, static_cast<uint32_t>(rsrc.size()));
    put32(sec + 12, 0x1000);
    put32(sec + 16, static_cast<uint32_t>(rsrc.size()));
    put32(sec + 20, 0x200);
    return f + rsrc;
}
}  // namespace

TEST(Manager, ArchiveStoredAsAProgramResource) {
    ScratchDir dir;
    std::string exe = dir.Write("game.exe", BuildPe(BuildArchive(kEntries, 102)));
    // Resource and type names match without regard to case.
    auto w = FindPeResource(exe, "dummy", "BinType");
    ASSERT_TRUE(w);
    // The payload starts 0x80 into the section, whose raw data starts at 0x200 in the file, giving
    // 0x280.
    EXPECT_EQ(w->offset, 0x280);
    EXPECT_FALSE(FindPeResource(exe, "OTHER", "BINTYPE"));
    TVrFileManager m;
    m.AddResourceArchive(exe, "DUMMY", "BINTYPE");
    EXPECT_EQ(Read(m, "start.zsb"), "page one");
    auto r = m.OpenRange("sound\\\x83\x5C\x83\x93\x83\x4F.wav");
    std::string buf(12, '\0');
    EXPECT_EQ(r->Read(buf.data(), 12), 12);
    EXPECT_EQ(buf, "RIFF....WAVE");
    // A file of just two bytes yields no resource rather than an error.
    EXPECT_FALSE(FindPeResource(dir.Write("junk.exe", "MZ"), "DUMMY", "BINTYPE"));
}

TEST(GameNames, SplitFoldersAndExtensions) {
    EXPECT_EQ(GameFolderOf("a\\b\\c.txt"), "a\\b");
    // A 0x5C byte that is the trail of a double-byte character does not separate, so the name has
    // no folder.
    EXPECT_EQ(GameFolderOf("\x83\x5C.txt"), "");  // the trail byte is no separator
    EXPECT_EQ(GameExtensionOf("dir.x\\file"), "");
    EXPECT_EQ(GameExtensionOf("a\\b.tar.gz"), ".gz");
    // Three parts: the first letter, the single double-byte character, and the last letter.
    auto parts = SplitGameName("a\\\x83\x5C\\b");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->size(), 3u);
}
