// Files a game writes on disk ("ExtractFile") stay beneath the game's folder
// or the user's desktop and documents; files it reads stay in its folders.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../data/test_helpers.hpp"
#include "game_harness.hpp"
#include "script/mivo_parser.hpp"

namespace fs = std::filesystem;

namespace {

const char* kStart = "VarNew name=r type=str value=\"\\\"\\\"\" runon\n";

// The result of one expression, as text.
std::string Eval(GameHarness& g, const std::string& expr) {
    if (!g.Vars().Find("r")) g.Frames(1);  // the start page makes it
    mivo::script::TMivoParser p;
    EXPECT_TRUE(mivo::script::CompileExpression("r = " + expr, p, nullptr)) << expr;
    p.Execute(g.Funcs());
    return g.Var("r");
}

// A game string holding `s` ('\' doubled for the expression's quotes).
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s)
        out += c == '\\' ? std::string("\\\\") : c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

std::string Backslashed(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

size_t FilesBelow(const fs::path& dir) {
    size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it)
        n += it->is_regular_file() ? 1 : 0;
    return n;
}

struct HomeFolders {
    ScratchDir home;
    HomeFolders() {
        ::setenv("XDG_DESKTOP_DIR", (home / "Desktop").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
    }
    ~HomeFolders() {
        ::unsetenv("XDG_DESKTOP_DIR");
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }
};

}  // namespace

TEST(GameWrites, TheSixEscapesStayInsideOrAreRefused) {
    HomeFolders homes;
    ScratchDir outside, saves;
    GameHarness g({{"start", kStart}}, "", {{"notes.txt", "notes"}}, "start.zsb",
                  saves / "save.dat");
    const std::string game = g.GameFolder();
    fs::create_directory_symlink(outside.path, fs::path(game) / "link");
    g.Project().StoreMemoryFile("mem:seed", "seed");
    const std::string abs = outside / "abs";
    struct Case {
        std::string expr;
        std::string result;
        std::string written;  // beneath the game's folder ("" none)
    } cases[] = {
        // 1. An absolute folder is taken inside the game's folder.
        {"ExtractFile(\"notes.txt\", FALSE, " + Quoted(abs) + ")", "TRUE",
         abs.substr(1) + "/notes.txt"},
        // 2. "\\tmp\x": one backslash dropped, the other passed over.
        {"ExtractFile(\"notes.txt\", FALSE, " +
             Quoted("\\\\" + Backslashed(abs.substr(1)) + "\\b") + ")",
         "TRUE", abs.substr(1) + "/b/notes.txt"},
        // 3. A special folder may not be climbed out of.
        {"ExtractFile(\"notes.txt\", FALSE, \"{Desktop}\\\\..\\\\x\")", "FALSE", ""},
        {"ExtractFile(\"notes.txt\", FALSE, \"{MyDocuments}\\\\a\\\\..\\\\..\\\\x\")", "FALSE", ""},
        // 4. A link in the game's folder is not followed.
        {"ExtractFile(\"notes.txt\", FALSE, \"link\")", "FALSE", ""},
        {"ExtractFile(\"notes.txt\", FALSE, \"link\\\\deeper\")", "FALSE", ""},
        // 5. A memory file given an absolute name is written under its name only.
        {"CopyFile(\"mem:seed\", " + Quoted(outside / "planted") + ")", "TRUE", ""},
        {"ExtractFile(" + Quoted(outside / "planted") + ", FALSE, \"out\")", "TRUE", "out/planted"},
        {"CopyFile(\"mem:seed\", \"..\")", "TRUE", ""},
        {"ExtractFile(\"..\", FALSE, \"out\")", "FALSE", ""},
        // 6. A relative folder is the game's, whatever the player's current folder.
        {"ExtractFile(\"notes.txt\", FALSE, \"sub\\\\dir\")", "TRUE", "sub/dir/notes.txt"},
        // The Part's own: a folder with ".." stands for the game's folder.
        {"ExtractFile(\"notes.txt\", FALSE, \"..\\\\x\")", "TRUE", "notes.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(g, c.expr), c.result) << c.expr;
        if (!c.written.empty()) {
            EXPECT_TRUE(fs::is_regular_file(fs::path(game) / c.written)) << c.expr;
        }
    }
    EXPECT_EQ(FilesBelow(outside.path), 0u);
    EXPECT_EQ(FilesBelow(homes.home.path), 0u);
    // Each refusal says why in one trace line.
    for (const char* why : {"leads out of", "a link is in the way", "is no file name to write"})
        EXPECT_NE(g.TraceText().find(why), std::string::npos) << why << "\n" << g.TraceText();
}

TEST(GameWrites, ALinkInTheFilesPlaceIsNotWrittenThrough) {
    HomeFolders homes;
    ScratchDir outside;
    GameHarness g({{"start", kStart}}, "", {{"notes.txt", "notes"}, {"other.txt", "other"}});
    const std::string victim = outside.Write("victim", "kept");
    fs::create_directories(fs::path(g.GameFolder()) / "out");
    fs::create_symlink(victim, fs::path(g.GameFolder()) / "out/notes.txt");
    EXPECT_EQ(Eval(g, "ExtractFile(\"notes.txt\", FALSE, \"out\")"), "FALSE");
    EXPECT_EQ(Eval(g, "ExtractFile(\"*.txt\", FALSE, \"out\")"), "TRUE");  // the other file goes
    EXPECT_EQ(ReadFile(victim), "kept");
    EXPECT_EQ(ReadFile(g.GameFolder() + "/out/other.txt"), "other");
    // The special folders are made when missing, and written beneath.
    EXPECT_EQ(Eval(g, "ExtractFile(\"notes.txt\", FALSE, \"{desktop}\\\\Game\")"), "TRUE");
    EXPECT_EQ(ReadFile(homes.home / "Desktop/Game/notes.txt"), "notes");
}

TEST(GameWrites, AGameFolderThatCannotBeWrittenSendsWritesToTheSaveFolder) {
    HomeFolders homes;
    ScratchDir saves;
    GameHarness g({{"start", kStart}}, "", {{"notes.txt", "notes"}}, "start.zsb",
                  saves / "box/save.dat");
    fs::create_directories(saves.path / "box");
    // The game's folder closed to the player; the save folder open to it.
    ::chmod(g.GameFolder().c_str(), 0555);
    ::chmod(saves.path.c_str(), 0755);
    ::chmod((saves / "box").c_str(), 0777);
    const int answer = AsOtherUser(
        [&] { return Eval(g, "ExtractFile(\"notes.txt\", FALSE, \"x\")") == "TRUE" ? 0 : 1; });
    ::chmod(g.GameFolder().c_str(), 0755);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ReadFile(saves / "box/x/notes.txt"), "notes");
    EXPECT_FALSE(fs::exists(g.GameFolder() + "/x"));
}

TEST(GameReads, ALinkLeadingOutOfTheGamesFolderReadsAsNoFile) {
    ScratchDir game, outside;
    outside.Write("secret.txt", "secret");
    game.Write("real/inside.txt", "inside");
    fs::create_symlink(outside / "secret.txt", game.path / "secret.txt");
    fs::create_directory_symlink(outside.path, game.path / "away");
    fs::create_symlink(game / "real/inside.txt", game.path / "alias.txt");  // stays inside
    mivo::TVrFileManager files;
    files.SetLooseDirectory(game.path.string());
    EXPECT_FALSE(files.Exists("secret.txt"));
    EXPECT_FALSE(files.Exists("away\\secret.txt"));
    EXPECT_THROW(files.ReadAll("secret.txt"), mivo::Error);
    EXPECT_EQ(files.ReadAll("alias.txt"), "inside");
    std::vector<std::string> listed;
    files.FileList("", listed);
    EXPECT_EQ(listed, (std::vector<std::string>{"alias.txt", "real\\inside.txt"}));
}

// Only web and mail addresses reach the desktop: a local file, a program or
// a folder of the game is never opened by the game's word.
TEST(GameWrites, OpenUrlHandsOnlyWebAndMailAddressesToTheDesktop) {
    GameHarness g({{"start", kStart}});
    struct Case {
        std::string url;
        bool opened;
    } cases[] = {
        {"http://example.org/page?a=1", true},
        {"https://example.org/", true},
        {"mailto:mio@example.org", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"ftp://example.org/file", false},
        {"example.org", false},
        {"HTTP://example.org/", false},  // the scheme as games write it: lower case
        {"", false},
    };
    for (const Case& c : cases) {
        const size_t before = g.Opened().size();
        EXPECT_EQ(Eval(g, "OpenUrl(" + Quoted(c.url) + ")"), "FALSE") << c.url;
        ASSERT_EQ(g.Opened().size(), before + (c.opened ? 1 : 0)) << c.url;
        if (c.opened) {
            EXPECT_EQ(g.Opened().back(), c.url);
        }
    }
    // An existing folder of the game is not opened either.
    EXPECT_EQ(Eval(g, "OpenUrl(" + Quoted(Backslashed(g.GameFolder())) + ")"), "FALSE");
    EXPECT_EQ(g.Opened().size(), 3u);
}
