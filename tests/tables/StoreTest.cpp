// The table store and manager over table files in a temporary asset root.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tables/LocalModelManager.h"
#include "tests/tables/TableFixture.h"

using engine::log::Capture;
using engine::log::Level;
using tabletest::B;
using tabletest::Bytes;
using tabletest::Cat;
using tabletest::Int;
using tabletest::Short;
using tabletest::Str;

namespace {

// A Level_MapItem row: length field, ID, maps.
Bytes SlotRow(std::int32_t id, const std::string& maps, std::int16_t length = 0) {
  // A row takes 8 bytes plus the text: 2 for the length field, 4 for the ID and 2 for the string
  // length. The row length can stay 0 because the reader doesn't use it to find the next row.
  return Cat({Short(length), Int(id), Str(maps)});
}

class Store : public tabletest::TableFiles {};

// Copies the rows in list order into plain pairs, so that a whole table can be compared in one
// check.
std::vector<std::pair<int, std::string>> Rows(const LocalModels::Model::Level_MapItemModel& model) {
  std::vector<std::pair<int, std::string>> out;
  for (const auto& row : model.GetAllElements()) out.emplace_back(row->ID(), row->maps());
  return out;
}

TEST_F(Store, MissingOrEmptyFileLeavesTableEmpty) {
  // The first pass has no file at all, the second a file of zero bytes; both must give the same
  // result. Each pass needs its own manager because a manager reads a table only once.
  for (bool empty : {false, true}) {
    if (empty) Write("Mat_Item", {});
    Capture log;
    LocalModels::LocalModelManager manager;
    EXPECT_TRUE(manager.GetMat_ItemModelInstance().GetAllElements().empty());
    EXPECT_EQ(manager.GetMat_ItemModelInstance().modelImpl->Problem(), "not found or empty");
    // The table was asked for twice above, yet there is one line: the failed load is not repeated.
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Has(Level::Error, "Config file:Pack/ExcelData/Mat_Item not Find"));
  }
}

TEST_F(Store, ZeroRowsIsAnEmptyTableWithoutComplaint) {
  // Four zero bytes are a row count of 0. That is a valid table, unlike the file of zero bytes in
  // the test above, so nothing is logged.
  Write("Level_kj_MapItem", B({0, 0, 0, 0}));
  Capture log;
  LocalModels::LocalModelManager manager;
  EXPECT_TRUE(manager.GetLevel_MapItemModelInstance().GetAllElements().empty());
  EXPECT_TRUE(log.Lines().empty());
}

// Damaged files: the table is not used, and one warning names the file, the row and the column.
struct DamageCase {
  // Becomes the last part of the test name, so it may hold only letters, digits and underscores
  // and must be unique in the list.
  const char* name;
  Bytes file;
  // The bare problem text, as Problem() returns it; the test adds the file path in front and the
  // closing words for the log line.
  std::string warning;
  std::string info = "";  // the string reader's own line, where a string was unreadable
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in ::testing::Test a
// second time, next to the one TableFiles already derives from.
class Damaged : public tabletest::TableFiles, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(Damaged, TableIsNotUsed) {
  const DamageCase& c = GetParam();
  Write("Level_kj_MapItem", c.file);
  Capture log;
  LocalModels::LocalModelManager manager;
  auto& model = manager.GetLevel_MapItemModelInstance();
  // Rows decoded before the damage are dropped too: in TruncatedRow the first row is intact, yet
  // the table stays empty.
  EXPECT_TRUE(Rows(model).empty());
  const std::string warning = "Pack/ExcelData/Level_kj_MapItem: " + c.warning + "; the table is not used";
  EXPECT_EQ(model.modelImpl->Problem(), c.warning);
  // The message falls back to "" because back() on an empty log would be invalid.
  EXPECT_TRUE(log.Has(Level::Warning, warning)) << (log.Lines().empty() ? "" : log.Texts().back());
  EXPECT_EQ(log.Count(Level::Warning), 1u);
  if (!c.info.empty()) EXPECT_TRUE(log.Has(Level::Info, c.info)) << log.Texts().front();
  // An unreadable string gives two lines, the string reader's own and the warning; other damage
  // gives the warning alone.
  EXPECT_EQ(log.Lines().size(), c.info.empty() ? 1u : 2u);
}

// Offsets count from the start of the file. In TruncatedRow the row count takes 4 bytes and the
// first row 8 + 5 = 13, so row 2 starts at 17 and its ID at 19; only two bytes follow, so the data
// ends at 21. In CountPastData two rows of 9 bytes end at 22, where the length field of row 3 is
// wanted, so no column is named. In BadStringLength the length is 1, but it counts its own two
// bytes and can't be below 2.
INSTANTIATE_TEST_SUITE_P(
    Files, Damaged,
    ::testing::Values(
        DamageCase{"ShorterThanCount", B({0, 0}), "row count: table data ends at offset 2, 4 bytes wanted at offset 0"},
        DamageCase{"NegativeCount", Cat({Int(-1), SlotRow(1, "10201")}), "row count -1 is negative"},
        DamageCase{"TruncatedRow", Cat({Int(2), SlotRow(1, "10201"), Short(0), B({0, 0})}),
                   "row 2 of 2, column ID: table data ends at offset 21, 4 bytes wanted at offset 19"},
        DamageCase{"TruncatedInString", Cat({Int(2), SlotRow(1, "10201"), Short(0), Int(2), B({0x00})}),
                   "row 2 of 2, column maps: table data ends at offset 24, 2 bytes wanted at offset 23",
                   "get string ecode error table data ends at offset 24, 2 bytes wanted at offset 23"},
        DamageCase{"CountPastData", Cat({Int(3), SlotRow(1, "a"), SlotRow(2, "b")}),
                   "row 3 of 3, table data ends at offset 22, 2 bytes wanted at offset 22"},
        DamageCase{"BadStringLength", Cat({Int(2), Short(0), Int(1), Short(1), SlotRow(2, "abc")}),
                   "row 1 of 2, column maps: string length 1 below 2", "get string ecode error string length 1 below 2"},
        DamageCase{"BytesAfterLastRow", Cat({Int(1), SlotRow(1, "a"), B({0, 0, 0})}), "3 bytes after the last row"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Store, RowLengthFieldDoesNotSteerReading) {
  // Zero, negative, too small and far too large: none may move the start of the second row, which
  // follows from decoding the columns of the first.
  for (std::int16_t length : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{3}, std::int16_t{0x7FFF}}) {
    Write("Level_kj_MapItem", Cat({Int(2), SlotRow(1, "x", length), SlotRow(2, "y", length)}));
    LocalModels::LocalModelManager manager;
    auto& model = manager.GetLevel_MapItemModelInstance();
    EXPECT_EQ(Rows(model), (std::vector<std::pair<int, std::string>>{{1, "x"}, {2, "y"}})) << length;
    // The value is still kept with the row, though reading ignores it.
    EXPECT_EQ(model.GetAllElements()[0]->getLength(), length);
  }
}

TEST_F(Store, LaterDuplicateKeyWinsTheIndexAndListKeepsBoth) {
  // Key 5 comes first and last with another key between, so the result can't depend on the
  // duplicates being neighbours.
  Write("Level_kj_MapItem", Cat({Int(3), SlotRow(5, "first"), SlotRow(6, "other"), SlotRow(5, "second")}));
  LocalModels::LocalModelManager manager;
  auto& model = manager.GetLevel_MapItemModelInstance();
  EXPECT_EQ(Rows(model), (std::vector<std::pair<int, std::string>>{{5, "first"}, {6, "other"}, {5, "second"}}));
  ASSERT_NE(model.GetElementById(5), nullptr);
  EXPECT_EQ(model.GetElementById(5)->maps(), "second");
  // Compares addresses: the index refers to the row object held by the list, not to a copy of it.
  EXPECT_EQ(model.GetElementById(5), model.GetAllElements()[2].get());
}

TEST_F(Store, AbsentKeyWarnsOncePerCall) {
  // A table of zero rows loads silently. With no file the load would log an error and break the
  // exact comparison below, as the load happens while the capture is open.
  Write("Mat_Item", Cat({Int(0)}));
  LocalModels::LocalModelManager manager;
  Capture log;
  EXPECT_EQ(manager.GetMat_ItemModelInstance().GetElementById(42), nullptr);
  EXPECT_EQ(manager.GetMat_ItemModelInstance().GetElementById(-7), nullptr);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"LocalModels.ModelImpl.Mat_ItemModelImpl find element Error key = 42",
                                                   "LocalModels.ModelImpl.Mat_ItemModelImpl find element Error key = -7"}));
  EXPECT_EQ(log.Count(Level::Warning), 2u);
}

// No files are written here, so loading may log lines of its own; the test therefore looks for
// each text instead of comparing the whole log. A different key per store shows which call wrote
// which line.
TEST_F(Store, EachStoreNamesItselfInTheWarning) {
  LocalModels::LocalModelManager manager;
  Capture log;
  manager.GetLevel_MapModelInstance().GetElementById(1);
  manager.GetLevel_MapItemModelInstance().GetElementById(2);
  manager.GetLevel_InfModelInstance().GetElementById(3);
  manager.GetMat_MapModelInstance().GetElementById(4);
  manager.GetMat_ItemModelInstance().GetElementById(5);
  for (const char* text : {"LocalModels.ModelImpl.Level_MapModelImpl find element Error key = 1",
                           "LocalModels.ModelImpl.Level_MapItemModelImpl find element Error key = 2",
                           "LocalModels.ModelImpl.Level_InfModelImpl find element Error key = 3",
                           "LocalModels.ModelImpl.Mat_MapModelImpl find element Error key = 4",
                           "LocalModels.ModelImpl.Mat_ItemModelImpl find element Error key = 5"}) {
    EXPECT_TRUE(log.Has(Level::Warning, text)) << text;
  }
}

TEST_F(Store, ManagerReadsEachTableOnce) {
  Write("Level_kj_MapItem", Cat({Int(1), SlotRow(1, "old")}));
  LocalModels::LocalModelManager manager;
  // The first call loads the table; the address is kept to show that later calls return the same
  // object.
  auto* first = &manager.GetLevel_MapItemModelInstance();
  // A changed file (and a cleared resource cache) is not read again by the same manager.
  Write("Level_kj_MapItem", Cat({Int(1), SlotRow(1, "new")}));
  // With the resource cache cleared, an "old" answer can only come from the manager itself, and
  // the fresh manager below gets to see the new file.
  engine::Resources::SetRoots({dir_.Path()});
  EXPECT_EQ(&manager.GetLevel_MapItemModelInstance(), first);
  EXPECT_EQ(manager.GetLevel_MapItemModelInstance().GetElementById(1)->maps(), "old");
  LocalModels::LocalModelManager fresh;
  EXPECT_EQ(fresh.GetLevel_MapItemModelInstance().GetElementById(1)->maps(), "new");
}

TEST_F(Store, ManagerCreatesFacadesOnDemand) {
  LocalModels::LocalModelManager manager;
  // The members stay null until their getter is called, and one getter must not create the facade
  // of another table.
  EXPECT_EQ(manager.Mat_ItemModelInstance, nullptr);
  EXPECT_EQ(manager.Level_MapModelInstance, nullptr);
  manager.GetMat_ItemModelInstance();
  EXPECT_NE(manager.Mat_ItemModelInstance, nullptr);
  EXPECT_EQ(manager.Level_MapModelInstance, nullptr);
}

// Level tables follow the game type at first load; the material tables are shared.
TEST_F(Store, LevelTablesFollowGameTypeAtFirstLoad) {
  const std::pair<const char*, int> kinds[] = {{"kj", 0}, {"kk", 1}};
  for (auto [code, id] : kinds) {
    std::string type(code);
    // A Level_Map row has one more integer after the text than the other two tables, so SlotRow
    // doesn't fit it. The text is the type code, so maps() tells which file was read.
    Write("Level_" + type + "_Map", Cat({Int(1), Short(0), Int(1), Str(type), Int(id)}));
    Write("Level_" + type + "_MapItem", Cat({Int(1), SlotRow(1, type)}));
    Write("Level_" + type + "_Inf", Cat({Int(1), SlotRow(1, type)}));
  }
  int gameType = 1;
  // Captures by reference, so that changing gameType below changes what the next load sees.
  LocalModels::SetGameTypeProvider([&] { return gameType; });
  LocalModels::LocalModelManager manager;
  EXPECT_EQ(manager.GetLevel_MapModelInstance().GetElementById(1)->maps(), "kk");
  gameType = 0;
  // The table is already loaded, so the new type has no effect on this manager; the next one picks
  // it up.
  EXPECT_EQ(manager.GetLevel_MapModelInstance().GetElementById(1)->maps(), "kk");
  LocalModels::LocalModelManager next;
  EXPECT_EQ(next.GetLevel_MapModelInstance().GetElementById(1)->maps(), "kj");
  EXPECT_EQ(next.GetLevel_MapItemModelInstance().GetElementById(1)->maps(), "kj");
  EXPECT_EQ(next.GetLevel_InfModelInstance().GetElementById(1)->maps(), "kj");
  gameType = 7;  // any type other than 0 reads the "kk" files
  LocalModels::LocalModelManager other;
  EXPECT_EQ(other.GetLevel_InfModelInstance().GetElementById(1)->maps(), "kk");
}

TEST_F(Store, FileNames) {
  int gameType = 0;
  LocalModels::SetGameTypeProvider([&] { return gameType; });
  using namespace LocalModels::Bean;
  // The name is worked out at the call from the current game type, so no table has to be loaded to
  // see it change.
  EXPECT_EQ(Level_Map().GetFilename(), "Level_kj_Map");
  EXPECT_EQ(Level_MapItem().GetFilename(), "Level_kj_MapItem");
  EXPECT_EQ(Level_Inf().GetFilename(), "Level_kj_Inf");
  gameType = 1;
  EXPECT_EQ(Level_Map().GetFilename(), "Level_kk_Map");
  EXPECT_EQ(Level_MapItem().GetFilename(), "Level_kk_MapItem");
  EXPECT_EQ(Level_Inf().GetFilename(), "Level_kk_Inf");
  EXPECT_EQ(Mat_Map().GetFilename(), Mat_Map::data_file);
  EXPECT_EQ(Mat_Map::data_file, "Mat_Map");
  EXPECT_EQ(Mat_Item::data_file, "Mat_Item");
  // The resource name carries no extension; on disk the fixture adds ".bytes" to it.
  EXPECT_EQ(LocalModels::ModelImpl::Mat_MapModelImpl::GetDbFileName("Mat_Map"), "Pack/ExcelData/Mat_Map");
}

// A row kind whose decoder rejects the row with ID 2.
class PickyBean final : public LocalModels::LocalBean {
 public:
  std::string GetFilename() override { return "Picky"; }
  std::unique_ptr<LocalBean> createBean() override { return std::make_unique<PickyBean>(); }
  int id = 0;

 protected:
  // Reads the integer before it rejects the row, so the failure comes from the return value and
  // not from missing data.
  bool readImpl() override {
    id = readInt();
    return id != 2;
  }
};

class PickyModelImpl final : public LocalModels::LocalModel<PickyBean, int> {
 public:
  // Loading has to start here rather than in a base constructor: while a base is being built,
  // virtual calls don't reach the overrides of this class.
  PickyModelImpl() { initialise(); }
  std::unique_ptr<PickyBean> GetBuilder() override { return std::make_unique<PickyBean>(); }
  int GetBeanKey(const PickyBean& bean) const override { return bean.id; }
  std::string ClassName() const override { return "PickyModelImpl"; }
};

TEST_F(Store, RejectedRowStopsReadingAndTheTableIsNotUsed) {
  // All three rows are complete, so only the decoder's answer for row 2 can stop the load. Row 1
  // was accepted but must not remain in the table.
  Write("Picky", Cat({Int(3), Short(0), Int(1), Short(0), Int(2), Short(0), Int(3)}));
  Capture log;
  PickyModelImpl store;
  EXPECT_TRUE(store.GetAllElement().empty());
  EXPECT_EQ(store.Problem(), "row 2 of 3, its decoder rejected it");
  // The comparison also fixes the order: first the error for the file, then the warning that names
  // the row.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"read resource file failed :: Pack/ExcelData/Picky",
                                                   "Pack/ExcelData/Picky: row 2 of 3, its decoder rejected it; "
                                                   "the table is not used"}));
  EXPECT_EQ(log.Count(Level::Error), 1u);
}

}  // namespace
