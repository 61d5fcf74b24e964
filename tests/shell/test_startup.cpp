/*
 * Checks what the player does before a game starts. That covers reading and rewriting its ini
 * file, the settings drawn from it, and the lock that allows one player per data folder. It also
 * covers where saves live and how a Windows installation's saves move there, which archives make
 * up a game, and how the command line and output paths are checked. InstanceLock keeps two locks.
 * One is a file in a private lock folder, and the other is a lock on the data folder itself.
 * Either is enough to refuse a second player of the same game.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "../data/archive_fixture.hpp"
#include "../data/test_helpers.hpp"
#include "platform/instance_lock.hpp"
#include "shell/archive_discovery.hpp"
#include "shell/command_line.hpp"
#include "shell/game_settings.hpp"
#include "shell/ini_file.hpp"
#include "shell/save_location.hpp"
#include "shell/start_checks.hpp"

using namespace mivo;

// Section and key names match in any case, CRLF ends lines, and spaces around a value are trimmed.
// ReadBool reads an integer, so 2 is true, while a value that is no number gives back the default.
TEST(IniFile, SectionsAndKeysIgnoreCaseAndBooleansAreIntegers) {
    TIniFile ini("[sound]\r\ndirectsound=0\r\nDelayTime = 250 \r\n[Video]\r\nUseWMP=2\r\n[Font]\r\nDefaultOnly=yes\r\n");
    EXPECT_FALSE(ini.ReadBool("Sound", "DirectSound", true));
    EXPECT_EQ(ini.ReadInteger("SOUND", "delaytime", 0), 250);
    EXPECT_TRUE(ini.ReadBool("video", "usewmp", false));
    EXPECT_TRUE(ini.ReadBool("Font", "DefaultOnly", true));  // not a number: the default
    EXPECT_FALSE(ini.ReadBool("Font", "DefaultOnly", false));
    EXPECT_EQ(ini.ReadInteger("Missing", "Key", 7), 7);
    // ReadInteger takes "$" and "0x" hex as well as a sign: $1F is 31, 0x10 is 16 and -3 is -3.
    EXPECT_EQ(TIniFile("[a]\nx=$1F\ny=0x10\nz=-3\n").ReadInteger("a", "x", 0), 31);
    EXPECT_EQ(TIniFile("[a]\nx=$1F\ny=0x10\nz=-3\n").ReadInteger("a", "y", 0), 16);
    EXPECT_EQ(TIniFile("[a]\nx=$1F\ny=0x10\nz=-3\n").ReadInteger("a", "z", 0), -3);
}

// A key that exists is rewritten in place under its stored spelling. A new key goes after the last
// key of its section, ahead of the blank line. A new section is appended after one blank line,
// with booleans written as 0 or 1.
TEST(IniFile, WritingKeepsEveryOtherLine) {
    std::string text = "; comment kept\r\n[Other]\r\nName=\x83\x5C\x83\x74\x83\x67\r\n\r\n[SOUND]\r\nDirectSound=1\r\n";
    TIniFile ini(text);
    ini.WriteBool("Sound", "directsound", false);
    ini.WriteInteger("sound", "DelayTime", 300);
    ini.WriteBool("Video", "UseWMP", true);
    // Every other line is kept as it was, including the comment and the raw bytes of the Name
    // value.
    EXPECT_EQ(ini.Text(),
              "; comment kept\r\n[Other]\r\nName=\x83\x5C\x83\x74\x83\x67\r\n\r\n[SOUND]\r\nDirectSound=0\r\n"
              "DelayTime=300\r\n\r\n[Video]\r\nUseWMP=1\r\n");
    ScratchDir dir;
    ini.Save(dir / "game.ini");
    EXPECT_EQ(ReadFile(dir / "game.ini"), ini.Text());
    EXPECT_EQ(TIniFile::Load(dir / "game.ini").ReadInteger("Sound", "DelayTime", 0), 300);
    // Loading a file that is not there gives an empty ini, not an error.
    EXPECT_EQ(TIniFile::Load(dir / "missing.ini").Text(), "");
}

// An empty ini gives the defaults. ClampDelay keeps the delay between 100 and 500 and rounds it
// down to a multiple of 100: 250 gives 200, 499 gives 400, -20 and 0 give 100, and 9999 gives 500.
TEST(GameSettings, DefaultsAndDelayRule) {
    GameSettings d = GameSettings::From(TIniFile());
    EXPECT_TRUE(d.direct_sound);
    EXPECT_EQ(d.delay_time, 500);
    EXPECT_FALSE(d.use_wmp);
    EXPECT_FALSE(d.default_fonts_only);
    struct Case {
        int in, out;
    } cases[] = {{50, 100}, {250, 200}, {9999, 500}, {100, 100}, {499, 400}, {-20, 100}, {0, 100}};
    for (const auto& c : cases) EXPECT_EQ(GameSettings::ClampDelay(c.in), c.out) << c.in;
}

// first holds both locks for a. b/sub/.. names b even though sub does not exist, so it finds b
// already held by other.
TEST(InstanceLock, OnePlayerPerDataFolder) {
    ScratchDir a, b, locks;
    const std::string folder = locks / "locks";
    InstanceLock first(a.path.string(), folder);
    ASSERT_FALSE(first.Busy());
    EXPECT_TRUE(first.HeldFile());
    EXPECT_TRUE(first.HeldFolder());
    InstanceLock second(a.path.string() + "/.", folder);  // the same folder by another spelling
    EXPECT_TRUE(second.Busy());
    InstanceLock other(b.path.string(), folder);
    EXPECT_FALSE(other.Busy());
    {
        InstanceLock gone(b.path.string() + "/sub/..", folder);
        EXPECT_TRUE(gone.Busy());
    }
    // Through a link, or with the lock files looked for in another folder
    // (a player with another environment), it is still the same game.
    std::filesystem::create_directory_symlink(a.path, locks.path / "link");
    // The link resolves to a, and the folder lock refuses even when the lock file is looked for in
    // another lock folder.
    EXPECT_TRUE(InstanceLock(locks / "link", folder).Busy());
    EXPECT_TRUE(InstanceLock(a.path.string(), locks / "elsewhere").Busy());
}

// When the lock folder is a plain file, no lock file can be made, but the folder lock of a still
// refuses a second player.
TEST(InstanceLock, NeverRefusesForWantOfAPlaceToLock) {
    ScratchDir a, locks;
    // The lock folder is a file: the folder's own lock still keeps one
    // player per game.
    const std::string unusable = locks.Write("not-a-folder", "x");
    {
        InstanceLock first(a.path.string(), unusable);
        EXPECT_FALSE(first.Busy());
        EXPECT_FALSE(first.HeldFile());
        EXPECT_TRUE(first.HeldFolder());
        EXPECT_TRUE(InstanceLock(a.path.string(), unusable).Busy());
    }
    // Nothing can be locked at all (a data folder that is not there): the
    // player runs.
    InstanceLock none(a / "missing", unusable);
    EXPECT_FALSE(none.Busy());
    EXPECT_FALSE(none.HeldFile());
    EXPECT_FALSE(none.HeldFolder());
    // Released at the end: the next player runs.
    InstanceLock next(a.path.string() + "/x/..", locks / "l");
    // The earlier locks ended with their scope, so a/x/.. is free, and the lock folder l is made
    // for its file.
    EXPECT_FALSE(next.Busy());
    EXPECT_TRUE(next.HeldFile());
}

namespace {

// lstat reports a link's own mode rather than its target's. Only the permission bits are kept, and
// 0 means lstat failed.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets an environment variable for the length of a scope.
struct EnvVar {
    // had records whether the variable existed, so the destructor can restore the old value or
    // unset it. A null value unsets the variable for the scope.
    std::string name, old;
    bool had;
    EnvVar(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr) {
        if (had) old = std::getenv(n);
        if (value)
            ::setenv(n, value, 1);
        else
            ::unsetenv(n);
    }
    ~EnvVar() {
        if (had)
            ::setenv(name.c_str(), old.c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

}  // namespace

// After first ends, a link is planted where the next lock file would go. The next player must
// neither follow it nor remove it, and the folder lock alone keeps it single.
TEST(InstanceLock, APlantedLinkIsNeverFollowed) {
    ScratchDir game, locks, victim;
    const std::string folder = locks / "locks";
    std::string name;
    {
        InstanceLock first(game.path.string(), folder);
        ASSERT_TRUE(first.HeldFile());
        name = first.LockPath();
        // Only the user may write the lock file; the player never widens it.
        EXPECT_EQ(ModeOf(name) & 077, 0u);
        EXPECT_EQ(ModeOf(folder), 0700u);
    }
    // Whoever could write the lock folder plants a link to a private file
    // under the name the next player will use.
    const std::string secret = victim.Write("secret", "private words");
    ::chmod(secret.c_str(), 0600);
    std::filesystem::create_symlink(secret, name);
    InstanceLock next(game.path.string(), folder);
    EXPECT_FALSE(next.Busy());
    EXPECT_FALSE(next.HeldFile());
    EXPECT_TRUE(next.HeldFolder());  // the folder's own lock still keeps one player
    // The private file keeps its mode and its words, which shows the link was never opened for
    // writing.
    EXPECT_EQ(ModeOf(secret), 0600u);
    EXPECT_EQ(ReadFile(secret), "private words");
    EXPECT_TRUE(std::filesystem::is_symlink(name));
    EXPECT_TRUE(InstanceLock(game.path.string(), folder).Busy());
}

// A lock folder that is a link, or that others may write, gets no lock file, so it stays empty.
// The folder lock alone keeps one player.
TEST(InstanceLock, OnlyAPrivateFolderOfTheUserHoldsLockFiles) {
    ScratchDir game, locks, elsewhere;
    // The lock folder is a link, or a folder others may write: no file is
    // made there; the folder's lock alone keeps one player.
    std::filesystem::create_directory_symlink(elsewhere.path, locks.path / "link");
    std::filesystem::create_directory(locks.path / "open");
    ::chmod((locks / "open").c_str(), 0777);
    for (const std::string& folder : {locks / "link", locks / "open"}) {
        InstanceLock lock(game.path.string(), folder);
        EXPECT_FALSE(lock.Busy()) << folder;
        EXPECT_FALSE(lock.HeldFile()) << folder;
        EXPECT_TRUE(lock.HeldFolder()) << folder;
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << folder;
    }
    // A folder of another user (only root can make one here).
    if (::geteuid() == 0) {
        // Only root can give the folder to another user id. There, too, no lock file may be made.
        std::filesystem::create_directory(locks.path / "theirs");
        ::chmod((locks / "theirs").c_str(), 0700);
        ASSERT_EQ(::chown((locks / "theirs").c_str(), 65534, 65534), 0);
        InstanceLock lock(game.path.string(), locks / "theirs");
        EXPECT_FALSE(lock.HeldFile());
        EXPECT_TRUE(std::filesystem::is_empty(locks / "theirs"));
    }
}

// Each data folder gets its own lock file. The destructors remove them all, so the lock folder
// ends empty.
TEST(InstanceLock, LockFilesGoWhenThePlayerEnds) {
    ScratchDir a, b, locks;
    const std::string folder = locks / "locks";
    {
        InstanceLock first(a.path.string(), folder);
        InstanceLock second(b.path.string(), folder);
        EXPECT_TRUE(std::filesystem::exists(first.LockPath()));
        EXPECT_NE(first.LockPath(), second.LockPath());
        // A refused player leaves the lock of the one that runs in place.
        InstanceLock refused(a.path.string(), folder);
        // The refused lock never owned a's file, so it leaves that file in place.
        EXPECT_TRUE(refused.Busy());
        EXPECT_TRUE(std::filesystem::exists(first.LockPath()));
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(InstanceLock, TheDefaultFolderIsTheUsersOwn) {
    ScratchDir run, cache, open;
    {
        ::chmod(run.path.c_str(), 0700);
        EnvVar r("XDG_RUNTIME_DIR", run.path.c_str());
        // A runtime folder of mode 0700 holds the locks directly, in a mivoplayer folder.
        EXPECT_EQ(InstanceLock::DefaultFolder(), run / "mivoplayer");
    }
    // A runtime folder others may write, or none: a private folder in the
    // user's cache.
    ::chmod(open.path.c_str(), 0777);
    // A runtime folder others may write, or no runtime folder at all, sends the locks to
    // mivoplayer/locks in XDG_CACHE_HOME. That folder is made 0700 when the first lock needs it.
    for (const char* runtime : {open.path.c_str(), static_cast<const char*>(nullptr)}) {
        EnvVar r("XDG_RUNTIME_DIR", runtime);
        EnvVar c("XDG_CACHE_HOME", cache.path.c_str());
        const std::string folder = InstanceLock::DefaultFolder();
        EXPECT_EQ(folder, cache / "mivoplayer/locks");
        ScratchDir game;
        InstanceLock lock(game.path.string());
        EXPECT_TRUE(lock.HeldFile());
        EXPECT_EQ(ModeOf(folder), 0700u);
    }
}

// Both games are named demo. The old mivoplayer/demo folder has no owner yet, so the first game to
// ask, a, takes it silently.
TEST(SaveLocation, GamesOfOneProjectNameInTwoFoldersKeepTheirOwnSaves) {
    ScratchDir data, a, b;
    EnvVar xdg("XDG_DATA_HOME", data.path.c_str());
    std::vector<std::string> said;
    auto say = [&](const std::string& m) { said.push_back(m); };
    // A folder kept before folders named their game serves the first game
    // that comes, which it then names.
    data.Write("mivoplayer/demo/save.dat", "saves of a");
    const std::string first = mivo::GameSaveFolder("demo", a.path.string(), say);
    EXPECT_EQ(first, data / "mivoplayer/demo");
    EXPECT_TRUE(said.empty());
    // The game of another folder gets its own, and is told where.
    b.Write("save.dat", "windows saves of b");
    // b gets a folder named "demo~" and more, its own save.dat is copied there, and it is told
    // that demo belongs to a.
    const std::string second = mivo::PrepareSavePath("", b.path.string(), "demo", say);
    EXPECT_NE(std::filesystem::path(second).parent_path(), first);
    EXPECT_EQ(std::filesystem::path(second).parent_path().filename().string().rfind("demo~", 0),
              0u);
    EXPECT_EQ(ReadFile(second), "windows saves of b");  // its Windows saves came along
    EXPECT_EQ(ReadFile(data / "mivoplayer/demo/save.dat"), "saves of a");
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said[0].find("belong to the game in " + a.path.string()), std::string::npos)
        << said[0];
    // In turn, again and again, each finds its own; the same game under
    // another spelling too.
    for (int round = 0; round < 2; ++round) {
        // The rounds repeat the lookups to show that each game's folder is remembered, and a/. is
        // taken as a.
        EXPECT_EQ(mivo::PrepareSavePath("", a.path.string() + "/.", "demo", say),
                  data / "mivoplayer/demo/save.dat");
        EXPECT_EQ(mivo::PrepareSavePath("", b.path.string(), "demo", say), second);
    }
}

// closed is 0555 and its parent 0755, so the save folder cannot be made inside it. AsOtherUser's
// answer 0 means the Error text and the reported reason both matched. 1 means a mismatch, and 2
// means nothing was thrown.
TEST(SaveLocation, AFolderThatCannotBeMadeSaysWhy) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path / "closed");
    ::chmod((dir / "closed").c_str(), 0555);
    ::chmod(dir.path.c_str(), 0755);
    std::string said;
    const int answer = AsOtherUser([&] {
        try {
            mivo::PrepareSavePath(dir / "closed/saves", "", "x",
                                  [&](const std::string& m) { said = m; });
        } catch (const mivo::Error& e) {
            return std::string(e.what()) == "データファイルを作成することができません" &&
                           said.find("closed/saves: cannot be made (Permission denied)") !=
                               std::string::npos
                       ? 0
                       : 1;
        }
        return 2;
    });
    EXPECT_EQ(answer, 0);
}

// FolderLock holds a save folder while it lives. A second lock on the same folder is busy and
// holds nothing.
TEST(SaveLocation, OnePlayerPerSaveFolder) {
    ScratchDir saves;
    {
        FolderLock first(saves.path.string());
        EXPECT_TRUE(first.Held());
        EXPECT_FALSE(first.Busy());
        FolderLock second(saves.path.string());
        EXPECT_TRUE(second.Busy());
        EXPECT_FALSE(second.Held());
    }
    EXPECT_FALSE(FolderLock(saves.path.string()).Busy());
    EXPECT_FALSE(FolderLock(saves / "missing").Busy());  // nothing to lock: passed over
}

// game.exe is made of program bytes, an archive placed at the program's length, that length as an
// I32, and the trailer. plain.exe has none of these, so three archives are found in all. The first
// folder given becomes data_dir.
TEST(ArchiveDiscovery, FoldersFilesAndTrailers) {
    ScratchDir dir;
    dir.Write("disc1/game.dat", fixture::BuildArchive({{"start.zsb", "one"}}, 102));
    dir.Write("disc2/game.dat", fixture::BuildArchive({{"more.zsb", "two"}}, 102));
    std::string exe = "MZ-program";
    std::string arc = fixture::BuildArchive({{"inside.zsb", "three"}}, 102, static_cast<int64_t>(exe.size()));
    std::string file = exe + arc;
    PutI32(file, static_cast<int32_t>(exe.size()));
    file += "zv";
    dir.Write("prog/game.exe", file);
    dir.Write("prog/plain.exe", "MZ no archive here");

    TVrFileManager m;
    // "/nowhere" is the default folder, used only when no data arguments are given.
    auto r = DiscoverArchives(m, {dir / "disc1", dir / "disc2", dir / "prog/game.exe", dir / "prog/plain.exe"}, "/nowhere");
    EXPECT_EQ(r.data_dir, dir / "disc1");
    EXPECT_EQ(r.archives.size(), 3u);
    EXPECT_EQ(m.ReadAll("start.zsb"), "one");
    EXPECT_EQ(m.ReadAll("more.zsb"), "two");
    EXPECT_EQ(m.ReadAll("inside.zsb"), "three");

    // A program file given first: its folder holds the loose files.
    TVrFileManager m2;
    dir.Write("prog/loose.txt", "loose");
    auto r2 = DiscoverArchives(m2, {dir / "prog/game.exe"}, "/nowhere");
    EXPECT_EQ(r2.data_dir, dir / "prog");
    EXPECT_EQ(m2.ReadAll("loose.txt"), "loose");

    // No arguments: the default folder and its game.dat.
    TVrFileManager m3;
    auto r3 = DiscoverArchives(m3, {}, dir / "disc2");
    EXPECT_EQ(r3.archives.size(), 1u);
    EXPECT_EQ(m3.ReadAll("more.zsb"), "two");
}

// Options come first and the remaining arguments are data.
TEST(CommandLine, OptionsAndData) {
    auto o = ParsePlayerOptions({"--headless", "--frames", "10", "--trace", "--print-vars", "--savedir", "/s", "game", "more"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 10);
    EXPECT_TRUE(o.trace);
    EXPECT_TRUE(o.print_vars);
    EXPECT_EQ(o.savedir, "/s");
    EXPECT_EQ(o.data, (std::vector<std::string>{"game", "more"}));
    // /config is recognised in any case, but only before any data argument; after one, it is data.
    for (const char* c : {"/config", "/CONFIG", "/Config"}) EXPECT_TRUE(ParsePlayerOptions({c, "x"}).config) << c;
    EXPECT_FALSE(ParsePlayerOptions({"x", "/config"}).config);
    // Options before it do not make it a path.
    EXPECT_TRUE(ParsePlayerOptions({"--headless", "/config"}).config);
    EXPECT_TRUE(ParsePlayerOptions({"--frames", "3", "/Config"}).config);
    // --frames without a value, or with a negative one, is refused.
    EXPECT_THROW(ParsePlayerOptions({"--frames"}), std::invalid_argument);
    EXPECT_THROW(ParsePlayerOptions({"--frames", "-3"}), std::invalid_argument);
    EXPECT_THROW(ParsePlayerOptions({"--bogus"}), std::invalid_argument);
}

// Each refusal names the option, its allowed range and the value given: scale 1 to 8, frames 0 or
// more, screenshot-every 1 or more, image-cache-mb 0 to 65536.
TEST(CommandLine, NumbersOutOfRangeNameTheRange) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--scale", "9"}, "--scale needs a whole number 1 to 8, not 9"},
        {{"--scale", "x"}, "--scale needs a whole number 1 to 8, not x"},
        {{"--frames", "-3"}, "--frames needs a whole number 0 or more, not -3"},
        {{"--screenshot-every", "0", "d"},
         "--screenshot-every needs a whole number 1 or more, not 0"},
        {{"--image-cache-mb", "70000"},
         "--image-cache-mb needs a whole number 0 to 65536, not 70000"},
    };
    for (const Case& c : cases) {
        try {
            ParsePlayerOptions(c.args);
            ADD_FAILURE() << c.says;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.says);
        }
    }
}

// What names no game is refused by name, before anything else happens: a
// folder that does not exist must never stand for its parent folder.
TEST(StartChecks, DataArgumentsNameAGame) {
    // A folder, an archive of any name, and a program file each count as naming a game, even when
    // the program file holds no archive.
    ScratchDir dir;
    dir.Write("game/game.dat", fixture::BuildArchive({{"start.zsb", "one"}}, 102));
    dir.Write("game/other.dat", fixture::BuildArchive({{"more.zsb", "two"}}, 102));
    dir.Write("game/notes.txt", "just some words, not an archive at all");
    dir.Write("game/plain.exe", "MZ no archive here");
    auto ok = [&](std::vector<std::string> data) {
        PlayerOptions o;
        o.data = std::move(data);
        EXPECT_NO_THROW(CheckDataArguments(o)) << o.data[0];
    };
    ok({dir / "game"});
    ok({dir / "game/game.dat"});
    ok({dir / "game/other.dat"});
    ok({dir / "game/plain.exe"});
    struct Case {
        std::string arg, says;
    } bad[] = {
        {dir / "missing", "missing: no such folder or file; name the game's folder"},
        {dir / "game/notes.txt", "notes.txt: neither a game archive nor a program file ("},
        {"/dev/null", "/dev/null: neither a folder nor a file"},
    };
    // A good folder comes first and the bad argument second, so the message must name the bad one.
    for (const Case& c : bad) {
        PlayerOptions o;
        o.data = {dir / "game", c.arg};
        try {
            CheckDataArguments(o);
            ADD_FAILURE() << c.arg;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // An archive by another name than game.dat is the game's archive too.
    TVrFileManager m;
    auto r = DiscoverArchives(m, {dir / "game/other.dat"}, "/nowhere");
    EXPECT_EQ(r.data_dir, dir / "game");
    EXPECT_EQ(m.ReadAll("more.zsb"), "two");
}

// PrepareOutputPaths makes the missing folders and tests that each path can be written, removing
// its probe afterwards.
TEST(StartChecks, ScreenshotPathsAreWritableBeforeTheGameStarts) {
    ScratchDir dir;
    dir.Write("file", "x");
    PlayerOptions o;
    o.screenshot = dir / "new/folder/shot.png";
    o.screenshot_every = 5;
    o.screenshot_dir = dir / "frames";
    EXPECT_NO_THROW(PrepareOutputPaths(o));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new/folder"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "frames"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "frames"));  // the probe is gone
    // Each case sets one path field through a member pointer and expects its message. A folder
    // cannot be made under a plain file, and a folder cannot take a file's place.
    struct Case {
        std::string PlayerOptions::*field;
        std::string path, says;
    } bad[] = {
        {&PlayerOptions::screenshot, dir / "file/shot.png",
         "shot.png: cannot be written: the folder"},
        {&PlayerOptions::screenshot_screen, dir / "file/shot.png",
         "give --screenshot-screen a path"},
        {&PlayerOptions::screenshot, dir / "new", "new: cannot be written: it is a folder"},
        {&PlayerOptions::screenshot_dir, dir / "file", "file: cannot be written: it is a file"},
        {&PlayerOptions::screenshot_dir, dir / "file/frames", "give --screenshot-every a path"},
        {&PlayerOptions::audio_out, dir / "file/a.wav", "a.wav: cannot be written: the folder"},
        {&PlayerOptions::trace_file, dir / "new",
         "new: cannot be written: it is a folder; give --trace-file"},
    };
    for (const Case& c : bad) {
        PlayerOptions p;
        p.*(c.field) = c.path;
        // The screenshot folder is checked only when --screenshot-every is set.
        if (c.field == &PlayerOptions::screenshot_dir) p.screenshot_every = 1;
        try {
            PrepareOutputPaths(p);
            ADD_FAILURE() << c.path;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(CommandLine, SaveFolderFollowsXdg) {
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(DefaultSaveFolder("デモ/2"), "/data/mivoplayer/デモ_2");
    EXPECT_EQ(DefaultSaveFolder("a\\b/c:d,e;f*g?h\"i<j>k|l"), "/data/mivoplayer/a_b_c_d_e_f_g_h_i_j_k_l");
    EXPECT_EQ(DefaultSaveFolder("ソ表"), "/data/mivoplayer/ソ表");  // 0x5C second bytes in Shift-JIS
    setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
    setenv("HOME", "/home/u", 1);
    // A relative XDG_DATA_HOME is passed over for HOME/.local/share, and a name of ".." becomes
    // "_".
    EXPECT_EQ(DefaultSaveFolder(".."), "/home/u/.local/share/mivoplayer/_");
}

// The game folder's save.dat is copied into the new save folder, and that is reported once.
TEST(SaveLocation, AWindowsInstallationsSavesAreCopiedOnceAndNeverWritten) {
    ScratchDir dir;
    dir.Write("game/save.dat", "old saves");
    std::vector<std::string> said;
    auto say = [&](const std::string& m) { said.push_back(m); };
    const std::string path = mivo::PrepareSavePath(dir / "data/demo", dir / "game", "demo", say);
    EXPECT_EQ(path, dir / "data/demo/save.dat");
    EXPECT_EQ(ReadFile(path), "old saves");
    EXPECT_EQ(said.size(), 1u);
    // Once there, the copy is the player's own: the game folder's is not
    // copied over it again.
    dir.Write("data/demo/save.dat", "newer saves");
    // Once a save.dat exists in the save folder, it is never replaced, and the game folder's file
    // is never written.
    EXPECT_EQ(mivo::PrepareSavePath(dir / "data/demo", dir / "game", "demo", say), path);
    EXPECT_EQ(ReadFile(path), "newer saves");
    EXPECT_EQ(ReadFile(dir / "game/save.dat"), "old saves");
    // No saves anywhere: only the folder is made.
    EXPECT_EQ(mivo::PrepareSavePath(dir / "fresh", dir / "nothing", "x", say), dir / "fresh/save.dat");
    // With no saves anywhere, the save folder is made and save.dat is left for the game to write.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path / "fresh"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "fresh/save.dat"));
    // A folder that cannot be made: the game cannot start.
    dir.Write("file", "x");
    EXPECT_THROW(mivo::PrepareSavePath(dir / "file/sub", "", "x", say), mivo::Error);
}
