// The table exporter: CSV to table files, back to CSV, and its CSV errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tables/LocalModelManager.h"
#include "tests/tables/TableFixture.h"
#include "tools/tablegen/TableCodec.h"

using LocalModels::FindSchema;
using tabletest::B;
using tabletest::Bytes;

namespace {

// The dumped text is compared with csv character by character, so each csv must already be in the
// form the dumper writes: line feeds only, and quotes only around cells that need them.
struct RoundTripCase {
  const char* table;
  const char* csv;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// A mistake shared by both directions would cancel out here; RowLengthFieldHoldsTheRowsByteCount
// pins the actual bytes for one row.
TEST_P(RoundTrip, BuildThenDumpGivesTheSameCsv) {
  const auto* schema = FindSchema(GetParam().table);
  ASSERT_NE(schema, nullptr);
  auto built = tablegen::BuildTable(*schema, GetParam().csv);
  ASSERT_FALSE(built.error) << built.error->message;
  auto dumped = tablegen::DumpTable(*schema, built.bytes);
  EXPECT_FALSE(dumped.error) << *dumped.error;
  EXPECT_EQ(dumped.csv, GetParam().csv);
}

// The index is part of the test name because Mat_Item appears twice and gtest requires unique
// names: the two become Mat_Item4 and Mat_Item5. The last case is a header without rows, which
// must come back as just the header.
INSTANTIATE_TEST_SUITE_P(
    Tables, RoundTrip,
    ::testing::Values(
        RoundTripCase{"Level_Map", "ID,maps,Flashrun\n1,\"101,102\",10\n2,,-3\n2147483647,103,0\n"},
        RoundTripCase{"Level_MapItem", "ID,maps\n101,\"10201,10202\"\n-5,\"say \"\"hi\"\"\"\n7,\"two\nlines\"\n"},
        RoundTripCase{"Level_Inf", "ID,maps\n1,101\n2,\xE6\x98\x9F\n"},
        RoundTripCase{"Mat_Map", "ID,hit,group,reward,time\n1,10,\"1,2\",2,2.5\n2,20,3,3,-0.125\n3,30,,1,1e+20\n"},
        RoundTripCase{"Mat_Item", "ID,cube,role,enemy,camera,lastenemy,lastcube\n1,c,r,e,697CFF,le,lc\n"},
        RoundTripCase{"Mat_Item", "ID,cube,role,enemy,camera,lastenemy,lastcube\n"}),
    [](const auto& info) { return std::string(info.param.table) + std::to_string(info.index); });

// Both length fields count themselves. The row is 2 (length) + 4 (ID) + 9 (maps) + 4 (Flashrun) =
// 19 = 0x13 bytes, and maps is 2 + 7 characters = 9. The row count in front is not part of the
// row.
TEST(Exporter, RowLengthFieldHoldsTheRowsByteCount) {
  auto built = tablegen::BuildTable(*FindSchema("Level_Map"), "ID,maps,Flashrun\n7,\"101,102\",-3\n");
  ASSERT_FALSE(built.error);
  EXPECT_EQ(built.bytes, B({0, 0, 0, 1,                                // row count
                            0x00, 0x13,                                // 19 bytes in the row
                            0, 0, 0, 7,                                // ID
                            0x00, 0x09, '1', '0', '1', ',', '1', '0', '2',  // maps
                            0xFF, 0xFF, 0xFF, 0xFD}));                 // Flashrun
}

// The line ending is not stored in the table, so a CRLF source comes back with plain line feeds.
TEST(Exporter, CrlfLinesAreAccepted) {
  auto built = tablegen::BuildTable(*FindSchema("Level_Inf"), "ID,maps\r\n1,101\r\n");
  ASSERT_FALSE(built.error);
  EXPECT_EQ(tablegen::DumpTable(*FindSchema("Level_Inf"), built.bytes).csv, "ID,maps\n1,101\n");
}

// Line and column are 1-based positions in the CSV text, and message is the bare text without
// them.
struct CsvErrorCase {
  const char* name;
  const char* table;
  const char* csv;
  std::size_t line, column;
  const char* message;
};

class CsvErrors : public ::testing::TestWithParam<CsvErrorCase> {};

TEST_P(CsvErrors, NameLineAndColumn) {
  const CsvErrorCase& c = GetParam();
  auto built = tablegen::BuildTable(*FindSchema(c.table), c.csv);
  ASSERT_TRUE(built.error);
  EXPECT_EQ(built.error->line, c.line);
  EXPECT_EQ(built.error->column, c.column);
  EXPECT_EQ(built.error->message, c.message);
  // A failed build must hand back no bytes at all, not the rows encoded before the error.
  EXPECT_TRUE(built.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Csv, CsvErrors,
    ::testing::Values(
        CsvErrorCase{"TooManyCells", "Level_Inf", "ID,maps\n1,101\n2,a,b\n", 3, 5, "expected 2 columns, found 3"},
        CsvErrorCase{"TooFewCells", "Level_Map", "ID,maps,Flashrun\n1,101\n", 2, 6, "expected 3 columns, found 2"},
        CsvErrorCase{"NotAnInteger", "Level_Inf", "ID,maps\nx1,101\n", 2, 1, "ID: 'x1' is not a 32-bit integer"},
        CsvErrorCase{"IntegerTooBig", "Level_Map", "ID,maps,Flashrun\n1,2,4294967296\n", 2, 5,
                     "Flashrun: '4294967296' is not a 32-bit integer"},
        CsvErrorCase{"TwoSigns", "Level_Inf", "ID,maps\n+-5,101\n", 2, 1, "ID: '+-5' is not a 32-bit integer"},
        CsvErrorCase{"TwoSignsFloat", "Mat_Map", "ID,hit,group,reward,time\n1,2,3,4,+-1.5\n", 2, 9,
                     "time: '+-1.5' is not a number"},
        CsvErrorCase{"EmptyInteger", "Level_Inf", "ID,maps\n,101\n", 2, 1, "ID: '' is not a 32-bit integer"},
        CsvErrorCase{"NotAFloat", "Mat_Map", "ID,hit,group,reward,time\n1,2,\"1,2\",3,fast\n", 2, 13,
                     "time: 'fast' is not a number"},
        CsvErrorCase{"HeaderName", "Level_Inf", "ID,map\n", 1, 4, "expected column 'maps', found 'map'"},
        CsvErrorCase{"HeaderCount", "Level_Inf", "ID\n", 1, 3, "expected 2 columns, found 1"},
        CsvErrorCase{"NoHeader", "Level_Inf", "", 1, 1, "missing header line"},
        CsvErrorCase{"Unterminated", "Level_Inf", "ID,maps\n1,\"abc\n", 2, 3, "unterminated quoted cell"},
        CsvErrorCase{"LineAfterQuotedBreak", "Level_Inf", "ID,maps\n1,\"a\nb\"\nz,c\n", 4, 1,
                     "ID: 'z' is not a 32-bit integer"},
        CsvErrorCase{"StrayQuote", "Level_Inf", "ID,maps\n1,a\"b\n", 2, 4, "quote inside an unquoted cell"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is 4 + 2 + 4 + 5 = 15 bytes. Cutting 4 leaves 11, which ends after the first byte of
// the string's length field. The dumper must report this as an error, while the row classes would
// read such a string as "". Surplus bytes and a file too short for the row count are errors as
// well.
TEST(Exporter, DumpReportsDamagedFiles) {
  const auto& schema = *FindSchema("Level_Inf");
  auto built = tablegen::BuildTable(schema, "ID,maps\n1,101\n");
  Bytes cut(built.bytes.begin(), built.bytes.end() - 4);
  EXPECT_TRUE(tablegen::DumpTable(schema, cut).error);
  Bytes longer = built.bytes;
  longer.push_back(0);
  auto extra = tablegen::DumpTable(schema, longer);
  ASSERT_TRUE(extra.error);
  EXPECT_EQ(*extra.error, "1 bytes after the last row");
  EXPECT_TRUE(tablegen::DumpTable(schema, {}).error);
}

// What the exporter writes is what the row classes read.
class ExportedTables : public tabletest::TableFiles {};

TEST_F(ExportedTables, LoadThroughTheStores) {
  // ASSERT_FALSE returns from this lambda only, so after a failed build the file is not written
  // and the test carries on to the null checks below.
  auto write = [&](const char* table, const char* file, const char* csv) {
    auto built = tablegen::BuildTable(*FindSchema(table), csv);
    ASSERT_FALSE(built.error) << built.error->message;
    Write(file, built.bytes);
  };
  write("Mat_Map", "Mat_Map", "ID,hit,group,reward,time\n4,12,\"1,2\",3,0.5\n");
  write("Mat_Item", "Mat_Item", "ID,cube,role,enemy,camera,lastenemy,lastcube\n9,c,r,e,697CFF80,le,lc\n");
  // The CSV schema is called Level_Map, but the row class looks for Level_kj_Map while no game
  // type provider is set, as the fixture arranges.
  write("Level_Map", "Level_kj_Map", "ID,maps,Flashrun\n1,\"101,102\",12\n");
  LocalModels::LocalModelManager manager;
  const auto* band = manager.GetMat_MapModelInstance().GetElementById(4);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->hit(), 12);
  EXPECT_EQ(band->group(), "1,2");
  EXPECT_EQ(band->reward(), 3);
  EXPECT_EQ(band->time(), 0.5f);
  const auto* theme = manager.GetMat_ItemModelInstance().GetElementById(9);
  ASSERT_NE(theme, nullptr);
  // Joining the cells in this order checks five columns at once: two swapped columns would change
  // the string.
  EXPECT_EQ(theme->cube() + theme->role() + theme->enemy() + theme->lastenemy() + theme->lastcube(), "crelelc");
  EXPECT_EQ(theme->camera(), "697CFF80");
  const auto* level = manager.GetLevel_MapModelInstance().GetElementById(1);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->maps(), "101,102");
  EXPECT_EQ(level->Flashrun(), 12);
}

// The command-line tool: exit codes, "file:line:column: message", no output file on error.
class Tool : public ::testing::Test {
 protected:
  // Runs the tool through the shell and returns its exit code, or -1 if the shell did not exit
  // normally. Since args goes into the command as it stands, paths must be quoted with P. Each run
  // overwrites out.txt and err.txt, so read them before the next one.
  int Run(const std::string& args) {
    std::string command = std::string("'") + SF_TABLEGEN_EXE + "' " + args + " > '" + (dir_ / "out.txt").string() +
                          "' 2> '" + (dir_ / "err.txt").string() + "'";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A file that cannot be opened reads as "".
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // following Run opens it.
  void Put(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  // Quoted path below the scratch folder (built by appending: GCC 12 at -O3 misreads "'" + s).
  std::string P(const std::string& name) {
    // The quoting holds only while the path itself has no single quote in it.
    std::string quoted = "'";
    quoted += (dir_ / name).string();
    quoted += '\'';
    return quoted;
  }
  sftest::TempDir dir_;
};

// The test never creates the folder sub, so the tool has to. Standard output must hold the CSV and
// nothing else, since it is compared whole.
TEST_F(Tool, BuildsAndDumps) {
  const std::string csv = "ID,maps\n101,\"10201,10202\"\n";
  Put("in.csv", csv);
  EXPECT_EQ(Run("build Level_MapItem " + P("in.csv") + " " + P("sub/t.bytes")), 0) << Read("err.txt");
  EXPECT_EQ(Run("dump Level_MapItem " + P("sub/t.bytes")), 0) << Read("err.txt");
  EXPECT_EQ(Read("out.txt"), csv);
}

// The valid first row makes sure the failure comes after some work has been done; even then
// neither the output nor its .tmp file may remain.
TEST_F(Tool, BadCsvFailsWithPosition) {
  Put("bad.csv", "ID,maps\n101,a\n1x,b\n");
  EXPECT_NE(Run("build Level_MapItem " + P("bad.csv") + " " + P("t.bytes")), 0);
  EXPECT_EQ(Read("err.txt"), (dir_ / "bad.csv").string() + ":3:1: ID: '1x' is not a 32-bit integer\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "t.bytes"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "t.bytes.tmp"));
}

// The input file is valid, so the first failure can only come from the table name and the second
// from the command; the third is an absent input file.
TEST_F(Tool, UnknownTableOrCommandFails) {
  Put("in.csv", "ID,maps\n");
  EXPECT_NE(Run("build Nope " + P("in.csv") + " " + P("t.bytes")), 0);
  EXPECT_NE(Run("make Level_Inf " + P("in.csv")), 0);
  EXPECT_NE(Run("dump Level_Inf " + P("missing.bytes")), 0);
}

}  // namespace
