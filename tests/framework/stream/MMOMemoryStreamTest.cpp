/*
 * Checks the byte stream that messages are built from: little-endian numbers, one-byte booleans
 * and UTF-8 text behind a 16-bit length. A parameterized suite takes each encoding in both
 * directions, writing a value and comparing the bytes, then reading those bytes back from a fresh
 * stream. Reads and writes share one position, so a test that wants to read what it wrote must
 * first set it back to zero. The remaining tests cover the edges: short input, oversized text,
 * overwriting and emptying.
 */
#include "framework/Extends/Net/MMOMemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Orvex::Extends::Net::MMOMemoryStream;
using Bytes = std::vector<std::uint8_t>;

MMOMemoryStream From(const Bytes& bytes) {
  MMOMemoryStream s;
  s.Write(bytes);
  // Writing leaves the position behind the last byte, where a read would find nothing.
  s.SetPosition(0);
  return s;
}

// One encoding: how to write the value, the bytes it must give, and a check that reading
// those bytes gives the value back.
struct EncodingCase {
  // Also becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::function<void(MMOMemoryStream&)> write;
  Bytes bytes;
  std::function<bool(MMOMemoryStream&)> readsBack;
  // GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw
  // bytes of the struct.
  friend void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }
};

class Encoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encoding, WritesLittleEndianBytesAndReadsThemBack) {
  const EncodingCase& c = GetParam();
  MMOMemoryStream out;
  c.write(out);
  EXPECT_EQ(out.ToArray(), c.bytes);
  EXPECT_EQ(out.Position(), c.bytes.size());
  MMOMemoryStream in = From(c.bytes);
  EXPECT_TRUE(c.readsBack(in));
  EXPECT_EQ(in.Position(), c.bytes.size());
}

template <class T>
EncodingCase Case(const char* name, void (MMOMemoryStream::*write)(T), T (MMOMemoryStream::*read)(), T value,
                  Bytes bytes) {
  // The lambdas capture by value because they outlive this call, stored in the returned case.
  return {name, [=](MMOMemoryStream& s) { (s.*write)(value); }, std::move(bytes),
          [=](MMOMemoryStream& s) { return (s.*read)() == value; }};
}

using S = MMOMemoryStream;
// The negative long shows two's complement: the lowest byte 08 inverts to F7 and gains one to give
// F8, while the others are only inverted, 07 to F8 and so on up to 01 to FE.
INSTANTIATE_TEST_SUITE_P(
    Values, Encoding,
    ::testing::Values(
        Case<std::int32_t>("int_one", &S::WriteInt, &S::ReadInt, 1, {0x01, 0x00, 0x00, 0x00}),
        Case<std::int32_t>("int_minus_two", &S::WriteInt, &S::ReadInt, -2, {0xFE, 0xFF, 0xFF, 0xFF}),
        Case<std::uint32_t>("uint_max", &S::WriteUInt, &S::ReadUInt, 0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}),
        Case<std::int16_t>("short_min", &S::WriteShort, &S::ReadShort, std::int16_t{-32768}, {0x00, 0x80}),
        Case<std::uint16_t>("ushort", &S::WriteUShort, &S::ReadUShort, std::uint16_t{0x1234}, {0x34, 0x12}),
        Case<std::int64_t>("long", &S::WriteLong, &S::ReadLong, std::int64_t{-0x0102030405060708},
                           {0xF8, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE}),
        Case<std::uint64_t>("ulong", &S::WriteULong, &S::ReadULong, std::uint64_t{0x0102030405060708},
                            {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}),
        Case<float>("float_one", &S::WriteFloat, &S::ReadFloat, 1.0f, {0x00, 0x00, 0x80, 0x3F}),
        Case<float>("float_minus_half", &S::WriteFloat, &S::ReadFloat, -0.5f, {0x00, 0x00, 0x00, 0xBF}),
        Case<double>("double_two", &S::WriteDouble, &S::ReadDouble, 2.0, {0, 0, 0, 0, 0, 0, 0x00, 0x40}),
        Case<bool>("bool_true", &S::WriteBool, &S::ReadBool, true, {0x01}),
        Case<bool>("bool_false", &S::WriteBool, &S::ReadBool, false, {0x00}),
        EncodingCase{"utf8", [](S& s) { s.WriteUTF8String("h\xC3\xA9"); }, {0x03, 0x00, 'h', 0xC3, 0xA9},
                     [](S& s) { return s.ReadUTF8String() == "h\xC3\xA9"; }},
        EncodingCase{"utf8_empty", [](S& s) { s.WriteUTF8String(""); }, {0x00, 0x00},
                     [](S& s) { return s.ReadUTF8String().empty(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MMOMemoryStreamTest, ShortReadsCountMissingBytesAsZeros) {
  MMOMemoryStream two = From({0x05, 0x00});
  // The bytes 05 00 are read as 05 00 00 00. The position stops at the end of the data, at 2
  // rather than 4.
  EXPECT_EQ(two.ReadInt(), 5);
  EXPECT_EQ(two.Position(), 2u);
  EXPECT_EQ(two.ReadLong(), 0) << "nothing left reads as zero";

  MMOMemoryStream one = From({0x07});
  EXPECT_EQ(one.ReadUShort(), 7);

  MMOMemoryStream empty;
  EXPECT_FALSE(empty.ReadBool());
}

TEST(MMOMemoryStreamTest, BoolIsTrueOnlyForOne) {
  MMOMemoryStream s = From({0x02, 0x01, 0xFF});
  EXPECT_FALSE(s.ReadBool());
  EXPECT_TRUE(s.ReadBool());
  EXPECT_FALSE(s.ReadBool());
}

TEST(MMOMemoryStreamTest, StringLimitIs65535Bytes) {
  MMOMemoryStream s;
  s.WriteUTF8String(std::string(65535, 'x'));
  // 65535 bytes of text plus the two-byte length, whose largest value is just reached.
  EXPECT_EQ(s.Length(), 65537u);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadUTF8String().size(), 65535u);

  MMOMemoryStream tooLong;
  tooLong.WriteInt(7);
  try {
    tooLong.WriteUTF8String(std::string(65536, 'x'));
    FAIL() << "a 65 536-byte text must be refused";
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "字符串超出范围");
  }
  // The size is checked before the length prefix goes out, so a refused text leaves just the four
  // bytes of the int.
  EXPECT_EQ(tooLong.Length(), 4u) << "nothing written";
  EXPECT_EQ(tooLong.Position(), 4u);
}

TEST(MMOMemoryStreamTest, TruncatedStringKeepsTheBytesThatAreThere) {
  // The prefix promises five bytes, but two follow.
  MMOMemoryStream s = From({0x05, 0x00, 'a', 'b'});
  EXPECT_EQ(s.ReadUTF8String(), "ab");
  EXPECT_EQ(s.Position(), 4u);
}

TEST(MMOMemoryStreamTest, WritesOverwriteAtThePositionAndExtend) {
  MMOMemoryStream s;
  s.WriteInt(0x11111111);
  s.SetPosition(2);
  // Starting at 2, the four bytes replace the last two of the first int and add two more, giving a
  // length of 6.
  s.WriteInt(0x22222222);
  EXPECT_EQ(s.ToArray(), (Bytes{0x11, 0x11, 0x22, 0x22, 0x22, 0x22}));
  s.SetLength(0);
  s.SetPosition(0);
  EXPECT_EQ(s.Length(), 0u);
  // At the end ReadByte returns -1, which no byte value can be, while the wider reads give zeros.
  EXPECT_EQ(s.ReadByte(), -1);
}

}  // namespace
