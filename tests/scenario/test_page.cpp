/*
 * Tests how pages are loaded from bytes, written back, and turned to and from their readable
 * source form. PageBytes assembles a page by hand: version, a flag byte, mask count and size, the
 * masks, the command count, then command records that each begin with Header(). The loader tests
 * pass those bytes to TPage::Load and expect Serialize to give back the same bytes. The source
 * tests go through BuildPageFromSource and DumpPageSource and compare serialized bytes instead of
 * text. BuildFolder and Loaded build a folder of sources and load the results into GamePages, so
 * that a jump into another page can be dumped by what it reaches.
 */
#include <gtest/gtest.h>

#include <map>

#include "../data/test_helpers.hpp"
#include "core/byte_reader.hpp"
#include "core/error.hpp"
#include "scenario/command.hpp"
#include "scenario/page.hpp"
#include "scenario/page_links.hpp"
#include "scenario/page_source.hpp"
#include "scenario/source_folder.hpp"
#include "script/expr_source.hpp"
#include "script/property_table.hpp"

using namespace mivo;

namespace {

// Page bytes by hand: header, masks, then the given command records.
struct PageBytes {
    // VersionLimits shows that 117 loads no commands and 102 throws, and
    // WaitRecordDependsOnTheVersion shows that 106 and 107 read the Wait record differently.
    int32_t version = 116;
    int32_t mask_count = 61, mask_size = 21;
    std::string masks;  // mask_count * mask_size bytes, zero unless set
    std::vector<std::string> commands;

    PageBytes() { masks.assign(static_cast<size_t>(mask_count * mask_size), '\0'); }
    // Resize reallocates the masks and clears them, so any SetBit call must come after it.
    void Resize(int32_t count, int32_t size) {
        mask_count = count;
        mask_size = size;
        masks.assign(static_cast<size_t>(count * size), '\0');
    }
    // Sets bit prop%8 of byte prop/8 in the mask row of code. With size 30, code 8 and prop 200
    // give byte 8*30+25 = 265, bit 0. prop/8 must stay below mask_size: with size 21 the same call
    // would land in byte 193, inside the row of code 9.
    void SetBit(int code, int prop) { masks[static_cast<size_t>(code * mask_size + prop / 8)] |= static_cast<char>(1 << (prop % 8)); }
    // The layout is: version at bytes 0–3, the byte 1 at 4, mask count at 5–8, mask size at 9–12,
    // then the masks. This is why the "huge mask size" case overwrites offset 9.
    std::string Build() const {
        std::string b;
        PutI32(b, version);
        PutU8(b, 1);
        PutI32(b, mask_count);
        PutI32(b, mask_size);
        b += masks;
        // With no commands the count is the last four bytes, which the "huge command count" case
        // and the limit test overwrite at b.size() - 4.
        PutI32(b, static_cast<int32_t>(commands.size()));
        for (const auto& c : commands) b += c;
        return b;
    }
};

// The fixed part of a record is eleven bytes: a code byte, a 32-bit indent, a disabled byte, a
// run-on byte and a 32-bit line. Fields for the code follow it.
std::string Header(uint8_t code) {
    std::string b;
    PutU8(b, code);
    PutI32(b, 0);  // indent
    PutU8(b, 0);   // disabled
    PutU8(b, 1);   // run on
    PutI32(b, 7);  // line
    return b;
}

const std::string kEmptyExpr(4, '\0');

}  // namespace

// The loader keeps 21 bytes of each mask but must step over all 30. If it did not, the Else record
// would be read out of place. Bit 200 sits in byte 25, past the kept part, so BoxNew's block holds
// only property 3. Serialize still reproduces the extra bytes.
TEST(PageLoader, MaskSizeThirtyStaysAligned) {
    PageBytes p;
    p.Resize(61, 30);
    p.SetBit(8, 3);    // BoxNew carries property 3
    p.SetBit(8, 200);  // a bit beyond the 21 bytes a mask keeps
    p.commands.push_back(Header(8) + kEmptyExpr);
    p.commands.push_back(Header(2));  // Else
    std::string bytes = p.Build();
    TPage page;
    page.Load(bytes, "a.zsb");
    ASSERT_EQ(page.CommandCount(), 2);
    EXPECT_TRUE(page.HasProperty(8, 3));
    EXPECT_EQ(page.At(0).fields[0].props.size(), 1u);
    EXPECT_EQ(page.At(1).Code(), cmElse);
    EXPECT_EQ(page.Serialize(), bytes);
}

// Masks past the 61st, such as the one of code 65, are skipped when read but written back
// unchanged.
TEST(PageLoader, MaskCountSeventySkipsTheExtraMasks) {
    PageBytes p;
    p.Resize(70, 21);
    p.SetBit(65, 0);
    p.SetBit(9, 0);
    p.commands.push_back(Header(9) + kEmptyExpr);
    std::string bytes = p.Build();
    TPage page;
    page.Load(bytes, "a.zsb");
    EXPECT_EQ(page.CommandCount(), 1);
    EXPECT_EQ(page.Serialize(), bytes);
}

// Code() drops the high bit, so 0x85 is read as cmCall, while RawCode() keeps 0x85 so that
// Serialize and the dump give it back. The Call record holds the page string, a 32-bit target, the
// result string, an expression and a 32-bit argument count (0 here).
TEST(PageLoader, HighBitOfTheCodeIsIgnored) {
    PageBytes p;
    std::string call = Header(0x85);
    PutStr(call, "sub.zsb");
    PutI32(call, 3);
    PutStr(call, "r");
    call += kEmptyExpr;
    PutI32(call, 0);
    p.commands.push_back(call);
    std::string bytes = p.Build();
    TPage page;
    page.Load(bytes, "a.zsb");
    EXPECT_EQ(page.At(0).Code(), cmCall);
    EXPECT_EQ(page.At(0).RawCode(), 0x85);
    EXPECT_EQ(page.At(0).StrAt(0), "sub.zsb");
    EXPECT_EQ(page.Serialize(), bytes);
    // The readable form keeps it too.
    TPage rebuilt;
    BuildPageFromSource(DumpPageSource(page), "a.src", "a.zsb", rebuilt);
    EXPECT_EQ(rebuilt.Serialize(), bytes);
}

TEST(PageLoader, WaitRecordDependsOnTheVersion) {
    for (int version : {106, 107}) {
        PageBytes p;
        p.version = version;
        // Only versions above 106 carry a third expression in Wait. If the loader read one
        // expression too many or too few, the following Else would not come out as cmElse.
        std::string wait = Header(7) + kEmptyExpr + kEmptyExpr + (version > 106 ? kEmptyExpr : "");
        p.commands.push_back(wait);
        p.commands.push_back(Header(2));
        TPage page;
        page.Load(p.Build(), "w.zsb");
        ASSERT_EQ(page.CommandCount(), 2) << version;
        EXPECT_EQ(page.At(0).fields[2].present, version > 106);
        EXPECT_EQ(page.At(1).Code(), cmElse);
    }
}

// A version above 116 loads as an empty page without reading the records. A version below the
// supported range throws PageTooOldError, whose message starts with the file name and a CRLF.
TEST(PageLoader, VersionLimits) {
    PageBytes p;
    p.version = 117;
    p.commands.push_back("garbage that is never read");
    TPage page;
    page.Load(p.Build(), "new.zsb");
    EXPECT_EQ(page.CommandCount(), 0);
    p.version = 102;
    try {
        page.Load(p.Build(), "old.zsb");
        FAIL();
    } catch (const PageTooOldError& e) {
        EXPECT_EQ(std::string(e.what()), "old.zsb\r\nリビルドしてください");
    }
}

TEST(PageLoader, RejectsBadRecords) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"unknown code", [] { PageBytes p; p.commands.push_back(Header(61)); return p.Build(); }()},
        {"truncated header", [] { PageBytes p; p.commands.push_back(Header(2).substr(0, 5)); return p.Build(); }()},
        {"huge command count", [] { PageBytes p; std::string b = p.Build(); b.replace(b.size() - 4, 4, "\xFF\xFF\xFF\x0F"); return b; }()},
        {"huge mask size", [] { PageBytes p; std::string b = p.Build(); b.replace(9, 4, "\xFF\xFF\xFF\x7F"); return b; }()},
        {"huge list", [] { PageBytes p; std::string c = Header(5); PutStr(c, "x"); PutI32(c, 0); PutStr(c, ""); c += kEmptyExpr; PutI32(c, 0x7FFFFFFF); p.commands.push_back(c); return p.Build(); }()},
        {"huge string", [] { PageBytes p; std::string c = Header(3); PutI32(c, 0x7FFFFFF0); p.commands.push_back(c); return p.Build(); }()},
        {"empty file", std::string()},
    };
    // Each bad input must throw FormatError naming the file and must leave the page with no
    // commands, never half loaded.
    for (const auto& c : cases) {
        TPage page;
        try {
            page.Load(c.bytes, "bad.zsb");
            ADD_FAILURE() << c.what;
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("bad.zsb"), std::string::npos) << c.what;
        }
        EXPECT_EQ(page.CommandCount(), 0);
    }
    TPage page;
    try {
        PageBytes p;
        p.commands.push_back(Header(61));
        page.Load(p.Build(), "bad.zsb");
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("不正なコマンド"), std::string::npos);
    }
}

// Each command is an eleven-byte header of zeros. This makes the file long enough for the count,
// so the refusal can only come from kMaxCommands and not from a size check.
TEST(PageLoader, APageOfMoreCommandsThanAnyGameWritesIsRefused) {
    // The count fits the file (eleven bytes a command), but no game has so
    // many commands in one page: refused before any is made.
    PageBytes p;
    std::string b = p.Build();
    const int32_t count = TPage::kMaxCommands + 1;
    b.replace(b.size() - 4, 4, std::string(4, '\0'));
    // Writes the count little-endian byte by byte: 262145 is 0x00040001, written as 01 00 04 00.
    for (int i = 0; i < 4; ++i) b[b.size() - 4 + size_t(i)] = char(uint32_t(count) >> (8 * i));
    b += std::string(size_t(count) * 11, '\0');
    TPage page;
    try {
        page.Load(b, "long.zsb");
        ADD_FAILURE() << "loaded";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(
                      "long.zsb: 262145 commands, more than the 262144 a page may hold", 0),
                  0u)
            << e.what();
    }
    // Built from source: the line past the limit is named.
    std::string src;
    for (int i = 0; i <= TPage::kMaxCommands; ++i) src += "Label name=x runon\n";
    try {
        BuildPageFromSource(src, "long.src", "long.zsb", page);
        ADD_FAILURE() << "built";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "long.src:262145: more than the 262144 commands a page may hold");
    }
}

TEST(PageSource, DumpBuildRoundTripOfEveryCommand) {
    std::string src =
        "page version=116 result=str\n"
        "mask BoxNew NAME LEFT\n"
        "If cond=\"a > 1\"\n"
        "  Calc expr=\"a = a - 1\" runon\n"
        "Elseif cond=TRUE\n"
        "Else disabled\n"
        "Label name=\"top\"\n"
        "Jump page=\"p.zsb\" label=\"top\" cond=FALSE\n"
        "Call page=\"q.zsb\" target=4 result=\"r\" cond=TRUE args=[\"1\", \"x ++ \\\"y\\\"\"]\n"
        "Exit cond=FALSE\n"
        "Wait cond=FALSE time=10 block=TRUE\n"
        "BoxNew NAME=\"\\\"b\\\"\" LEFT=3\n"
        "ImgNew\n"
        "Flip wipe=1 time=500 keep=[\"\\\"a\\\"\"] source=\"\\\"m.vkx\\\"\"\n"
        "VarNew name=v type=float value=\"1.5\" scope=local\n"
        "VarDel name=v\n"
        "GetProp component=\"\\\"b\\\"\" property=3 var=w\n"
        "SetProp component=\"\\\"b\\\"\" property=3 value=4\n"
        "ObjDel component=\"\\\"b\\\"\"\n"
        "TextIns text=hex:0A0B box=\"\\\"m\\\"\" wait=TRUE\n"
        "MovieStop component=\"\\\"s\\\"\" fade=100\n"
        "ClrHist\nMenuClose menu=\"\\\"m\\\"\"\nComment text=\"note\"\nTextClr box=\"\\\"m\\\"\"\n"
        "CallHist box=\"\\\"m\\\"\" first=0 count=3 flag=TRUE format=\"\\\"\\\"\"\n"
        "WhileInit expr=\"i = 0\"\n"
        "While cond=\"i < 3\"\n"
        "  Break cond=\"i == 2\"\n"
        "  Continue cond=FALSE\n"
        "WhileLoop expr=\"i = i + 1\"\n"
        "GameSave slot=1 page=\"r.zsb\" index=2 title=\"\\\"t\\\"\"\nGameLoad slot=1\n"
        "PCReset page=\"p.zsb\" target=0 allframes=1\nReset page=\"p.zsb\" target=1\n"
        "Terminate\nDoEvent\nClrRead\nMediaPlay component=\"\\\"s\\\"\"\n"
        "PropMotion name=\"\\\"pm\\\"\" component=\"\\\"b\\\"\" property=3 value=1.25 time=100 kind=0 loop=TRUE\n"
        "FormatHist component=\"\\\"m\\\"\" format=\"\\\"f\\\"\"\n"
        "SaveCabinet invert=TRUE names=[\"\\\"a\\\"\"]\nLoadCabinet\n";
    TPage a;
    BuildPageFromSource(src, "all.src", "p.zsb", a);
    // At(5) is the Jump, whose target field holds 4, the index of Label "top".
    EXPECT_EQ(a.At(5).IntAt(1), 4);     // the label, found by name
    ASSERT_EQ(a.At(25).Code(), cmWhile);
    // Counted from the source, WhileInit is 24, While 25, Break 26, Continue 27, WhileLoop 28 and
    // GameSave 29. Exits point to 29, the first command after the loop.
    EXPECT_EQ(a.At(25).IntAt(1), 29);   // While exits after its WhileLoop
    EXPECT_EQ(a.At(26).IntAt(1), 29);   // Break too
    EXPECT_EQ(a.At(27).IntAt(1), 28);   // Continue goes to the WhileLoop
    EXPECT_EQ(a.At(28).IntAt(1), 25);   // the WhileLoop back to its While
    // Goes from bytes to a loaded page, to source, to a page again. This checks that a dump of a
    // loaded page, not only of a built one, loses nothing.
    std::string bytes = a.Serialize();
    TPage loaded;
    loaded.Load(bytes, "p.zsb");
    TPage again;
    BuildPageFromSource(DumpPageSource(loaded), "dump.src", "p.zsb", again);
    EXPECT_EQ(again.Serialize(), bytes);
}

// Every command with a property block, carrying every property by name,
// builds and dumps back to the same bytes.
TEST(PageSource, PropertyBlocksRoundTripByName) {
    std::string props;
    for (int id = 0; id < kPropertyIds; ++id) {
        const PropertyInfo& info = PropertyInfoOf(id);
        // The value depends on the property's kind. Kind 1 gets id - 80, so low ids give negative
        // integers. Kind 2 gets the string "1.5", kind 3 gets TRUE, and any other kind gets a
        // quoted string literal naming the id.
        std::string value = info.kind == 1   ? std::to_string(id - 80)
                            : info.kind == 2 ? "\"1.5\""
                            : info.kind == 3 ? "TRUE"
                                             : "\"\\\"v" + std::to_string(id) + "\\\"\"";
        // The source uses each property's name without its first three characters.
        props += std::string(" ") + (info.name + 3) + "=" + value;
    }
    std::string src = "page version=116 result=int\n";
    // One source line is written for each Props field, so a command with several such fields
    // appears that many times. Here that gives 24 commands.
    for (int code = 0; code < kCommandCodes; ++code)
        for (const FieldSpec& f : CommandSpecOf(code).fields)
            if (f.kind == FieldKind::Props) src += std::string(CommandSpecOf(code).name) + props + "\n";
    TPage a;
    BuildPageFromSource(src, "blocks.src", "b.zsb", a);
    ASSERT_EQ(a.CommandCount(), 24);
    EXPECT_EQ(a.At(0).fields[0].props.size(), size_t(kPropertyIds));
    const std::string bytes = a.Serialize();
    TPage loaded;
    loaded.Load(bytes, "b.zsb");
    const std::string dumped = DumpPageSource(loaded);
    EXPECT_NE(dumped.find("BoxNew NAME="), std::string::npos);
    TPage again;
    BuildPageFromSource(dumped, "dump.src", "b.zsb", again);
    EXPECT_EQ(again.Serialize(), bytes);
}

// Depths no editor writes (negative, or two thousand million levels in a
// damaged page) are spelled out rather than written as spaces, and build
// back to the same bytes.
TEST(PageSource, OddIndentsAreSpelledOut) {
    // -3, 201 and 2000000000 all build. A dump under 200 characters shows that these depths are
    // written as numbers, not as runs of spaces.
    for (int32_t indent : {-3, 201, 2000000000}) {
        TPage a;
        BuildPageFromSource("page version=116\nComment text=\"x\" indent=" + std::to_string(indent) + "\n", "odd.src",
                            "p.zsb", a);
        ASSERT_EQ(a.At(0).Indent, indent);
        const std::string text = DumpPageSource(a);
        EXPECT_LT(text.size(), 200u) << indent;
        EXPECT_NE(text.find("indent=" + std::to_string(indent)), std::string::npos);
        TPage again;
        BuildPageFromSource(text, "dump.src", "p.zsb", again);
        EXPECT_EQ(again.Serialize(), a.Serialize());
    }
}

TEST(PageSource, ErrorsNameTheLine) {
    struct Case {
        const char* src;
        const char* where;
    } cases[] = {
        {"Calc expr=\"a = (\"\n", "x.src:1"},
        {"Label name=x\nNoSuch\n", "x.src:2"},
        {"Label name=x\n   Calc\n", "x.src:2"},
        {"Calc bogus=1\n", "x.src:1"},
        {"Jump page=\"x.zsb\" label=\"nowhere\"\n", "x.src:1"},
        {"Break cond=TRUE\n", "x.src"},
    };
    // Every case must fail with the source name, and all but the Break case also with the line. A
    // Break outside any While is reported by file only.
    for (const auto& c : cases) {
        TPage p;
        try {
            BuildPageFromSource(c.src, "x.src", "x.zsb", p);
            ADD_FAILURE() << c.src;
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
    }
}

namespace {
// Two pages built from sources in a folder, as mivotool page build does.
std::map<std::string, std::string> BuildFolder(const ScratchDir& dir, const std::string& sub) {
    // Builds each source in the folder and keys the serialized bytes by page name, so two builds
    // compare as whole maps.
    PageSourceFolder folder(dir.path / sub);
    std::map<std::string, std::string> out;
    for (const auto& s : folder.Sources()) {
        TPage p;
        folder.Build(s, p);
        out[s.page] = p.Serialize();
    }
    return out;
}

// Loads each built page into GamePages, so that DumpPageSource can look up the pages that jumps
// reach.
GamePages Loaded(const std::map<std::string, std::string>& built) {
    GamePages pages;
    for (const auto& [name, bytes] : built) {
        auto p = std::make_unique<TPage>();
        p->Load(bytes, name);
        pages.Add(std::move(p));
    }
    return pages;
}

const std::string kB =
    "Label name=\"top\"\n"         // 0
    "Calc expr=\"b = 1\"\n"        // 1
    "Label name=\"twice\"\n"       // 2
    "Calc expr=\"reached = 1\"\n"  // 3: reached by number only
    "Label name=\"twice\"\n"       // 4: a second label of that name
    "Calc expr=\"other = 1\"\n";   // 5, then the end (6)
}  // namespace

// A jump into another page is written by what it reaches (a label, or an
// anchor written into that page's source), so that lines added to or taken
// from that page move no jump; unchanged sources build to the same bytes.
TEST(PageSource, JumpsIntoOtherPagesSurviveEditing) {
    ScratchDir dir;
    dir.Write("v1/b.src", kB);
    dir.Write("v1/a.src",
              "Jump page=\"b.zsb\" target=3 cond=TRUE\n"
              "Call page=\"B.ZSB\" target=2 cond=TRUE\n"
              "Jump page=\"b.zsb\" target=4 cond=TRUE\n"
              "GameSave slot=1 page=\"b.zsb\" index=6\n"
              "PCReset page=\"b.zsb\" target=0 allframes=1\n"
              "Jump page=\"b.zsb\" target=99 cond=TRUE\n"
              "Jump page=\"a.zsb\" target=2 cond=TRUE\n"
              "Reset page=\"a.zsb\" target=0\n");
    const auto built = BuildFolder(dir, "v1");
    const GamePages pages = Loaded(built);
    // With the pages given, a target on a label whose name is unique is written as that label. A
    // target on the repeated "twice", or on a plain command, or at the end, gets an Anchor placed
    // in the target page and is written by that anchor. Target 99 lies past b's end and keeps its
    // number. "B.ZSB" still finds b.zsb.
    const std::string a = DumpPageSource(*pages.Find("a.zsb"), &pages);
    const std::string b = DumpPageSource(*pages.Find("b.zsb"), &pages);
    for (const char* line :
         {"Jump page=\"b.zsb\" anchor=\"a3\" cond=", "Call page=\"B.ZSB\" label=\"twice\" result=",
          "Jump page=\"b.zsb\" anchor=\"a4\" cond=", "GameSave slot=1 page=\"b.zsb\" anchor=\"a6\"",
          "PCReset page=\"b.zsb\" label=\"top\" allframes=1", "Reset page=\"a.zsb\" unused=0\n",
          "Jump page=\"b.zsb\" target=99 cond=",
          "Anchor name=\"a2\"\nJump page=\"b.zsb\" anchor=\"a4\"",
          "Jump page=\"a.zsb\" anchor=\"a2\" cond=TRUE"})
        EXPECT_NE(a.find(line), std::string::npos) << line << "\n" << a;
    EXPECT_NE(b.find("Anchor name=\"a3\"\nCalc expr=\"reached = 1\""), std::string::npos) << b;
    EXPECT_NE(b.find("Anchor name=\"a4\"\nLabel name=\"twice\"\nCalc expr=\"other = 1\"\nAnchor "
                     "name=\"a6\"\n"),
              std::string::npos)
        << b;

    // Unchanged: the very same bytes.
    dir.Write("v2/a.src", a);
    dir.Write("v2/b.src", b);
    EXPECT_EQ(BuildFolder(dir, "v2"), built);

    // Lines added before and between the targets, one taken away.
    std::string edited = "Comment text=\"a translator's note\"\nCalc expr=\"added = 1\"\n" + b;
    // Removes the 18-character line "Calc expr=\"b = 1\"\n", which sat between "top" and the first
    // anchored target.
    edited.replace(edited.find("Calc expr=\"b = 1\"\n"), 18, "");
    // Inserting before a6 moves the end anchor down by one line, so a6 must still resolve to the
    // page's end.
    edited.insert(edited.find("Anchor name=\"a6\""), "Calc expr=\"also = 1\"\n");
    dir.Write("v3/a.src", a);
    dir.Write("v3/b.src", edited);
    const auto rebuilt = BuildFolder(dir, "v3");
    const GamePages now = Loaded(rebuilt);
    const TPage& pa = *now.Find("a.zsb");
    const TPage& pb = *now.Find("b.zsb");
    auto reached = [&](int command) -> std::string {
        const int32_t i = pa.At(command).IntAt(pa.At(command).Code() == cmGameSave ? 2 : 1);
        if (i == pb.CommandCount()) return "(end)";
        if (pb.At(i).Code() == cmLabel) return pb.At(i).StrAt(0);
        return script::DecompileExpression(*pb.At(i).ExprAt(0)).value_or("?");
    };
    EXPECT_EQ(reached(0), "reached = 1");
    EXPECT_EQ(pb.At(pa.At(1).IntAt(1)).StrAt(0), "twice");
    EXPECT_EQ(pa.At(1).IntAt(1), pb.FindLabel("twice"));
    EXPECT_EQ(reached(2), "twice");
    // The anchor picks the second "twice", which stays two commands after the first.
    EXPECT_EQ(pa.At(2).IntAt(1), pb.FindLabel("twice") + 2);  // the second label, not the first
    EXPECT_EQ(reached(3), "(end)");   // still the end, after the line added before it
    EXPECT_EQ(pa.At(4).IntAt(1), pb.FindLabel("top"));  // a label, even the first command
    EXPECT_EQ(pa.At(7).IntAt(1), 0);                    // the page's start

    // An anchor that is gone: the source file and line are named.
    std::string lost = edited;
    // Erases the 17-character line Anchor name="a3", so the Jump that names it can no longer be
    // resolved.
    lost.erase(lost.find("Anchor name=\"a3\"\n"), 17);
    dir.Write("v4/a.src", a);
    dir.Write("v4/b.src", lost);
    try {
        BuildFolder(dir, "v4");
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("a.src:3: no anchor a3 in b.zsb"), std::string::npos)
            << e.what();
    }
    // A page with no source anywhere near.
    dir.Write("v5/a.src", "Jump page=\"gone.zsb\" label=\"x\" cond=TRUE\n");
    try {
        BuildFolder(dir, "v5");
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "a.src:1: no label x in gone.zsb (no source of that page in"),
                  std::string::npos)
            << e.what();
    }
    // Alone, without the other pages, the jump keeps its number.
    std::vector<std::string> notes;
    // With no pages given, the Jump into b keeps its number, and a note says that b.zsb was not
    // found.
    EXPECT_NE(DumpPageSource(*pages.Find("a.zsb"), nullptr, &notes)
                  .find("Jump page=\"b.zsb\" target=3 cond="),
              std::string::npos);
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes[0].find("a.zsb: command 1 (Jump) reaches command 3 of b.zsb, a page not found"),
              std::string::npos)
        << notes[0];
}

// Dumps read as a person writes: colours as $BBGGRR, negative numbers with
// a minus, plain values without quotes; the bytes stay the same.
TEST(PageSource, DumpsReadAsWritten) {
    // "0 - 1" dumps as -1 and "a = 0 - b" as "a = -b". Wait is dumped with cond before time.
    // Colours are dumped as $BBGGRR. Rebuilding the dump must still give the same bytes.
    const std::string src =
        "BoxNew NAME=\"\\\"b\\\"\" LEFT=-5 TOP=0 COLOR=$301C10 BORDERCOLOR=-1 ALPHA=210 "
        "VISIBLE=FALSE\n"
        "MesNew NAME=\"\\\"m\\\"\" FONTCOLOR=$FFFFFF TEXTDELAY=-1 FONTHEIGHT=\"0 - 1\"\n"
        "SetProp component=\"\\\"b\\\"\" property=8 value=$00FFFF\n"
        "SetProp component=\"\\\"b\\\"\" property=3 value=255\n"
        "Calc expr=\"a = 0 - b\"\n"
        "Wait time=1200 cond=@Busy\n";
    TPage a;
    BuildPageFromSource(src, "r.src", "r.zsb", a);
    const std::string dump = DumpPageSource(a);
    for (const char* piece :
         {"LEFT=-5 TOP=0 COLOR=$301C10 BORDERCOLOR=-1 ALPHA=210 VISIBLE=FALSE", "FONTCOLOR=$FFFFFF",
          "TEXTDELAY=-1", "FONTHEIGHT=-1", "property=8 value=$00FFFF", "property=3 value=255",
          "Calc expr=\"a = -b\"", "Wait cond=@Busy time=1200"})
        EXPECT_NE(dump.find(piece), std::string::npos) << piece << "\n" << dump;
    TPage again;
    BuildPageFromSource(dump, "dump.src", "r.zsb", again);
    EXPECT_EQ(again.Serialize(), a.Serialize());
}

// Text the game's code page cannot spell is refused by line and character,
// never turned into question marks.
TEST(PageSource, CharactersTheGameCannotSpellAreNamed) {
    struct Case {
        const char* src;
        const char* says;
    } cases[] = {
        {"Comment text=\"ok\"\nTextIns text=\"café\" box=\"\\\"m\\\"\"\n",
         "x.src:2: \"café\" has a character that CP932 cannot spell: é (U+00E9)"},
        {"Calc expr=\"name = \\\"Zoë\\\"\"\n", "x.src:1: \"name = \"Zoë\"\" has a character that CP932 cannot spell: ë (U+00EB)"},
        {"Label name=naïve\n", "x.src:1: \"naïve\" has a character that CP932 cannot spell: ï (U+00EF)"},
        {"Comment text=\"\xF0\x9F\x98\x80\"\n", "cannot spell: \xF0\x9F\x98\x80 (U+1F600)"},
        {"Comment text=\"\xFF\"\n", "x.src:1: the byte 0xFF is not UTF-8"},
    };
    // Each case must fail naming the character, its code point and, except for the four-byte emoji
    // case, the line. A byte that is not valid UTF-8 is reported as such.
    for (const Case& c : cases) {
        TPage p;
        try {
            BuildPageFromSource(c.src, "x.src", "x.zsb", p);
            ADD_FAILURE() << c.src;
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // What it can spell, including the NEC and IBM extensions, goes in.
    TPage ok;
    // StrAt returns the bytes stored in the page, not UTF-8, so the expected value is the encoded
    // form of the four characters.
    BuildPageFromSource("Comment text=\"①Ⅹ髙﨑\"\n", "x.src", "x.zsb", ok);
    EXPECT_EQ(ok.At(0).StrAt(0), "\x87\x40\x87\x5D\xFB\xFC\xFA\xB1");
}
