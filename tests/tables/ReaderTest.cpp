// Column decoding of the row readers: byte strings to values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "engine/core/Log.h"
#include "tables/Bean/Beans.h"
#include "tests/tables/TableFixture.h"

using engine::log::Capture;
using engine::log::Level;
using LocalModels::ColumnKind;
using tabletest::B;
using tabletest::Bytes;

namespace {

using Value = std::variant<std::int16_t, std::int32_t, std::int64_t, bool, float, double, std::string>;

// A row of a single column of the given kind.
class ProbeBean final : public LocalModels::LocalBean {
 public:
  // The kind is fixed at construction because readImpl needs it to pick the column reader.
  explicit ProbeBean(ColumnKind kind) : kind_(kind) {}
  std::string GetFilename() override { return "Probe"; }
  // Passes the kind on, so that a row made from this one decodes the same column type.
  std::unique_ptr<LocalBean> createBean() override { return std::make_unique<ProbeBean>(kind_); }
  // Holds the std::int16_t 0 until a read succeeds. Comparing variants compares the held type too,
  // so an Int column delivered as 64 bits would fail even with the right number.
  Value value;

 protected:
  // The return type of each reader selects the variant's alternative. If a reader throws, the
  // assignment does not happen and value keeps its previous content.
  bool readImpl() override {
    switch (kind_) {
      case ColumnKind::Int: value = readInt(); break;
      case ColumnKind::Short: value = readShort(); break;
      case ColumnKind::Long: value = readLong(); break;
      case ColumnKind::Bool: value = readBool(); break;
      case ColumnKind::Float: value = readFloat(); break;
      case ColumnKind::Double: value = readDouble(); break;
      case ColumnKind::Date: value = readDate(); break;
      case ColumnKind::String: value = readCommonString(); break;
    }
    return true;
  }

 private:
  ColumnKind kind_;
};

// bytes holds the column alone; the test adds the row's length field and a trailing byte around
// it.
struct DecodeCase {
  const char* name;
  ColumnKind kind;
  Bytes bytes;
  Value expected;
};

// The decoded value of a date column that stores 0. Each stored unit adds 10000: 1000 (0x03E8)
// gives kEpoch + 10000000, and -1 gives kEpoch - 10000.
constexpr std::int64_t kEpoch = 621355968000000000LL;

class Decode : public ::testing::TestWithParam<DecodeCase> {};

// The length field says 0x1234 although the rows are far shorter, which shows that decoding does
// not depend on it; it is only handed out by getLength.
TEST_P(Decode, BigEndianColumn) {
  const DecodeCase& c = GetParam();
  // Row: length field (any value), then the column, then a trailing byte that must stay unread.
  Bytes row = tabletest::Cat({B({0x12, 0x34}), c.bytes, B({0xEE})});
  ProbeBean bean(c.kind);
  Capture log;
  int end = bean.readFromBytes(row, 0);
  // The returned cursor must stand right after the column: 2 + 4 = 6 for an Int. Reading the
  // trailing 0xEE would move it further.
  EXPECT_EQ(end, static_cast<int>(2 + c.bytes.size()));
  EXPECT_EQ(bean.getLength(), 0x1234);
  // NaN is unequal to itself, so a plain comparison would fail for a correct result.
  if (std::holds_alternative<double>(c.expected) && std::isnan(std::get<double>(c.expected))) {
    EXPECT_TRUE(std::isnan(std::get<double>(bean.value)));
  } else {
    EXPECT_EQ(bean.value, c.expected);
  }
  // Replacing invalid UTF-8 is silent as well: those cases also expect an empty log.
  EXPECT_TRUE(log.Lines().empty());
}

// A bool takes two bytes and is true only for exactly 1, so 2 and 0x0100 are both false. A
// string's length counts its own two bytes: "abc" is stored with 5, and 2 means empty. Expected
// strings containing EF BF BD show the replacement character U+FFFD standing in for bytes that are
// not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Columns, Decode,
    ::testing::Values(
        DecodeCase{"IntMinusTwo", ColumnKind::Int, B({0xFF, 0xFF, 0xFF, 0xFE}), std::int32_t{-2}},
        DecodeCase{"IntOrder", ColumnKind::Int, B({0x01, 0x02, 0x03, 0x04}), std::int32_t{0x01020304}},
        DecodeCase{"IntMin", ColumnKind::Int, B({0x80, 0, 0, 0}), std::numeric_limits<std::int32_t>::min()},
        DecodeCase{"ShortOrder", ColumnKind::Short, B({0x01, 0x02}), std::int16_t{258}},
        DecodeCase{"ShortNegative", ColumnKind::Short, B({0x80, 0x00}), std::int16_t{-32768}},
        DecodeCase{"LongOrder", ColumnKind::Long, B({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}),
                   std::int64_t{0x0102030405060708LL}},
        DecodeCase{"LongMinusOne", ColumnKind::Long, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
                   std::int64_t{-1}},
        DecodeCase{"BoolOne", ColumnKind::Bool, B({0x00, 0x01}), true},
        DecodeCase{"BoolTwo", ColumnKind::Bool, B({0x00, 0x02}), false},
        DecodeCase{"BoolHighByte", ColumnKind::Bool, B({0x01, 0x00}), false},
        DecodeCase{"BoolZero", ColumnKind::Bool, B({0x00, 0x00}), false},
        DecodeCase{"FloatOne", ColumnKind::Float, B({0x3F, 0x80, 0x00, 0x00}), 1.0f},
        DecodeCase{"FloatMinusTwoAndHalf", ColumnKind::Float, B({0xC0, 0x20, 0x00, 0x00}), -2.5f},
        DecodeCase{"DoubleOne", ColumnKind::Double, B({0x3F, 0xF0, 0, 0, 0, 0, 0, 0}), 1.0},
        DecodeCase{"DoublePi", ColumnKind::Double, B({0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}),
                   3.141592653589793},
        DecodeCase{"DoubleNaN", ColumnKind::Double, B({0x7F, 0xF8, 0, 0, 0, 0, 0, 0}),
                   std::numeric_limits<double>::quiet_NaN()},
        DecodeCase{"DateEpoch", ColumnKind::Date, B({0, 0, 0, 0, 0, 0, 0, 0}), std::int64_t{kEpoch}},
        DecodeCase{"DateOneSecond", ColumnKind::Date, B({0, 0, 0, 0, 0, 0, 0x03, 0xE8}),
                   std::int64_t{kEpoch + 10000000}},
        DecodeCase{"DateBeforeEpoch", ColumnKind::Date, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
                   std::int64_t{kEpoch - 10000}},
        DecodeCase{"StringEmpty", ColumnKind::String, B({0x00, 0x02}), std::string()},
        DecodeCase{"StringAbc", ColumnKind::String, B({0x00, 0x05, 'a', 'b', 'c'}), std::string("abc")},
        DecodeCase{"StringUtf8", ColumnKind::String, B({0x00, 0x05, 0xE6, 0x98, 0x9F}), std::string("\xE6\x98\x9F")},
        DecodeCase{"StringInvalidUtf8", ColumnKind::String, B({0x00, 0x04, 0xFF, 'x'}),
                   std::string("\xEF\xBF\xBDx")},
        DecodeCase{"StringCutSequence", ColumnKind::String, B({0x00, 0x04, 'x', 0xE6}),
                   std::string("x\xEF\xBF\xBD")},
        // A sequence that starts well and breaks off is one replacement, not one per byte.
        DecodeCase{"StringBrokenSequence", ColumnKind::String, B({0x00, 0x05, 0xE6, 0x98, 'x'}),
                   std::string("\xEF\xBF\xBDx")},
        DecodeCase{"StringBrokenAtEnd", ColumnKind::String, B({0x00, 0x06, 'x', 0xF0, 0x9F, 0x98}),
                   std::string("x\xEF\xBF\xBD")},
        // Overlong forms and surrogates are bad from their second byte on.
        DecodeCase{"StringOverlong", ColumnKind::String, B({0x00, 0x04, 0xE0, 0x80}),
                   std::string("\xEF\xBF\xBD\xEF\xBF\xBD")},
        DecodeCase{"StringSurrogate", ColumnKind::String, B({0x00, 0x05, 0xED, 0xA0, 0x80}),
                   std::string("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD")},
        DecodeCase{"StringFourBytes", ColumnKind::String, B({0x00, 0x06, 0xF0, 0x9F, 0x98, 0x80}),
                   std::string("\xF0\x9F\x98\x80")}),
    [](const auto& info) { return std::string(info.param.name); });

// A string column that cannot be read gives "" and an info line; the cursor stays where the
// failed read stopped.
struct BadStringCase {
  const char* name;
  Bytes bytes;
  // The part of the log line after the fixed prefix that the test puts in front.
  std::string message;
  int endPos;  // cursor after the read, counted from the row start
};

class BadString : public ::testing::TestWithParam<BadStringCase> {};

// Unlike the other column kinds, a string that cannot be read does not throw: readFromBytes
// returns normally and the row goes on with "".
TEST_P(BadString, GivesEmptyAndLogs) {
  const BadStringCase& c = GetParam();
  // The row's length field takes offsets 0 and 1, so the string's own length is at offset 2 in the
  // messages.
  Bytes row = tabletest::Cat({B({0, 0}), c.bytes});
  ProbeBean bean(ColumnKind::String);
  Capture log;
  int end = bean.readFromBytes(row, 0);
  // This also proves that the reader returned a string: had it thrown, value would still hold its
  // initial number and std::get would throw.
  EXPECT_EQ(std::get<std::string>(bean.value), "");
  EXPECT_EQ(end, c.endPos);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Has(Level::Info, "get string ecode error " + c.message)) << log.Texts().front();
}

// A length below 2 is noticed after the field was read, so the cursor is at 4 and the 'a' in
// LengthOne stays unread. The length is signed: 0xFFFE is -2. In TextPastEnd, length 6 promises
// four characters; two are read from offsets 4 and 5, and the third fails at 6. With half a length
// field the cursor does not move from 2.
INSTANTIATE_TEST_SUITE_P(
    Strings, BadString,
    ::testing::Values(
        BadStringCase{"LengthOne", B({0x00, 0x01, 'a'}), "string length 1 below 2", 4},
        BadStringCase{"LengthZero", B({0x00, 0x00}), "string length 0 below 2", 4},
        BadStringCase{"LengthNegative", B({0xFF, 0xFE}), "string length -2 below 2", 4},
        BadStringCase{"TextPastEnd", B({0x00, 0x06, 'a', 'b'}),
                      "table data ends at offset 6, 1 bytes wanted at offset 6", 6},
        BadStringCase{"LengthPastEnd", B({0x00}), "table data ends at offset 3, 2 bytes wanted at offset 2", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Four bytes are wanted at offset 2 and only two are left. The failed read must not consume them,
// so the cursor stays at 2.
TEST(Reader, ColumnPastEndThrowsWithCursorKept) {
  ProbeBean bean(ColumnKind::Int);
  Bytes row = B({0, 0, 1, 2});
  EXPECT_THROW(bean.readFromBytes(row, 0), LocalModels::TableReadError);
  EXPECT_EQ(bean.Position(), 2);
}

// The stored value is the largest 64-bit integer. Scaling it by 10000 does not fit in 64 bits, so
// the reader has to throw instead of delivering a wrapped date.
TEST(Reader, DateOutOfRangeIsAReadError) {
  ProbeBean bean(ColumnKind::Date);
  Bytes row = B({0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_THROW(bean.readFromBytes(row, 0), LocalModels::TableReadError);
}

// ID, hit and reward are all ints with different values, so reading them in the wrong order would
// show. The row is 2 + 4 + 4 + 5 + 4 + 4 = 23 bytes and must be used up exactly; 0x40600000 is
// 3.5f.
TEST(Reader, RowClassesReadTheirColumnsInOrder) {
  // Mat_Map: int, int, string, int, float.
  Bytes row = tabletest::Cat({B({0, 0}), tabletest::Int(3), tabletest::Int(30), tabletest::Str("5,6"),
                              tabletest::Int(4), B({0x40, 0x60, 0, 0})});
  LocalModels::Bean::Mat_Map bean;
  EXPECT_EQ(bean.readFromBytes(row, 0), static_cast<int>(row.size()));
  EXPECT_EQ(bean.ID(), 3);
  EXPECT_EQ(bean.hit(), 30);
  EXPECT_EQ(bean.group(), "5,6");
  EXPECT_EQ(bean.reward(), 4);
  EXPECT_EQ(bean.time(), 3.5f);
  EXPECT_EQ(bean.toCommonString("key"), "key");
}

}  // namespace
