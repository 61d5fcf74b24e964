/*
 * Checks the script database functions against a fixed three-record table, and also tests the
 * tab-separated loader, field declarations in header cells and the binary save sections. Each
 * parameterized case builds a fresh DbEnv, declares scratch variables and runs kTable followed by
 * the case's script as one " ;; " chain. It then compares the text result of the last step.
 * FilesHost answers ReadGameFile from an in-memory map, so DBLoadTsvFile reads whatever a test put
 * there. The section tests save through TDBManager, load the bytes back, and check that damaged
 * input throws and leaves the tables as they were.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/error.hpp"
#include "data/streams.hpp"
#include "script/dbs.hpp"
#include "script/script_host.hpp"
#include "script_env.hpp"

namespace mivo::script::testing {
namespace {

// Game files for "DBLoadTsvFile".
struct FilesHost : TScriptHost {
    // Maps a file name, matched exactly, to the file's whole content.
    std::map<std::string, std::string> files;
    bool ReadGameFile(std::string_view name, std::string& bytes) override {
        auto it = files.find(std::string(name));
        // An unknown name returns false and leaves bytes unchanged.
        if (it == files.end()) return false;
        bytes = it->second;
        return true;
    }
};

struct DbEnv : ScriptEnv {
    FilesHost host;
    // The host is set on vars before any script runs, so the file functions reach the map.
    DbEnv() { vars.SetHost(&host); }
    // Runs each "first ;; second" part in turn; the last one's result.
    std::string RunAll(std::string text) {
        // Splits on " ;; " with its spaces and drops each earlier part's result. For example, "a
        // ;; b ;; c" runs a, then b, and returns the result of c.
        for (size_t at; (at = text.find(" ;; ")) != std::string::npos; text.erase(0, at + 4))
            Run(text.substr(0, at));
        return Run(text);
    }
};

// script is appended to kTable, and expect is the text result of its last part.
struct Case {
    const char* script;
    const char* expect;
};

// Each case starts with a table "t" (active): id int, score float, ok bool,
// name str 3, and these records, the last one current:
//   0: 1, 2.5, TRUE, "abc"   1: 2, 3.5, FALSE, "B"   2: 3, -1, TRUE, "abd"
constexpr const char* kTable =
    "DBCreateTable(\"t\", FALSE) ;; DBAddField(\"id\", 1) ;; DBAddField(\"score\", 2) ;; "
    "DBAddField(\"ok\", 3) ;; DBAddField(\"name\", 4, 3) ;; DBInsert(1, 2.5, TRUE, \"abc\") ;; "
    "DBInsert(2, 3.5, FALSE, \"B\") ;; DBInsert(3, 0 - 1, TRUE, \"abdef\") ;; ";

class DbFunctionTest : public ::testing::TestWithParam<Case> {};
// Each case gets a fresh DbEnv, so no table carries over between cases. flds, vals, svals and down
// are two-element arrays for multi-key DBLocate and DBSort, and n and st receive DBGetTable's
// outputs.
TEST_P(DbFunctionTest, Gives) {
    DbEnv env;
    env.Declare("v", PT_INT);
    env.Declare("s", PT_STR);
    env.Declare("flds", PT_STR).SetDims({2});
    env.Declare("vals", PT_INT).SetDims({2});
    env.Declare("svals", PT_STR).SetDims({2});
    env.Declare("down", PT_BOOL).SetDims({2});
    env.Declare("n", PT_STR);
    env.Declare("st", PT_INT);
    EXPECT_EQ(env.RunAll(std::string(kTable) + GetParam().script), GetParam().expect)
        << GetParam().script << " / " << env.last_error;
}

// Reading a float as int rounds half to even: 2.5 gives 2, 3.5 gives 4, and -3.5 stored into id
// reads -4. Writes to a string field are cut to its size, so 12345 becomes "123". Only "TRUE"
// reads back as true. DBSetRecNo(3) fails and leaves record 2 current. A negative number leaves no
// current record, so reads give 0 and writes fail. Field names ignore case. A field added after
// the inserts reads 0 on old records.
INSTANTIATE_TEST_SUITE_P(
    Records, DbFunctionTest,
    ::testing::Values(
        Case{"DBGetRecNo()", "2"}, Case{"DBRecordCount()", "3"}, Case{"DBRecordCount(\"x\")", "-1"},
        Case{"DBGetStr(\"name\")", "abd"},  // cut to 3 bytes
        Case{"DBGetInt(\"SCORE\")", "-1"}, Case{"DBSetRecNo(0) ;; DBGetInt(\"score\")", "2"},
        Case{"DBSetRecNo(1) ;; DBGetInt(\"score\")", "4"},  // ties to even
        Case{"DBSetRecNo(1) ;; DBGetStr(\"score\")", "3.5"},
        Case{"DBSetRecNo(0) ;; DBGetStr(\"ok\")", "TRUE"}, Case{"DBGetStr(\"nofield\")", ""},
        Case{"DBSetRecNo(3)", "FALSE"}, Case{"DBSetRecNo(3) ;; DBGetRecNo()", "2"},
        Case{"DBSetRecNo(0 - 5) ;; DBGetRecNo()", "-1"},
        Case{"DBSetRecNo(0 - 5) ;; DBGetInt(\"id\")", "0"},
        Case{"DBSetRecNo(0 - 5) ;; DBSetInt(\"id\", 4)", "FALSE"},
        Case{"DBSetInt(\"name\", 12345) ;; DBGetStr(\"name\")", "123"},
        Case{"DBSetStr(\"id\", \"q7\") ;; DBGetInt(\"id\")", "0"},
        Case{"DBSetStr(\"ok\", \"true\") ;; DBGetBool(\"ok\")", "FALSE"},
        Case{"DBSetStr(\"ok\", \"TRUE\") ;; DBGetBool(\"ok\")", "TRUE"},
        Case{"DBSetFloat(\"id\", 2.5) ;; DBGetInt(\"id\")", "2"},
        Case{"DBSetFloat(\"id\", 0 - 3.5) ;; DBGetInt(\"id\")", "-4"},
        Case{"DBSetBool(\"score\", TRUE) ;; DBGetFloat(\"score\")", "1"},
        Case{"DBSetInt(\"nofield\", 1)", "FALSE"}, Case{"DBFindFirst() ;; DBGetInt(\"id\")", "1"},
        Case{"DBFindFirst() ;; DBFindPrior()", "FALSE"}, Case{"DBFindNext()", "FALSE"},
        Case{"DBFindPrior() ;; DBGetInt(\"id\")", "2"},
        Case{"DBSetRecNo(0 - 1) ;; DBFindNext()", "FALSE"},
        // Deleting the last record makes the new last one current.
        Case{"DBDelete() ;; DBGetRecNo()", "1"}, Case{"DBDelete()", "FALSE"},
        Case{"DBSetRecNo(0) ;; DBDelete() ;; DBGetInt(\"id\")", "2"},
        Case{"DBClearRecord() ;; DBGetRecNo()", "-1"}, Case{"DBClearRecord(\"none\")", "FALSE"},
        Case{"DBInsert(9, 1, TRUE, \"x\", \"beyond\") ;; DBGetRecNo()", "3"},
        Case{"DBInsert() ;; DBGetStr(\"name\") ++ DBGetInt(\"id\")", "0"},
        Case{"DBAddField(\"ID\", 1)", "FALSE"}, Case{"DBAddField(\"k\", 5)", "FALSE"},
        Case{"DBAddField(\"memo\", 4) ;; DBSetStr(\"memo\", \"x\") ;; DBGetStr(\"memo\")", ""},
        Case{"DBAddField(\"neg\", 4, 0 - 1)", "FALSE"},
        Case{"DBAddField(\"late\", 1) ;; DBSetRecNo(0) ;; DBGetInt(\"late\")", "0"}));

// Table names ignore case, so "T" finds "t". DBDeleteTable on the active table leaves none active,
// while deleting another table keeps the active one. After DBClearTable there is no active table
// and no table at all. DBInsertTable appends u's three copied records to t's three, giving 6.
// DBCopy appends the current record, which becomes u's current at index 3. DBCopy is refused when
// the target has no fields.
INSTANTIATE_TEST_SUITE_P(
    Tables, DbFunctionTest,
    ::testing::Values(
        Case{"DBGetActive()", "t"}, Case{"DBCreateTable(\"\", FALSE)", "FALSE"},
        Case{"DBCreateTable(\"u\", TRUE) ;; DBGetActive()", "u"},
        // An existing name: status FALSE empties it, TRUE only activates it.
        Case{"DBCreateTable(\"u\", FALSE) ;; DBCreateTable(\"T\", TRUE) ;; DBRecordCount()", "3"},
        Case{"DBCreateTable(\"u\", FALSE) ;; DBCreateTable(\"T\", FALSE) ;; DBRecordCount()", "0"},
        Case{"DBSetActive(\"nothing\")", "FALSE"}, Case{"DBGetTableCount()", "1"},
        Case{"DBCreateTable(\"u\", TRUE) ;; DBGetTable(1, n, st) ;; n ++ st", "u1"},
        Case{"DBGetTable(1, n)", "FALSE"},
        Case{"DBCreateTable(\"u\", FALSE) ;; DBDeleteTable(\"u\") ;; DBGetActive()", ""},
        Case{"DBCreateTable(\"u\", FALSE) ;; DBSetActive(\"t\") ;; DBDeleteTable(\"u\") ;; "
             "DBGetActive()",
             "t"},
        Case{"DBDeleteTable()", "FALSE"}, Case{"DBDeleteTable() ;; DBGetTableCount()", "0"},
        Case{"DBClearTable() ;; DBGetActive() ++ DBGetTableCount()", "0"},
        Case{"DBClearTable() ;; DBGetRecNo()", "-1"},
        Case{"DBClearTable() ;; DBInsert(1)", "FALSE"},
        Case{"DBClearTable() ;; DBGetStr(\"name\")", ""},
        // Copying: all records, or those found.
        Case{"DBCreateTable(\"u\", FALSE) ;; DBSetActive(\"t\") ;; DBCopyTable(\"u\") ;; "
             "DBRecordCount(\"u\")",
             "3"},
        Case{"DBCopyTable(\"t\")", "FALSE"}, Case{"DBCopyTable(\"none\")", "FALSE"},
        Case{"DBCreateTable(\"u\", FALSE) ;; DBSetActive(\"t\") ;; "
             "DBCopyTable(\"u\", \"ok\", TRUE) ;; DBSetActive(\"u\") ;; DBFindLast() ;; "
             "DBGetInt(\"id\")",
             "3"},
        Case{"DBCreateTable(\"u\", FALSE) ;; DBSetActive(\"t\") ;; DBCopyTable(\"u\") ;; "
             "DBInsertTable(\"u\") ;; DBRecordCount()",
             "6"},
        Case{"DBCreateTable(\"u\", FALSE) ;; DBAddField(\"id\", 1) ;; DBInsertTable(\"t\")",
             "FALSE"},
        Case{"DBCreateTable(\"u\", FALSE) ;; DBSetActive(\"t\") ;; DBCopyTable(\"u\") ;; "
             "DBCopy(\"u\") ;; "
             "DBSetActive(\"u\") ;; DBGetRecNo() ++ DBGetStr(\"name\")",
             "3abd"},
        Case{"DBCreateTable(\"u\", FALSE) ;; DBSetActive(\"t\") ;; DBCopy(\"u\")", "FALSE"}));

// Without the extra flags, "b" matches no record and the current stays 2. The third argument lets
// "B" at 1 match, and the fourth also lets the earlier "abc" match. In the two-key case, record 1
// matches id 2 with ok FALSE, because vals[1] is 0. The Direct functions take a table, a key
// field, a key value, two flags, the field to read or write and a default. The default is returned
// when nothing is found.
INSTANTIATE_TEST_SUITE_P(
    Searches, DbFunctionTest,
    ::testing::Values(
        Case{"DBLocate(\"ok\", \"TRUE\") ;; DBGetRecNo()", "0"},
        // A values array of kind int compares numerically: "007" matches 7.
        Case{
            "DBSetStr(\"name\", \"007\") ;; DBFindFirst() ;; DBLocate(\"name\", 7) ;; DBGetRecNo()",
            "2"},
        Case{"flds[0] = \"name\" ;; flds[1] = \"id\" ;; svals[0] = \"ab\" ;; svals[1] = \"3\" ;; "
             "DBLocate(flds, svals, FALSE, TRUE) ;; DBGetRecNo()",
             "2"},
        Case{"DBLocate(\"name\", \"b\") ;; DBGetRecNo()", "2"},
        Case{"DBLocate(\"name\", \"b\", TRUE) ;; DBGetRecNo()", "1"},
        Case{"DBLocate(\"name\", \"b\", TRUE, TRUE) ;; DBGetRecNo()", "0"},
        // Keys are compared while they match; a key naming no field ends the search.
        Case{"flds[0] = \"id\" ;; vals[0] = 2 ;; DBLocate(flds, vals)", "FALSE"},
        Case{"flds[0] = \"id\" ;; flds[1] = \"ok\" ;; vals[0] = 2 ;; DBLocate(flds, vals) ;; "
             "DBGetRecNo()",
             "1"},
        Case{"DBLocate(\"nofield\", \"\")", "FALSE"},
        Case{"DBDirectGetStr(\"t\", \"id\", 2, FALSE, FALSE, \"name\", \"-\")", "B"},
        Case{"DBDirectGetStr(\"t\", \"id\", 5, FALSE, FALSE, \"name\", \"-\")", "-"},
        Case{"DBDirectGetInt(\"t\", \"id\", 1, FALSE, FALSE, \"nofield\", 42)", "42"},
        Case{"DBDirectSetInt(\"t\", \"id\", 1, FALSE, FALSE, \"score\", 8) ;; DBSetRecNo(0) ;; "
             "DBGetFloat(\"score\")",
             "8"},
        Case{"DBDirectSetInt(\"none\", \"id\", 1, FALSE, FALSE, \"score\", 8)", "FALSE"},
        // DirectLookup moves no current record.
        Case{"DBDirectGetInt(\"t\", \"id\", 1, FALSE, FALSE, \"id\", 0) ;; DBGetRecNo()", "2"}));

// Ascending score puts id 3 (score -1) first, and descending puts id 2 (3.5) first. By ok, the
// order is id 2, 1, 3, so the second record is id 1. Adding id descending gives 2, 3, 1, so the
// last is id 1. After an id-descending sort, index 2 holds id 1, hence "21". An unknown key field
// still sorts without failing.
INSTANTIATE_TEST_SUITE_P(
    Sorts, DbFunctionTest,
    ::testing::Values(
        Case{"flds[0] = \"score\" ;; DBSort(flds, down) ;; DBFindFirst() ;; DBGetInt(\"id\")", "3"},
        Case{"flds[0] = \"score\" ;; down[0] = TRUE ;; DBSort(flds, down) ;; DBFindFirst() ;; "
             "DBGetInt(\"id\")",
             "2"},
        // A string key sorts ascending even when asked to descend.
        Case{"flds[0] = \"name\" ;; down[0] = TRUE ;; DBSort(flds, down) ;; DBFindFirst() ;; "
             "DBGetStr(\"name\")",
             "B"},
        // FALSE before TRUE, then equal records keep their order.
        Case{"flds[0] = \"ok\" ;; DBSort(flds, down) ;; DBFindFirst() ;; DBFindNext() ;; "
             "DBGetInt(\"id\")",
             "1"},
        Case{"flds[0] = \"ok\" ;; flds[1] = \"id\" ;; down[1] = TRUE ;; DBSort(flds, down) ;; "
             "DBFindLast() ;; DBGetInt(\"id\")",
             "1"},
        // The current record keeps its index.
        Case{"flds[0] = \"id\" ;; down[0] = TRUE ;; DBSort(flds, down) ;; DBGetRecNo() ++ "
             "DBGetInt(\"id\")",
             "21"},
        Case{"flds[0] = \"nofield\" ;; DBSort(flds, down)", "TRUE"}));

// The header declares score, name (4 bytes), memo, flag and f. The second "name" is dropped and
// the extra "x" after "float" is ignored. The data then has three records: the blank CRLF line is
// skipped, a lone \r ends the second record, and "abc" is the third. Each cell then fills the next
// declared field.
TEST(Database, LoadsTabSeparatedFiles) {
    DbEnv env;
    env.host.files["t.tsv"] =
        "score int\tname str 4\tmemo\tname\tflag bool\tf float x\r\n"
        "7\tab\\\"cd\\ne\tx\\\\y\tTRUE\t2.25\n"
        "\r\n"
        "-1\t\x83\x5c\x83\x5c\\n\r"
        "abc\n";
    EXPECT_EQ(env.RunAll("DBLoadTsvFile(\"t.tsv\")"), "FALSE");  // no table
    EXPECT_EQ(env.RunAll("DBCreateTable(\"t\", FALSE) ;; DBLoadTsvFile(\"t.tsv\")"), "TRUE");
    EXPECT_EQ(env.Run("DBRecordCount()"), "3");
    EXPECT_EQ(env.RunAll("DBFindFirst() ;; DBGetInt(\"score\")"), "7");
    // \" unescapes to a quote, and the 4-byte name keeps only "ab\"c" of ab"cd, newline, e.
    EXPECT_EQ(env.Run("DBGetStr(\"name\")"), "ab\"c");
    EXPECT_EQ(env.Run("DBGetStr(\"memo\")"), "x\\y");
    // The repeated "name" was not added: TRUE lands in "flag".
    EXPECT_EQ(env.Run("DBGetBool(\"flag\")"), "TRUE");
    EXPECT_EQ(env.Run("DBGetFloat(\"f\")"), "2.25");
    // A backslash that is the second byte of a character is not an escape.
    EXPECT_EQ(env.RunAll("DBFindNext() ;; DBGetStr(\"name\")"), "\x83\x5c\x83\x5c");
    // "abc" in an int field reads as 0.
    EXPECT_EQ(env.RunAll("DBFindNext() ;; DBGetInt(\"score\")"), "0");
    env.host.files["bad.tsv"] = "a int\t \tb\nx";
    EXPECT_EQ(env.Run("DBLoadTsvFile(\"bad.tsv\")"), "FALSE");
    // The header with a blank cell fails, and the table that held three records is left with none.
    EXPECT_EQ(env.Run("DBRecordCount()"), "0");
    env.host.files["empty.tsv"] = "";
    EXPECT_EQ(env.Run("DBLoadTsvFile(\"empty.tsv\")"), "FALSE");
    EXPECT_EQ(env.Run("DBLoadTsvFile(\"missing.tsv\")"), "FALSE");
}

TEST(Database, HeaderCellsDeclareFields) {
    TDBTable t("t", 0);
    // LoadTsv takes the file as lines. This header line exercises default, padded, negative and
    // oversized declarations.
    ASSERT_TRUE(t.LoadTsv({"score int\tname str 20\tmemo\tbig  float \tn str -4\tw str 99999999"}));
    struct Want {
        const char* name;
        uint8_t kind;
        int32_t size;
    };
    const Want want[] = {{"score", 1, 4}, {"name", 4, 21}, {"memo", 4, 81},
                         {"big", 2, 10},  {"n", 4, 1},     {"w", 4, kDBMaxStrLength + 1}};
    ASSERT_EQ(t.Fields.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t.Fields.At(i).Name, want[i].name);
        EXPECT_EQ(t.Fields.At(i).Kind, want[i].kind) << i;
        EXPECT_EQ(t.Fields.At(i).Size, want[i].size) << i;
    }
    // The record size is the sum of the field sizes.
    EXPECT_EQ(t.Fields.RecordSize(), 4 + 21 + 81 + 10 + 1 + kDBMaxStrLength + 1);
}

TEST(Database, SectionsRoundTripAndKeepTheOtherClass) {
    DbEnv env;
    // "keep" is made with TRUE as its second argument and goes to section 1, while t goes to
    // section 0. Record 1 is left current so the load can be checked.
    env.RunAll(
        std::string(kTable) +
        "DBCreateTable(\"keep\", TRUE) ;; DBAddField(\"x\", 4, 8) ;; DBInsert(\"status\") ;; "
        "DBSetActive(\"t\") ;; DBSetRecNo(1)");
    TDBManager& db = env.funcs.Database();
    TMemoryStream game, status;
    db.SaveSection(game, 0);
    db.SaveSection(status, 1);
    // The game section: version, one table, its layout and raw records, the active name.
    EXPECT_EQ(game.Size(), 4 + 4 +
                               (1 + 5 + 1 + 4 + (4 + 6 + 1) + (4 + 9 + 1) + (4 + 6 + 1) +
                                (4 + 8 + 1) + 4 + 3 * (4 + 10 + 1 + 4) + 4) +
                               5);
    // Changes the game tables so the load must bring back the saved t with record 1 current.
    env.RunAll("DBClearTable() ;; DBCreateTable(\"t\", FALSE) ;; DBCreateTable(\"other\", FALSE)");
    game.SetPosition(0);
    db.LoadSection(game, 0);
    EXPECT_EQ(env.Run("DBGetActive()"), "t");
    EXPECT_EQ(env.Run("DBGetRecNo()"), "1");
    EXPECT_EQ(env.Run("DBGetStr(\"name\")"), "B");
    EXPECT_EQ(env.Run("DBGetTableCount()"), "1");
    status.SetPosition(0);
    db.LoadSection(status, 1);
    EXPECT_EQ(env.Run("DBGetActive()"), "keep");  // each table read becomes active
    EXPECT_EQ(env.Run("DBGetStr(\"x\")"), "status");
    // Saving again gives the same bytes.
    env.Run("DBSetActive(\"t\")");
    TMemoryStream again;
    db.SaveSection(again, 0);
    EXPECT_EQ(again.Bytes(), game.Bytes());
    // A game load replaces game tables only; reset drops them.
    db.ResetGameTables();
    EXPECT_EQ(env.Run("DBGetTableCount()"), "1");
    EXPECT_EQ(env.Run("DBGetActive()"), "");
}

TEST(Database, DamagedSectionsChangeNothing) {
    DbEnv env;
    env.RunAll(std::string(kTable));
    TDBManager& db = env.funcs.Database();
    TMemoryStream good;
    db.SaveSection(good, 0);
    const std::string bytes = good.Bytes();
    // Copies the saved bytes and overwrites them at an offset, so the cases below differ from a
    // valid section in one place each.
    auto patched = [&](size_t at, std::string with) {
        std::string b = bytes;
        b.replace(at, with.size(), with);
        return b;
    };
    const std::string cases[] = {
        bytes.substr(0, bytes.size() - 3),                // cut short
        patched(0, std::string("\x65\0\0\0", 4)),         // version 101
        patched(4, std::string("\xFF\xFF\xFF\x7F", 4)),   // table count
        patched(8, std::string("\x01", 1)),               // table class
        patched(15, std::string("\x00\x01\0\0", 4)),      // field count
        patched(19, std::string("\x05\0\0\0", 4)),        // int field of 5 bytes
        patched(19, std::string("\x00\x00\x01\x00", 4)),  // too large
    };
    for (const std::string& b : cases) {
        TMemoryStream s(b);
        // Every failed load throws and must leave t with its three records and still active.
        EXPECT_THROW(db.LoadSection(s, 0), Error);
        EXPECT_EQ(env.Run("DBRecordCount()"), "3");
        EXPECT_EQ(env.Run("DBGetActive()"), "t");
    }
    // A table without fields cannot hold a billion records either.
    {
        // The same layout written by hand: version, table count, class byte, name, byte, zero
        // fields, the record count, current -1, and an empty active name.
        TMemoryStream fieldless;
        WriteInt32(fieldless, 100);
        WriteInt32(fieldless, 1);
        WriteByte(fieldless, 0);
        WriteStr(fieldless, "t");
        WriteByte(fieldless, 0);
        WriteInt32(fieldless, 0);           // fields
        WriteInt32(fieldless, 0x40000000);  // records
        WriteInt32(fieldless, -1);
        WriteStr(fieldless, "");
        fieldless.SetPosition(0);
        EXPECT_THROW(db.LoadSection(fieldless, 0), FormatError);
        EXPECT_EQ(env.Run("DBRecordCount()"), "3");
    }
    // A current record beyond the records is the last one.
    std::string far = bytes;
    // The last 9 bytes are the 4-byte current index followed by the active name "t" (4+1).
    // Patching the index to 9 loads with the last record, index 2, current.
    far.replace(far.size() - 9, 4, std::string("\x09\0\0\0", 4));
    TMemoryStream s(far);
    db.LoadSection(s, 0);
    EXPECT_EQ(env.Run("DBGetRecNo()"), "2");
}

}  // namespace
}  // namespace mivo::script::testing
