// Saving and loading games and the status record through save.dat.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "../data/test_helpers.hpp"
#include "components/pictures/button.hpp"
#include "components/pictures/images.hpp"
#include "components/pictures/tile.hpp"
#include "components/text/mes.hpp"
#include "components/world/cabinet.hpp"
#include "core/tprandom.hpp"
#include "data/save_file.hpp"
#include "data/vrfiles.hpp"
#include "game_harness.hpp"
#include "scenario/game_saves.hpp"
#include "script/dbs.hpp"

namespace {

using mivo::TSaveFile;

// The bytes of one entry of a save file.
std::string Entry(const std::string& path, const std::string& name) {
    TSaveFile f(path, nullptr);
    return f.Read(name).value_or("<none>");
}

std::unique_ptr<mivo::TVrFileCollection> ArchiveOf(const std::string& file) {
    auto c = std::make_unique<mivo::TVrFileCollection>();
    auto source = std::make_unique<mivo::TTpBigMemoryStream>();
    source->Memory().Bytes() = file;
    c->ReadFrom(std::move(source), "save.dat");
    return c;
}

// Where an entry's stored bytes lie in a save file's bytes: offset, size.
std::pair<size_t, size_t> EntrySpan(const std::string& file, const std::string& name) {
    // The archive is kept while its entry is read.
    const auto archive = ArchiveOf(file);
    const mivo::TVrFile* e = archive->Find(name);
    return e ? std::pair{static_cast<size_t>(e->offset), static_cast<size_t>(e->size)}
             : std::pair{size_t{0}, size_t{0}};
}

// An entry of a save file's bytes, unpacked, whatever its checksum.
std::string EntryIn(const std::string& file, const std::string& name) {
    auto c = ArchiveOf(file);
    const mivo::TVrFile* e = c->Find(name);
    return e ? c->ReadEntry(*e) : "<none>";
}

// Where an entry's (scrambled) name lies in a save file's directory.
size_t NameAt(const std::string& file, const std::string& name) {
    size_t at = 10;  // "vf", version, count
    const uint32_t count = static_cast<uint8_t>(file[6]) | static_cast<uint8_t>(file[7]) << 8;
    mivo::TTpRandom key;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t len = static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1])
                                                                  << 8;
        std::string plain = file.substr(at + 4, len);
        for (char& c : plain) c = static_cast<char>(static_cast<uint8_t>(c) ^ (key.Next() & 0xFF));
        if (plain == name) return at + 4;
        at += 4 + len;
    }
    return std::string::npos;
}

// Where an entry's CRC-32 lies in the tables after a save file's directory.
size_t ChecksumAt(const std::string& file, const std::string& name) {
    size_t at = 10;
    const uint32_t count = static_cast<uint8_t>(file[6]) | static_cast<uint8_t>(file[7]) << 8;
    size_t index = count;
    for (uint32_t i = 0; i < count; ++i) {
        if (NameAt(file, name) == at + 4) index = i;
        at += 4 + (static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8);
    }
    // Offsets, stored flags and timestamps come first.
    return at + (count + 1) * 8 + count + count * 4 + index * 4;
}

std::string WorldRecord(const mivo::TMivoBaseList& w) {
    mivo::TMemoryStream s;
    w.SaveToStream(s);
    return s.Bytes();
}

// A game that builds some state and then waits for clicks.
const char* kGame =
    "VarNew name=a type=int value=1 runon\n"
    "VarNew name=s type=str value=\"\\\"x\\\"\" runon\n"
    "VarNew name=arr type=int value=0 runon\n"
    "Calc expr=\"SetArray(arr, 1, 2, 3)\" runon\n"
    "VarNew name=kept type=int value=5 scope=status runon\n"
    "Calc expr=\"DBCreateTable(\\\"t\\\", FALSE) ++ DBAddField(\\\"n\\\", 1) ++ DBInsert(7)\" "
    "runon\n"
    "Label name=\"loop\" runon\n"
    "Wait cond=\"@LClick == FALSE\"\n"
    "Calc expr=\"a = a + 1\" runon\n"
    "Jump page=\"start.zsb\" label=\"loop\" cond=TRUE\n";

// Every kind of component the world has, in both bases and a cabinet.
void Populate(GameHarness& g) {
    mivo::TMivoBaseList& w = g.World();
    auto* box = w.Create<mivo::TMivoBox>();
    box->SetName("box");
    box->SetParent(w.CurrentBase());
    auto* pic = w.Create<mivo::TMivoImages>();
    pic->SetName("pic");
    pic->SetParent(box);
    auto* btn = w.Create<mivo::TMivoButton>();
    btn->SetName("btn");
    btn->SetParent(w.OtherBase());
    auto* tile = w.Create<mivo::TMivoTile>();
    tile->SetName("tile");
    tile->SetParent(w.CurrentBase());
    auto* cab = w.Create<mivo::TMivoCabinet>();
    cab->SetName("cab");
    cab->SetParent(w.CurrentBase());
}

TEST(Saves, SaveLoadAndSaveAgainGiveTheSameBytes) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    GameHarness g({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", path);
    g.Frames(3);
    Populate(g);
    const std::string world = WorldRecord(g.World());
    g.Project().SaveGame(2, "", "first", 0);
    const std::string first = Entry(path, "GAMESAVEDATA2");
    ASSERT_GT(first.size(), 100u);
    // Change everything, then load.
    g.Vars().Find("a")->P().SetInt(99);
    g.World().Clear();
    g.Funcs().Database().ResetGameTables();
    ASSERT_TRUE(g.Project().LoadGame(2));
    EXPECT_EQ(g.Var("a"), "1");
    EXPECT_EQ(g.Vars().Find("arr")->P().GetCount(), 6);  // dims 1 x 2 x 3
    EXPECT_NE(g.World().FindObject("pic"), nullptr);
    EXPECT_NE(g.World().FindObject("cab"), nullptr);
    EXPECT_EQ(g.Funcs().Database().GetActive()->Name, "t");
    // The world writes the same bytes; the variables are written in the
    // reverse of their list order, so the whole record repeats after a
    // second round.
    EXPECT_EQ(WorldRecord(g.World()), world);
    g.Project().SaveGame(3, "", "first", 0);
    const std::string second = Entry(path, "GAMESAVEDATA3");
    EXPECT_EQ(second.size(), first.size());
    ASSERT_TRUE(g.Project().LoadGame(3));
    g.Project().SaveGame(4, "", "first", 0);
    EXPECT_EQ(Entry(path, "GAMESAVEDATA4"), first);
    ASSERT_TRUE(g.Project().LoadGame(2));
    // And the game goes on from where it was saved.
    g.World().CurrentBase()->LeftPressPending = true;
    g.Frames(2);
    EXPECT_EQ(g.Var("a"), "2");
    EXPECT_TRUE(g.SaveReports().empty());
}

// The message histories go with a game save and the read marks with the
// status; a loaded message box shows its page again.
TEST(Saves, HistoriesReadMarksAndMessageBoxesComeBack) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    const char* page =
        "MesNew NAME=\"\\\"mes\\\"\" WIDTH=100 HEIGHT=40 FONTHEIGHT=10 DELAY=0 runon\n"
        "TextIns text=\"one\" box=\"\\\"mes\\\"\" markread=TRUE wait=FALSE\n"
        "Wait time=200\n"
        "TextIns text=\"two<BR>2\" box=\"\\\"mes\\\"\" markread=TRUE wait=FALSE\n"
        "Wait\n";
    GameHarness g({{"start", page}}, "save_status 1\n", {}, "start.zsb", path);
    g.Frames(30);
    auto* mes = static_cast<mivo::TMivoMes*>(g.World().FindObject("mes"));
    ASSERT_NE(mes, nullptr);
    ASSERT_GT(mes->GetCount(), 0);
    const int history = g.Host().histories.Default().History.Count();
    ASSERT_GT(history, 0);
    ASSERT_TRUE(g.Host().marks.IsRead("start.zsb", 1, 0));
    g.Project().SaveGame(1, "", "text", 0);
    g.Host().histories.ClearHistories();
    g.Host().marks.Clear();
    g.World().Clear();
    ASSERT_TRUE(g.Project().LoadGame(1));
    mes = static_cast<mivo::TMivoMes*>(g.World().FindObject("mes"));
    ASSERT_NE(mes, nullptr);
    EXPECT_GT(mes->GetCount(), 0);
    EXPECT_EQ(g.Host().histories.Default().History.Count(), history);
    // Read marks live in the status, which a new run of the game reads.
    GameHarness next({{"start", "Wait\n"}}, "save_status 1\n", {}, "start.zsb", path);
    EXPECT_TRUE(next.Host().marks.IsRead("start.zsb", 1, 0));
    EXPECT_TRUE(g.SaveReports().empty());
}

TEST(Saves, SavingASlotTwiceLeavesOneEntryAndTheOthersAsTheyWere) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    GameHarness g({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", path);
    g.Frames(3);
    g.Project().SaveGame(1, "", "one", 0);
    {
        TSaveFile f(path, nullptr);
        f.Put("save:note.txt", "hello");
        ASSERT_TRUE(f.Commit());
    }
    // The project keeps save.dat in memory; a second project reads it anew.
    GameHarness h({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", path);
    h.Frames(3);
    const std::string one = Entry(path, "GAMESAVEDATA1");
    h.Project().SaveGame(2, "", "two", 0);
    h.Vars().Find("a")->P().SetInt(42);
    h.Project().SaveGame(2, "", "two again", 0);
    TSaveFile f(path, nullptr);
    std::vector<std::string> names = f.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "GAMESAVEDATA2"), 1);
    EXPECT_EQ(mivo::GameSaveTitle(*f.Read("GAMESAVEDATA2")), "two again");
    EXPECT_EQ(*f.Read("GAMESAVEDATA1"), one);
    EXPECT_EQ(*f.Read("save:note.txt"), "hello");
    EXPECT_TRUE(f.Has(mivo::kStatusEntry));
    EXPECT_EQ(h.Project().SaveTitle(1), "one");
    EXPECT_EQ(h.Project().SaveTitle(2), "two again");
    EXPECT_EQ(h.Project().SaveTitle(3), "");
    // "save:" files are back in the game's memory files.
    EXPECT_EQ(h.Files().ReadAll("save:note.txt"), "hello");
}

TEST(Saves, CommandsRequestAndTheFrameStepServes) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    const char* page =
        "VarNew name=n type=int value=1 runon\n"
        "GameSave slot=5 page=\"\" index=0 title=\"\\\"five\\\"\"\n"
        "Calc expr=\"t = GetSaveCaption(5)\" runon\n"
        "VarNew name=t type=str value=\"\\\"\\\"\" runon\n"
        "Calc expr=\"t = GetSaveCaption(5)\" runon\n"
        "Calc expr=\"n = 2\" runon\n"
        "GameSave slot=5 page=\"\" index=0 title=\"novalue\"\n"
        "GameLoad slot=9\n"
        "Calc expr=\"n = n + 10\"\n"
        "GameLoad slot=5\n"
        "Calc expr=\"n = n + 100\"\n";
    GameHarness g({{"start", page}}, "save_status 1\n", {}, "start.zsb", path);
    g.Frames(1);
    EXPECT_EQ(g.Project().SaveTitle(5), "five");
    g.Frames(1);
    EXPECT_EQ(g.Var("t"), "five");
    EXPECT_EQ(g.Var("n"), "2");
    // A title without a value saves nothing; an empty slot loads nothing
    // and the script goes on.
    g.Frames(2);
    EXPECT_EQ(g.Var("n"), "12");
    EXPECT_EQ(mivo::GameSaveTitle(Entry(path, "GAMESAVEDATA5")), "five");
    // The load goes back to just after the first GameSave.
    g.Frames(1);
    EXPECT_EQ(g.Var("n"), "1");
    EXPECT_EQ(g.Var("t"), "<none>");
    g.Frames(1);
    EXPECT_EQ(g.Var("t"), "five");
}

TEST(Saves, AResumePageRunsFirstAndTheGameThenGoesOn) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    GameHarness::Pages pages = {
        {"start",
         "VarNew name=log type=str value=\"\\\"\\\"\" runon\n"
         "Calc expr=\"log = log ++ \\\"a\\\"\" runon\n"
         "GameSave slot=1 page=\"resume.zsb\" index=0 title=\"\\\"r\\\"\"\n"
         "Calc expr=\"log = log ++ \\\"b\\\"\" runon\n"
         "Wait cond=\"@LClick == FALSE\"\n"},
        {"resume",
         "Calc expr=\"log = log ++ \\\"R\\\"\" runon\n"
         "Calc expr=\"log = log ++ \\\"S\\\"\" runon\n"},
        {"skip",
         "Calc expr=\"log = log ++ \\\"X\\\"\" runon\n"
         "Calc expr=\"log = log ++ \\\"Y\\\"\" runon\n"},
    };
    {
        GameHarness g(pages, "save_status 1\n", {}, "start.zsb", path);
        g.Frames(4);
        EXPECT_EQ(g.Var("log"), "ab");
    }
    GameHarness h(pages, "save_status 1\n", {}, "start.zsb", path);
    h.Frames(1);
    ASSERT_TRUE(h.Project().LoadGame(1));
    EXPECT_EQ(h.Var("log"), "a");
    h.Frames(3);
    EXPECT_EQ(h.Var("log"), "aRSb");
    // A resume index starts the resume page there.
    h.Project().SaveGame(2, "skip.zsb", "s", 1);
    ASSERT_TRUE(h.Project().LoadGame(2));
    h.Frames(3);
    EXPECT_EQ(h.Var("log"), "aRSbY");  // then back at the Wait where it was saved
}

TEST(Saves, StatusVariablesAndTablesOutliveTheRun) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    const char* page =
        "VarNew name=seen type=int value=0 scope=status runon\n"
        "Calc expr=\"seen = seen + 1\" runon\n"
        "Calc expr=\"DBCreateTable(\\\"st\\\", TRUE) ++ DBAddField(\\\"v\\\", 4, 8)\" runon\n"
        "Calc expr=\"DBInsert(\\\"kept\\\")\" runon\n"
        "Calc expr=\"@CGDither = TRUE\" runon\n";
    {
        GameHarness g({{"start", page}}, "save_status 1\n", {}, "start.zsb", path);
        g.Frames(2);
        EXPECT_EQ(g.Var("seen"), "1");
    }
    std::string status = Entry(path, mivo::kStatusEntry);
    EXPECT_EQ(status.substr(0, 9), "Status103");
    {
        mivo::TMemoryStream s(status);
        EXPECT_EQ(mivo::ReadStatusVersion(s), 103);
    }
    GameHarness h({{"start", page}}, "save_status 1\n", {}, "start.zsb", path);
    h.Frames(2);
    EXPECT_EQ(h.Var("seen"), "2");
    EXPECT_EQ(h.Funcs().Database().Find("st")->GetRecordCount(), 2);
    EXPECT_EQ(h.Project().RestoredCacheMode(), uint8_t{1});
    // Without the project's save-status flag nothing is written.
    ScratchDir other;
    {
        GameHarness n({{"start", page}}, "save_status 0\n", {}, "start.zsb", other / "save.dat");
        n.Frames(2);
    }
    EXPECT_FALSE(std::filesystem::exists(other / "save.dat"));
}

TEST(Saves, DamagedEntriesReadAsAbsentAndTheFileIsKeptAside) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    {
        GameHarness g({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", path);
        g.Frames(3);
        g.Project().SaveGame(1, "", "good", 0);
        g.Project().SaveGame(2, "", "bad", 0);
    }
    // Slot 2's record is cut short inside its world.
    {
        TSaveFile f(path, nullptr);
        std::string two = *f.Read("GAMESAVEDATA2");
        f.Put("GAMESAVEDATA2", two.substr(0, 60));
        ASSERT_TRUE(f.Commit());
    }
    const std::string damaged = ReadFile(path);
    GameHarness h({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", path);
    h.Frames(3);
    EXPECT_EQ(h.Project().SaveTitle(2), "bad");
    h.Vars().Find("a")->P().SetInt(77);
    EXPECT_FALSE(h.Project().LoadGame(2));
    EXPECT_EQ(h.Var("a"), "77");  // the game goes on as it was
    EXPECT_EQ(h.Project().SaveTitle(2), "");
    EXPECT_FALSE(h.State().terminate);
    ASSERT_EQ(h.SaveReports().size(), 1u);
    EXPECT_NE(h.SaveReports()[0].find("GAMESAVEDATA2 is damaged"), std::string::npos);
    // The next write keeps the damaged file aside first.
    h.Project().SaveGame(3, "", "three", 0);
    const std::string copy = h.Project().SaveData()->DamagedCopy();
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(ReadFile(copy), damaged);
    // The damaged slot stays in the file as it was.
    TSaveFile f(path, nullptr);
    EXPECT_EQ(f.Read("GAMESAVEDATA2"), EntryIn(damaged, "GAMESAVEDATA2"));
    EXPECT_TRUE(f.Has("GAMESAVEDATA1"));
    EXPECT_TRUE(h.Project().LoadGame(1));
}

TEST(Saves, AnEntryWhoseChecksumFailsIsNotUsedButKept) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    {
        GameHarness g({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", path);
        g.Frames(3);
        g.Project().SaveGame(1, "", "one", 0);
        g.Project().SaveGame(2, "", "two", 0);
    }
    // One bit of slot 2's checksum flips.
    std::string bytes = ReadFile(path);
    const auto [at, size] = EntrySpan(bytes, "GAMESAVEDATA2");
    bytes[ChecksumAt(bytes, "GAMESAVEDATA2")] ^= 0x10;
    dir.Write("save.dat", bytes);
    GameHarness h({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", path);
    h.Frames(3);
    EXPECT_EQ(h.Project().SaveTitle(1), "one");
    EXPECT_EQ(h.Project().SaveTitle(2), "");  // not loaded
    EXPECT_FALSE(h.Project().LoadGame(2));
    ASSERT_EQ(h.SaveReports().size(), 1u);  // said once
    EXPECT_NE(h.SaveReports()[0].find("entry GAMESAVEDATA2 is damaged (CRC-32"), std::string::npos)
        << h.SaveReports()[0];
    h.Project().SaveGame(3, "", "three", 0);
    EXPECT_EQ(ReadFile(h.Project().SaveData()->DamagedCopy()), bytes);
    // Written again as it was: still damaged, still its stored bytes.
    const std::string after = ReadFile(path);
    const auto [at2, size2] = EntrySpan(after, "GAMESAVEDATA2");
    EXPECT_EQ(after.substr(at2, size2), bytes.substr(at, size));
    std::vector<std::string> said;
    TSaveFile f(path, [&](const std::string& m) { said.push_back(m); });
    EXPECT_TRUE(f.Damaged("GAMESAVEDATA2"));
    EXPECT_EQ(said.size(), 1u);
}

TEST(Saves, AnEntryWhoseNameIsDamagedIsKeptAndTold) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    {
        GameHarness g({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", path);
        g.Frames(3);
        g.Project().SaveGame(1, "", "one", 0);
    }
    // One bit of a name flips: the status record or slot 1 loses its name.
    const std::string whole = ReadFile(path);
    for (const char* name : {"STATUSSAVEDATA", "GAMESAVEDATA1"}) {
        std::string bytes = whole;
        const std::string kept = EntryIn(bytes, name);
        bytes[NameAt(bytes, name) + std::strlen(name) - 1] ^= 0x40;
        dir.Write("save.dat", bytes);
        GameHarness h({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", path);
        h.Frames(3);
        ASSERT_EQ(h.SaveReports().size(), 1u) << name;
        EXPECT_NE(h.SaveReports()[0].find("is damaged (no entry of save.dat has this name"),
                  std::string::npos)
            << h.SaveReports()[0];
        // The game goes on, and its next save keeps the whole damaged file
        // aside and the entry as it was.
        h.Project().SaveGame(4, "", "four", 0);
        EXPECT_EQ(ReadFile(h.Project().SaveData()->DamagedCopy()), bytes) << name;
        std::string renamed = name;
        renamed.back() ^= 0x40;
        EXPECT_EQ(EntryIn(ReadFile(path), renamed), kept) << name;
        std::filesystem::remove(h.Project().SaveData()->DamagedCopy());
    }
}

TEST(Saves, ASlotOfAKindThisPlayerCannotBuildIsKeptByteForByte) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    {
        GameHarness g({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", path);
        g.Frames(3);
        Populate(g);
        g.Project().SaveGame(1, "", "one", 0);
    }
    // The box of slot 1 becomes a map (a kind no class of this player answers).
    std::string record;
    {
        TSaveFile f(path, nullptr);
        record = *f.Read("GAMESAVEDATA1");
        const size_t box = record.find(std::string("\x02\x03\0\0\0box", 8));
        ASSERT_NE(box, std::string::npos);
        record[box] = mivo::LT_MAP;
        f.Put("GAMESAVEDATA1", record);
        ASSERT_TRUE(f.Commit());
    }
    GameHarness h({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", path);
    h.Frames(3);
    h.Vars().Find("a")->P().SetInt(77);
    EXPECT_FALSE(h.Project().LoadGame(1));
    EXPECT_EQ(h.Var("a"), "77");                 // the game goes on as it was
    EXPECT_EQ(h.Project().SaveTitle(1), "one");  // the slot is not empty
    ASSERT_EQ(h.SaveReports().size(), 1u);
    EXPECT_NE(h.SaveReports()[0].find("slot 1 cannot be loaded by this player"), std::string::npos);
    EXPECT_NE(h.SaveReports()[0].find("LT_MAP"), std::string::npos) << h.SaveReports()[0];
    h.Project().SaveGame(2, "", "two", 0);
    EXPECT_EQ(Entry(path, "GAMESAVEDATA1"), record);
    EXPECT_EQ(h.Project().SaveData()->DamagedCopy(), "");  // nothing damaged
}

TEST(Saves, AWholeFileOfGarbageStartsAnew) {
    ScratchDir dir;
    const std::string garbage("vf\x66\0\0\0garbage garbage", 21);
    const std::string path = dir.Write("save.dat", garbage);
    GameHarness h({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", path);
    h.Frames(3);
    EXPECT_FALSE(h.Project().LoadGame(1));
    h.Project().SaveGame(1, "", "new", 0);
    EXPECT_EQ(ReadFile(h.Project().SaveData()->DamagedCopy()), garbage);
    EXPECT_TRUE(TSaveFile(path, nullptr).Has("GAMESAVEDATA1"));
}

// A file-size limit makes every write of the new archive fail, as a full
// disk would.
struct FileSizeLimit {
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit now = old;
        now.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &now);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

TEST(Saves, AFailedWriteKeepsTheOldFileAndTheGameGoesOn) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    GameHarness g({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", path);
    g.Frames(3);
    g.Project().SaveGame(1, "", "one", 0);
    const std::string before = ReadFile(path);
    {
        FileSizeLimit limit(64);
        g.Project().SaveGame(1, "", "one again", 0);
        g.Project().SaveGame(3, "", "three", 0);
    }
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}),
              1);                           // no stray file
    ASSERT_EQ(g.SaveReports().size(), 1u);  // said once
    EXPECT_EQ(g.SaveReports()[0].rfind("saving failed: " + path + ": File too large", 0), 0u);
    // The game learns that nothing was saved: the slots keep what they had.
    EXPECT_EQ(g.Project().SaveTitle(1), "one");
    EXPECT_EQ(g.Project().SaveTitle(3), "");
    ASSERT_EQ(g.Shown().size(), 2u);  // a window for each
    EXPECT_EQ(g.Shown()[1], "The game could not be saved in slot 3: " + path +
                                ": File too large. The slot keeps what it held before.");
    EXPECT_TRUE(g.State().save_failed);
    // The next write that can succeed holds what the game was told.
    g.Project().SaveGame(4, "", "four", 0);
    TSaveFile f(path, nullptr);
    EXPECT_FALSE(f.Has("GAMESAVEDATA3"));
    EXPECT_EQ(mivo::GameSaveTitle(*f.Read("GAMESAVEDATA1")), "one");
    EXPECT_TRUE(f.Has("GAMESAVEDATA4"));
}

TEST(Saves, AFileThatCannotBeReadIsNeverWrittenOver) {
    ScratchDir dir;
    {
        GameHarness g({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", dir / "save.dat");
        g.Frames(3);
        g.Project().SaveGame(1, "", "one", 0);
    }
    const std::string before = ReadFile(dir / "save.dat");
    ::chmod((dir / "save.dat").c_str(), 0);
    ::chmod(dir.path.c_str(), 0777);  // the folder may be written, the file not read
    const int answer = AsOtherUser([&] {
        // As another user the file cannot be read; neither a save nor the
        // status goes over it.
        GameHarness h({{"start", kGame}}, "save_status 1\n", {}, "start.zsb", dir / "save.dat");
        h.Frames(3);
        h.Project().SaveGame(2, "", "two", 0);
        h.Project().SaveStatus();
        if (h.SaveReports().empty() ||
            h.SaveReports()[0].find("save.dat cannot be read (") == std::string::npos ||
            h.SaveReports()[0].find("nothing is saved over it") == std::string::npos)
            return 1;
        if (h.Shown().empty() ||
            h.Shown()[0].find("could not be saved in slot 2") == std::string::npos)
            return 2;
        return h.State().save_failed && h.Project().SaveTitle(2).empty() ? 0 : 3;
    });
    ::chmod((dir / "save.dat").c_str(), 0600);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ReadFile(dir / "save.dat"), before);
}

TEST(Saves, MemoryFilesThatUnpackBeyondAllBoundsAreNotRestored) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    constexpr uint64_t kLimit = uint64_t{16} << 20;  // 4 MiB an entry
    const std::vector<std::pair<std::string, size_t>> entries = {
        // KiB
        {"save:big", 4608}, {"save:a", 3072}, {"save:b", 3072}, {"save:c", 3072},
        {"save:d", 3072},   {"save:e", 3072}, {"save:f", 3072}};
    {
        // Mebibytes of zeros: a few KiB on disk each.
        TSaveFile f(path, nullptr);
        for (const auto& [name, kib] : entries) f.Put(name, std::string(kib << 10, '\0'));
        ASSERT_TRUE(f.Commit());
    }
    const std::string bomb = ReadFile(path);
    ASSERT_LT(bomb.size(), size_t{200} << 10);
    std::vector<std::string> said;
    TSaveFile f(
        path, [&](const std::string& m) { said.push_back(m); }, kLimit);
    // One entry too large alone, one that goes beyond with those before it:
    // damaged, kept as they are, each named. The others are read.
    for (const auto& [name, kib] : entries) {
        const bool over = name == "save:big" || name == "save:f";
        EXPECT_EQ(f.Damaged(name), over) << name;
        EXPECT_EQ(f.Read(name).has_value(), !over) << name;
    }
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(
        said[0],
        path +
            ": entry save:big is damaged (it unpacks to more than 4 MiB, more than any save "
            "holds); it is not used but kept as it is, and the file is kept aside before it is "
            "written again");
    EXPECT_NE(said[1].find("entry save:f is damaged (with the entries before it, it unpacks to "
                           "more than the 16 MiB"),
              std::string::npos)
        << said[1];
    f.Put("GAMESAVEDATA1", "x");
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(ReadFile(f.DamagedCopy()), bomb);
    // A player's own limits hold any real save file.
    EXPECT_GE(TSaveFile::kUnpackedLimit, uint64_t{256} << 20);
}

TEST(Saves, RecordsTooOldEndTheGameWithTheMessage) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    {
        TSaveFile f(path, nullptr);
        mivo::TMemoryStream s;
        mivo::WriteInt32(s, 106);
        mivo::WriteStr(s, "old");
        mivo::WriteStr(s, "");
        mivo::WriteInt32(s, 0);
        f.Put("GAMESAVEDATA1", s.Bytes());
        ASSERT_TRUE(f.Commit());
    }
    GameHarness g({{"start", kGame}}, "", {}, "start.zsb", path);
    g.Frames(1);
    EXPECT_EQ(g.Project().SaveTitle(1), "old");
    EXPECT_TRUE(g.Project().LoadGame(1));
    EXPECT_TRUE(g.State().terminate);
    ASSERT_FALSE(g.Shown().empty());
    EXPECT_EQ(g.Shown().back(), "このセーブデータは使用できません\r\n終了してください");
}

TEST(Saves, SlotNumbersOfEntryNames) {
    struct Case {
        const char* name;
        int32_t slot;  // -1: not a game save
    };
    const Case cases[] = {{"GAMESAVEDATA0", 0},   {"GAMESAVEDATA12", 12},
                          {"gamesavedata3", 3},   {"GAMESAVEDATA", -1},
                          {"GAMESAVEDATA-1", -1}, {"GAMESAVEDATA1x", -1},
                          {"STATUSSAVEDATA", -1}, {"GAMESAVEDATA99999999999", -1}};
    for (const Case& c : cases) EXPECT_EQ(mivo::SlotOfEntry(c.name).value_or(-1), c.slot) << c.name;
}

}  // namespace

namespace {

using mivo::WriteBool;
using mivo::WriteByte;
using mivo::WriteInt32;
using mivo::WriteStr;

// An empty base as a player of record version v wrote it.
void OldBase(mivo::TStream& s, int32_t v, const std::string& name) {
    WriteStr(s, name);
    WriteInt32(s, 0);  // priority
    if (v > 103) WriteInt32(s, 0);
    if (v >= 120) WriteStr(s, "");
    for (int32_t x : {0, 0, 320, 240, 0, 0}) WriteInt32(s, x);
    WriteBool(s, false);
    if (v >= 130)
        for (int i = 0; i < 4; ++i) WriteInt32(s, 0);
    if (v > 103) {
        for (int i = 0; i < 4; ++i) WriteInt32(s, 0);
        WriteBool(s, false);
    }
    WriteBool(s, true);
    WriteInt32(s, 0);
    for (int i = 0; i < 4; ++i) WriteInt32(s, 0);
    WriteByte(s, 0);
    WriteStr(s, "");
    WriteStr(s, "");
    if (v > 101) WriteStr(s, "");
    for (int i = 0; i < 7; ++i) WriteStr(s, "");
    if (v > 117) {
        WriteBool(s, false);
        for (int i = 0; i < 5; ++i) WriteStr(s, "");
    }
    WriteInt32(s, 0);  // children
}

// A history record of version v with two entries and a page of one chunk.
void OldHistory(mivo::TStream& s, int32_t v) {
    if (v < 113) WriteStr(s, "ignored");
    WriteInt32(s, 2);  // entries
    if (v > 112) {
        for (int e = 0; e < 2; ++e) {
            WriteStr(s, e ? "" : "start.zsb");
            for (int32_t x : {e, 0, 300, 40}) WriteInt32(s, x);
        }
    } else {
        // The older layout: all names, then all lines, page indexes, sizes.
        WriteStr(s, "start.zsb");
        WriteStr(s, "");
        for (int32_t x : {0, 1, 0, 0, 300, 40, 300, 40}) WriteInt32(s, x);
    }
    WriteStr(s, "pending.zsb");
    for (int i = 0; i < 4; ++i) WriteInt32(s, 1);
    WriteStr(s, "mes");
    if (v > 112) {
        for (int i = 0; i < 9; ++i) WriteInt32(s, 2);
        WriteInt32(s, 1);  // pages
        WriteInt32(s, 1);  // chunks
        WriteStr(s, "start.zsb");
        for (int32_t x : {3, 0, -1, 20}) WriteInt32(s, x);
        if (v > 123) WriteStr(s, "a=1");
        WriteInt32(s, 20);
    }
    if (v > 123) WriteStr(s, "b=2");
}

// The histories of a record of version v: one history before 135, the
// format manager from then on (here with a second, named format).
void OldHistories(mivo::TStream& s, int32_t v) {
    if (v < 135) return OldHistory(s, v);
    WriteInt32(s, 2);
    for (const char* name : {"", "log"}) {
        WriteStr(s, name);
        for (int i = 0; i < 6; ++i) WriteInt32(s, 12);
        OldHistory(s, v);
    }
}

// A whole game save of version v for the game of the harness, whose
// interpreter has run out: its parts from this project's writers, in the
// forms version v had.
std::string OldRecord(GameHarness& g, int32_t v) {
    mivo::TMemoryStream s;
    WriteInt32(s, v);
    WriteStr(s, "old " + std::to_string(v));
    WriteStr(s, "");
    WriteInt32(s, 0);
    for (int32_t x : {320, 240, 0}) WriteInt32(s, x);
    OldBase(s, v,
            "\x01"
            "BASE0");
    OldBase(s, v,
            "\x01"
            "BASE1");
    WriteInt32(s, 0);  // components
    WriteInt32(s, 0);  // events
    if (v > 118) WriteStr(s, "");
    OldHistories(s, v);
    mivo::TMemoryStream cm;
    g.Engine().SaveToStream(cm);
    std::string interpreter = cm.Bytes();
    if (v < 116) interpreter.resize(interpreter.size() - 4);  // no level
    s.WriteBuffer(interpreter.data(), static_cast<int64_t>(interpreter.size()));
    mivo::TMemoryStream vars;
    g.Vars().SaveVars(vars);
    std::string items = vars.Bytes();
    items.resize(items.size() - 24);  // the trailer of empty texts and no stacks
    s.WriteBuffer(items.data(), static_cast<int64_t>(items.size()));
    WriteInt32(s, 30);  // text delay
    WriteStr(s, "cur");
    if (v > 102) {
        WriteStr(s, "sel");
        WriteInt32(s, 4);
    }
    if (v > 112 && v < 135)
        for (int32_t x : {1, 2, 3, 4, 5, 6}) WriteInt32(s, x);
    if (v > 120) WriteStr(s, "");
    if (v >= 139) WriteInt32(s, 0);
    if (v > 122) g.Funcs().Database().SaveSection(s, 0);
    return s.Bytes();
}

}  // namespace

TEST(Saves, OldRecordVersionsRead) {
    const char* page =
        "VarNew name=a type=int value=3 runon\n"
        "VarNew name=s type=str value=\"\\\"x\\\"\" runon\n"
        "Calc expr=\"DBCreateTable(\\\"t\\\", FALSE) ++ DBAddField(\\\"n\\\", 1) ++ DBInsert(7)\" "
        "runon\n";
    struct Case {
        int32_t version;
        bool tables;   // the record has game tables
        bool history;  // the record carries the three old history settings
    };
    const Case cases[] = {{107, false, false}, {113, false, true}, {116, false, true},
                          {119, false, true},  {122, false, true}, {123, true, true},
                          {130, true, true},   {135, true, false}, {139, true, false},
                          {141, true, false}};
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string path = dir / "save.dat";
        GameHarness g({{"start", page}}, "save_status 1\n", {}, "start.zsb", path);
        g.Frames(3);
        ASSERT_EQ(g.Engine().page, nullptr);
        const std::string record = OldRecord(g, c.version);
        {
            TSaveFile f(path, nullptr);
            f.Put("GAMESAVEDATA1", record);
            ASSERT_TRUE(f.Commit());
        }
        GameHarness h({{"start",
                        "VarNew name=other type=int value=1 runon\n"
                        "Calc expr=\"DBCreateTable(\\\"mine\\\", FALSE)\" runon\n"}},
                      "save_status 1\n", {}, "start.zsb", path);
        h.Frames(3);
        EXPECT_EQ(h.Project().SaveTitle(1), "old " + std::to_string(c.version));
        ASSERT_TRUE(h.Project().LoadGame(1))
            << c.version << " " << testing::PrintToString(h.SaveReports());
        EXPECT_EQ(h.Var("a"), "3") << c.version;
        EXPECT_EQ(h.Var("other"), "<none>") << c.version;
        EXPECT_EQ(h.Vars().CursorName, "cur");
        EXPECT_EQ(h.Vars().SelStr, c.version > 102 ? "sel" : "");
        EXPECT_EQ(h.Vars().LegacyHistory.size(), c.history ? 6u : 0u) << c.version;
        mivo::script::TDBManager& db = h.Funcs().Database();
        EXPECT_EQ(db.Find("mine"), nullptr) << c.version;  // the loaded game's tables only
        EXPECT_EQ(db.Find("t") != nullptr, c.tables) << c.version;
        // And it saves in the newest form.
        h.Project().SaveGame(2, "", "new", 0);
        mivo::TMemoryStream s(Entry(path, "GAMESAVEDATA2"));
        EXPECT_EQ(mivo::ReadInt32(s), 141);
    }
}

TEST(Saves, AStatusRecordWithReadMarksRestoresItsVariables) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    const char* page = "VarNew name=seen type=int value=4 scope=status runon\n";
    std::string vars;
    {
        GameHarness g({{"start", page}}, "", {}, "start.zsb");
        g.Frames(1);
        mivo::TMemoryStream s;
        g.Vars().SaveStatusVars(s);
        vars = s.Bytes();
    }
    // A record as a player with read marks writes it.
    mivo::TMemoryStream s;
    s.WriteBuffer("Status103", 9);
    s.WriteBuffer(vars.data(), static_cast<int64_t>(vars.size()));
    WriteInt32(s, 2);
    for (const char* name : {"start.zsb", "b.zsb"}) {
        WriteStr(s, name);
        WriteInt32(s, 2);
        for (int32_t x : {3, 7, 0, 1}) WriteInt32(s, x);
    }
    WriteStr(s, "b.zsb");
    WriteInt32(s, 4);
    WriteInt32(s, 0);
    WriteStr(s, "mes");
    WriteByte(s, 1);  // image-cache mode
    mivo::script::TDBManager db;
    db.SaveSection(s, 1);
    {
        TSaveFile f(path, nullptr);
        f.Put(mivo::kStatusEntry, s.Bytes());
        ASSERT_TRUE(f.Commit());
    }
    GameHarness h({{"start", "VarNew name=seen type=int value=0 scope=status runon\n"}},
                  "save_status 1\n", {}, "start.zsb", path);
    h.Frames(1);
    EXPECT_EQ(h.Var("seen"), "4");
    EXPECT_EQ(h.Project().RestoredCacheMode(), uint8_t{1});
    EXPECT_TRUE(h.SaveReports().empty());
}

// Seeds for the fuzz targets, from this project's writers:
// MIVO_FUZZ_SEEDS=fuzz/corpus ./test_scenario --gtest_filter=Saves.FuzzSeeds
TEST(Saves, FuzzSeeds) {
    const char* out = std::getenv("MIVO_FUZZ_SEEDS");
    if (!out) GTEST_SKIP() << "writes seeds only when MIVO_FUZZ_SEEDS names the corpus folder";
    const std::string root = out;
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    const char* page =
        "VarNew name=a type=int value=3 runon\n"
        "VarNew name=arr type=str value=\"\\\"x\\\"\" runon\n"
        "Calc expr=\"SetArray(arr, 3)\" runon\n"
        "VarNew name=f type=float value=1.5 scope=status runon\n"
        "Calc expr=\"DBCreateTable(\\\"t\\\", FALSE) ++ DBAddField(\\\"n\\\", 1) ++ "
        "DBAddField(\\\"s\\\", 4, 5)\" "
        "runon\n"
        "Calc expr=\"DBInsert(7, \\\"abc\\\") ++ DBInsert(8, \\\"de\\\")\" runon\n"
        "Calc expr=\"DBCreateTable(\\\"st\\\", TRUE) ++ DBAddField(\\\"b\\\", 3) ++ "
        "DBInsert(TRUE)\" runon\n";
    GameHarness g({{"start", page}}, "save_status 1\n", {}, "start.zsb", path);
    g.Frames(3);
    Populate(g);
    g.Project().SaveGame(1, "", "seed", 0);
    ScratchDir unused;
    auto write = [&](const std::string& target, const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(root + "/" + target);
        std::ofstream(root + "/" + target + "/" + name, std::ios::binary) << bytes;
    };
    write("fuzz_game_save", "save141.bin", Entry(path, "GAMESAVEDATA1"));
    write("fuzz_game_save", "save107.bin", OldRecord(g, 107));
    write("fuzz_game_save", "save123.bin", OldRecord(g, 123));
    write("fuzz_status", "status103.bin", Entry(path, mivo::kStatusEntry));
    {
        mivo::TMemoryStream s;
        g.Vars().SaveStatusVars(s);  // a record of status version 0: variables and read marks
        WriteInt32(s, 1);
        WriteStr(s, "start.zsb");
        WriteInt32(s, 1);
        WriteInt32(s, 3);
        WriteInt32(s, 0);
        write("fuzz_status", "status0.bin", s.Bytes());
    }
    write("fuzz_tsv", "table.tsv",
          "score int\tname str 8\tmemo\tok bool\tf "
          "float\r\n7\tab\\\"c\\nd\tx\\\\y\tTRUE\t2.5\n\n-1\t\x83\x5c\tz\tFALSE\t-3\n");
    write("fuzz_tsv", "header_only.tsv", "a\tb str 2\t");
}

TEST(Saves, FileAndSaveFunctions) {
    ScratchDir dir;
    const std::string path = dir / "save.dat";
    const char* page =
        "VarNew name=r type=str value=\"\\\"\\\"\" runon\n"
        "VarNew name=lines type=str value=\"\\\"\\\"\" runon\n"
        "VarNew name=caps type=str value=\"\\\"\\\"\" runon\n"
        "VarNew name=nums type=int value=0 runon\n"
        "Calc expr=\"r = FileExists(\\\"notes.txt\\\") ++ FileExists(\\\"\\\") ++ "
        "FileExists(\\\"none\\\")\" runon\n"
        "Calc expr=\"r = r ++ LoadTextFile(lines, \\\"notes.txt\\\")\" runon\n"
        "Calc expr=\"r = r ++ GetArraySize(lines)\" runon\n"
        "Calc expr=\"r = r ++ LoadTextFile(lines, \\\"empty.txt\\\")\" runon\n"
        "Calc expr=\"r = r ++ GetArraySize(lines)\" runon\n"
        "Calc expr=\"r = r ++ CopyFile(\\\"notes.txt\\\", \\\"mem:n\\\")\" runon\n"
        "Calc expr=\"r = r ++ ListSaveCaption(caps, nums)\" runon\n"
        "GameSave slot=4 page=\"\" index=0 title=\"\\\"four\\\"\"\n"
        "GameSave slot=2 page=\"\" index=0 title=\"\\\"two\\\"\"\n"
        "Calc expr=\"r = ListSaveCaption(caps, nums) ++ caps[0] ++ nums[1] ++ GetSaveCaption(4)\" "
        "runon\n"
        "Calc expr=\"SaveScreen(\\\"x.vkx\\\")\" runon\n"
        "Calc expr=\"r = r ++ DeleteStack(0)\" runon\n";
    GameHarness g({{"start", page}}, "save_status 1\n",
                  {{"notes.txt", "a\r\nb\nc"}, {"empty.txt", ""}}, "start.zsb", path);
    g.Frames(1);
    // A missing file, an empty one; "ListSaveCaption" without saves stores 0
    // and ends the evaluation.
    EXPECT_EQ(g.Var("r"), "TRUEFALSEFALSETRUE3FALSE3FALSE");
    EXPECT_EQ(g.Vars().Find("lines")->P().GetStrAt(2), "c");
    // "CopyFile" copies only from memory and save files.
    g.Frames(3);
    EXPECT_EQ(g.Var("r"), "2two4fourFALSE");
    // Memory and save files.
    mivo::script::TParamCollectionItem& r = *g.Vars().Find("r");
    auto run = [&](const std::string& expr) {
        mivo::script::TMivoParser p;
        ASSERT_TRUE(mivo::script::CompileExpression("r = " + expr, p, nullptr));
        p.Execute(g.Funcs());
    };
    g.Project().StoreMemoryFile("mem:a", "mem bytes");
    // (Calls in one expression run from right to left.)
    run("FileExists(\"mem:b\") ++ CopyFile(\"save:kept\", \"mem:b\") ++ CopyFile(\"mem:a\", "
        "\"save:kept\")");
    EXPECT_EQ(r.P().AsStr(), "TRUETRUETRUE");
    EXPECT_EQ(Entry(path, "save:kept"), "mem bytes");
    EXPECT_EQ(g.Files().ReadAll("mem:b"), "mem bytes");
    // "ExtractFile" writes into folders of the game only, or the desktop.
    setenv("XDG_DESKTOP_DIR", (dir / "desk").c_str(), 1);
    run("ExtractFile(\"notes.txt\", FALSE, \"{Desktop}\\\\Game\")");
    EXPECT_EQ(r.P().AsStr(), "TRUE");
    EXPECT_EQ(ReadFile(dir / "desk/Game/notes.txt"), "a\r\nb\nc");
    run("ExtractFile(\"*.TXT\", FALSE, \"{Temp}\\\\Game\")");
    EXPECT_EQ(r.P().AsStr(), "FALSE");
    run("ExtractFile(\"*.TXT\", TRUE, \"{desktop}\")");  // asks before overwriting: Yes when
                                                         // unattended
    EXPECT_EQ(r.P().AsStr(), "TRUE");
    EXPECT_EQ(ReadFile(dir / "desk/empty.txt"), "");
    run("ExtractFile(\"notes.txt\")");  // no folder dialog
    EXPECT_EQ(r.P().AsStr(), "FALSE");
}
