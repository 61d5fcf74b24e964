/*
 * Tests the helpers that keep archive paths and written files beneath one root folder.
 * BelowFolderParts splits a path on either separator into plain parts, drops empty and "." parts,
 * and refuses "..", drive names and embedded NUL bytes. FolderBeneath opens, or with `make`
 * creates, a chain of folders under a root, refusing any symbolic link along the way, and its
 * Write replaces a file whole. The folder tests run under both resolve strategies, which must give
 * the same results.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/error.hpp"
#include "data/beneath_files.hpp"
#include "test_helpers.hpp"

using namespace mivo;
namespace fs = std::filesystem;

namespace {

// The folder tests loop over both strategies so each one is held to the same checks.
const FolderBeneath::Resolve kWays[] = {FolderBeneath::Resolve::Best,
                                        FolderBeneath::Resolve::PartByPart};

}  // namespace

TEST(BeneathFiles, PartsOfAPathBelowAFolder) {
    struct Case {
        const char* path;
        std::vector<std::string> parts;
        bool ok;
    } cases[] = {
        {"a\\b\\", {"a", "b"}, true},
        {"\\\\tmp\\x", {"tmp", "x"}, true},  // doubled and leading separators
        {"/abs/path", {"abs", "path"}, true},
        {"./a//b/.", {"a", "b"}, true},
        {"a\\..\\b", {}, false},
        {"..", {}, false},
        {"c:\\x", {}, false},
    };
    for (const Case& c : cases) {
        auto parts = BelowFolderParts(c.path);
        EXPECT_EQ(parts.has_value(), c.ok) << c.path;
        if (parts) {
            EXPECT_EQ(*parts, c.parts) << c.path;
        }
    }
    // A NUL byte inside the path makes it unusable, so it is refused.
    EXPECT_FALSE(BelowFolderParts(std::string("a\0b", 3)));
    // A lone separator names the root itself; it is refused unless the second argument allows it,
    // and then it yields no parts.
    EXPECT_FALSE(BelowFolderParts("\\"));
    EXPECT_EQ(BelowFolderParts("\\", true), std::vector<std::string>{});
    // A plain file name may have no separator, no drive colon, and may not be empty, "." or "..".
    for (const char* bad : {"", ".", "..", "a/b", "c:x"}) EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    EXPECT_TRUE(IsPlainFileName("notes.txt"));
}

TEST(BeneathFiles, FoldersAreMadeAndWrittenBeneathTheRootOnly) {
    for (FolderBeneath::Resolve how : kWays) {
        ScratchDir root, outside;
        // One link leads out of the root; "inner" leads to a real folder inside it, and even that
        // must be refused.
        fs::create_directory_symlink(outside.path, root.path / "link");
        fs::create_directories(root.path / "real");
        fs::create_directory_symlink(root.path / "real", root.path / "inner");
        {
            FolderBeneath made(root.path, {"a", "b"}, true, how);
            ASSERT_TRUE(made.Ok()) << made.Why();
            std::string refused;
            EXPECT_TRUE(made.Write("f.txt", "one", refused));
            EXPECT_TRUE(made.Write("f.txt", "two", refused));  // replaced whole
            EXPECT_EQ(ReadFile(root / "a/b/f.txt"), "two");
            EXPECT_TRUE(made.Has("f.txt"));
            EXPECT_EQ(made.Path(), root / "a/b");
        }
        // A link on the way is never followed, out of the root or inside it.
        for (const std::vector<std::string>& parts : {std::vector<std::string>{"link"},
                                                      {"link", "deeper"},
                                                      {"inner"},
                                                      {"a", "..", "link"}}) {
            FolderBeneath refused(root.path, parts, true, how);
            EXPECT_FALSE(refused.Ok()) << parts.back();
            EXPECT_FALSE(refused.Why().empty());
        }
        // The outside folder stays empty, so nothing was created through the link.
        EXPECT_TRUE(fs::is_empty(outside.path));
        // Without `make`, a missing folder is not made.
        EXPECT_FALSE(FolderBeneath(root.path, {"missing"}, false, how).Ok());
        EXPECT_FALSE(fs::exists(root.path / "missing"));
    }
}

TEST(BeneathFiles, ALinkOrFolderInTheFilesPlaceIsLeftAlone) {
    ScratchDir root, outside;
    const std::string victim = outside.Write("victim", "kept");
    // notes.txt is a link to a file outside the root; writing through it would overwrite that
    // file.
    fs::create_symlink(victim, root.path / "notes.txt");
    fs::create_directory(root.path / "dir.txt");
    FolderBeneath folder(root.path, {}, false);
    ASSERT_TRUE(folder.Ok());
    // Each name is refused and leaves a reason in `refused`; ".." and "a:b" fail as names, the
    // other two because of what already occupies their place.
    for (const char* name : {"notes.txt", "dir.txt", "..", "a:b"}) {
        std::string refused;
        EXPECT_FALSE(folder.Write(name, "overwritten", refused)) << name;
        EXPECT_NE(refused, "") << name;
    }
    EXPECT_EQ(ReadFile(victim), "kept");
    EXPECT_TRUE(fs::is_symlink(root.path / "notes.txt"));
}

TEST(BeneathFiles, AFullDiskLeavesTheOldFileAndNoTemporary) {
    ScratchDir root;
    root.Write("f.bin", "old");
    // The child may grow files to 1000 bytes only, so the 5000-byte write fails as on a full disk;
    // it returns 0 if the error names the file, 2 if it names something else, and 1 if no error
    // was raised.
    const int answer = WithFileSizeLimit(1000, [&] {
        FolderBeneath folder(root.path, {}, false);
        std::string refused;
        try {
            folder.Write("f.bin", std::string(5000, 'x'), refused);
        } catch (const Error& e) {
            return std::string(e.what()).find("f.bin") != std::string::npos ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ReadFile(root / "f.bin"), "old");
    // Only f.bin remains in the folder, so the failed write left no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path), fs::directory_iterator()), 1);
}
