#include "sdk/core/ClientHelper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/device/FakeDevice.h"
#include "engine/device/JavaBridge.h"
#include "sdk/account/Encrypter.h"
#include "sdk/core/Define.h"
#include "tests/sdk/core/SdkTestHost.h"

namespace {

using com::qarn::sdk::ClientHelper;
using com::qarn::sdk::Encrypter;
using com::qarn::sdk::RegionInfo;
using engine::log::Level;

// Holds a pointer, not a copy, so the text must live until the test has run.
struct TextCase {
  const char* text;
  bool expected;
};

// GoogleTest finds this by argument type and prints the text in place of the struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class EmailCheck : public testing::TestWithParam<TextCase> {};

TEST_P(EmailCheck, Matches) { EXPECT_EQ(ClientHelper::IsEmail(GetParam().text), GetParam().expected); }

// The address with a line break has to fail as a whole; a pattern whose end also matched at a line
// end would accept its first line.
INSTANTIATE_TEST_SUITE_P(Addresses, EmailCheck,
                         testing::Values(TextCase{"ab@cd.com", true},            // two before the at sign
                                         TextCase{"a@cd.com", false},            // one before the at sign
                                         TextCase{"ab@c.com", false},            // one-character label
                                         TextCase{"ab@cd.abcdefghij", false},    // last label of ten letters
                                         TextCase{"ab@cd.abcdefghi", true},      // nine letters
                                         TextCase{"  ab@cd.com  ", true},        // trimmed
                                         TextCase{"", false},
                                         TextCase{"first.last_x@mail.example.org", true},
                                         TextCase{".b@cd.com", false},           // starts with a dot
                                         TextCase{"ab.@cd.com", false},          // ends with a dot
                                         TextCase{"ab@cd.c", false},             // last label too short
                                         TextCase{"ab@cd.c0m", false},           // digit in the last label
                                         TextCase{"ab@cd.com\nx", false},
                                         TextCase{"ab cd@ef.com", false}));

class PasswordCheck : public testing::TestWithParam<TextCase> {};

TEST_P(PasswordCheck, Matches) { EXPECT_EQ(ClientHelper::IsPassword(GetParam().text), GetParam().expected); }

// 3 + 57 = 60 characters. A named constant, because the case below keeps only its c_str() pointer,
// which a temporary string would leave dangling.
const std::string kSixty = "Ab1" + std::string(57, 'x');

// Blanks are trimmed at the ends only; one inside the password is allowed.
INSTANTIATE_TEST_SUITE_P(Passwords, PasswordCheck,
                         testing::Values(TextCase{"Abcdefg1", true},      // eight, all three kinds
                                         TextCase{"abcdefg1", false},     // no upper-case letter
                                         TextCase{"ABCDEFG1", false},     // no lower-case letter
                                         TextCase{"Abcdefgh", false},     // no digit
                                         TextCase{"Abcdef1", false},      // seven
                                         TextCase{kSixty.c_str(), true},  // longer than fifty
                                         TextCase{"  Abcdef1  ", false},  // seven once trimmed
                                         TextCase{"Ab1 cdefg", true},
                                         TextCase{"", false}));

class HostFixture : public testing::Test {
 protected:
  // Declared before the capture, so the host is already set up when capturing begins.
  sftest::SdkTestHost sdk;
  engine::log::Capture logs;

  void SetRegions(std::vector<RegionInfo> regions) { sdk.config->RegionInfos = std::move(regions); }
  static RegionInfo Region(int idd, std::string regex) {
    RegionInfo region;
    region.idd = idd;
    region.name = "R" + std::to_string(idd);
    region.regex = std::move(regex);
    return region;
  }
};

// A null log demands nothing: a line may still have been written. Tests that need silence look at
// the capture themselves.
struct PhoneCase {
  const char* text;
  bool withPattern;  // region 86 has the pattern "^86 1[0-9]{10}$" (without the space)
  bool expected;
  const char* log;   // a line that must be logged, or nullptr
};

void PrintTo(const PhoneCase& c, std::ostream* os) { *os << '"' << c.text << "\" pattern=" << c.withPattern; }

class PhoneCheck : public HostFixture, public testing::WithParamInterface<PhoneCase> {};

TEST_P(PhoneCheck, Matches) {
  const PhoneCase& c = GetParam();
  // Code and number are joined without the hyphen before matching: "86-13812345678" becomes
  // "8613812345678" and fits "^861[0-9]{10}$", while "86-23812345678" fails at its third digit. An
  // empty pattern counts as none.
  SetRegions({Region(1, "^1[0-9]{10}$"), Region(86, c.withPattern ? "^861[0-9]{10}$" : "")});
  EXPECT_EQ(ClientHelper::IsPhoneNo(c.text), c.expected);
  if (c.log) {
    EXPECT_TRUE(logs.Contains(c.log)) << c.log;
  }
}

// The code must parse and not be 0, and the number must be long enough, before any pattern counts.
// A region without a pattern, or one not in the list like 44, falls back to the whole-number
// check, which is why "12345.5" fails.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PhoneCheck,
    testing::Values(
        PhoneCase{"86-1234567", false, true, "QarnSDK.check phone: not regex, iddid = 86."},
        PhoneCase{"86-1234", false, false, "QarnSDK.check phone: too short."},
        PhoneCase{"86", false, false, "QarnSDK.check phone: too short."},
        PhoneCase{"", false, false, "QarnSDK.check phone: empty input."},
        PhoneCase{"0-1234567", false, false, "QarnSDK.check phone: invalid code."},
        PhoneCase{"86-12345.5", false, false, nullptr},
        PhoneCase{"86-1234567-99x", false, true, nullptr},  // only two parts count
        PhoneCase{"86-13812345678", true, true, nullptr},
        PhoneCase{"86-1234567", true, false, nullptr},       // fails the region's pattern
        PhoneCase{"86-23812345678", true, false, nullptr},
        PhoneCase{"1-2025550123", true, true, nullptr},      // another region's pattern
        PhoneCase{"44-1234567", true, true, "QarnSDK.check phone: not regex, iddid = 44."},
        PhoneCase{"99999999999-1234567", false, false, nullptr}));  // code beyond 32 bits

TEST_F(HostFixture, NonNumericCodeFailsWithoutLog) {
  // A code that does not parse is refused silently, unlike "0", which parses and is logged as
  // invalid.
  EXPECT_FALSE(ClientHelper::IsPhoneNo("ab-1234567"));
  EXPECT_TRUE(logs.Lines().empty());
}

TEST_F(HostFixture, NoRegionListFallsBackToWholeNumbers) {
  // Removes the list itself, not just its entries; numbers must then only be whole, so the letter
  // in the second one fails it.
  sdk.config->RegionInfos.reset();
  EXPECT_TRUE(ClientHelper::IsPhoneNo("86-1234567"));
  EXPECT_FALSE(ClientHelper::IsPhoneNo("86-12a4567"));
}

TEST_F(HostFixture, BadRegionPatternNeverMatches) {
  // The unclosed bracket makes the pattern unusable. The number is then refused and the fault
  // logged, with no fallback to the whole-number check.
  SetRegions({Region(86, "([0-9")});
  EXPECT_FALSE(ClientHelper::IsPhoneNo("86-13812345678"));
  EXPECT_TRUE(logs.Contains("QarnSDK.check phone: bad regex, iddid = 86"));
}

class WholeNumber : public testing::TestWithParam<TextCase> {};

TEST_P(WholeNumber, Matches) { EXPECT_EQ(ClientHelper::IsMatchNum(GetParam().text), GetParam().expected); }

// The value decides, not the spelling: 1.5e1 is 15 and passes, 1.25e1 is 12.5 and fails. Commas
// may group digits but not lead. 1e999 exceeds the range of a double, while thirty plain digits
// pass, so no integer type sets the limit.
INSTANTIATE_TEST_SUITE_P(Texts, WholeNumber,
                         testing::Values(TextCase{"1234567", true}, TextCase{"-12", true}, TextCase{"+12", true},
                                         TextCase{"1,234,567", true}, TextCase{"12.0", true},
                                         TextCase{"12.5", false}, TextCase{"1e3", true}, TextCase{"1.5e1", true},
                                         TextCase{"1.25e1", false}, TextCase{"1e", false},
                                         TextCase{" 42 ", true}, TextCase{"", false}, TextCase{"abc", false},
                                         TextCase{"12a", false}, TextCase{",12", false}, TextCase{"1e999", false},
                                         TextCase{"123456789012345678901234567890", true}, TextCase{".", false}));

// The device side's ClientHelper, scripted.
class JavaSide : public testing::Test {
 protected:
  std::shared_ptr<engine::JavaMethodTable> java = std::make_shared<engine::JavaMethodTable>();
  void SetUp() override {
    engine::JavaBridge::RegisterClass(com::qarn::sdk::Define::CLIENT_HELPER_CLASS_NAME, java);
  }
};

struct RegionCase {
  const char* java;
  const char* expected;
};

class RegionCode : public JavaSide, public testing::WithParamInterface<RegionCase> {};

TEST_P(RegionCode, IsNormalised) {
  java->Answer("getRegionCode", GetParam().java);
  EXPECT_EQ(ClientHelper::GetRegionCode(), GetParam().expected);
}

// The answer is trimmed, its last two letters are kept and put in upper case: " deu " gives "EU"
// and "zh_TW" gives "TW". An empty answer gives "CN".
INSTANTIATE_TEST_SUITE_P(Codes, RegionCode,
                         testing::Values(RegionCase{" deu ", "EU"}, RegionCase{"", "CN"}, RegionCase{"de", "DE"},
                                         RegionCase{"zh_TW", "TW"}, RegionCase{"us", "US"}));

TEST_F(JavaSide, LanguageIsTakenAsItIs) {
  // Unlike the region code, the language is neither trimmed nor changed in case.
  java->Answer("getLanguage", " zh-Hans ");
  EXPECT_EQ(ClientHelper::GetLanguage(), " zh-Hans ");
}

// Without the fixture: no Java class is registered.
TEST(WithoutJavaSide, RegionCodeIsCN) {
  EXPECT_EQ(ClientHelper::GetRegionCode(), "CN");
}

TEST_F(JavaSide, DeviceIdIsExchangedOnce) {
  engine::ScopedFakeDevice device;
  device->uniqueIdentifier = "dev-42";
  ClientHelper::SetClock([] { return 1700000000.1234; });
  std::string passed;
  java->Define("GetUID", [&](const engine::JavaArgs& args) -> std::optional<std::string> {
    passed = std::get<std::string>(args.at(0));
    return Encrypter::AesStr("server-side-id");
  });
  EXPECT_EQ(ClientHelper::GetDeviceId(), "server-side-id");
  EXPECT_EQ(ClientHelper::GetDeviceId(), "server-side-id");
  EXPECT_EQ(java->CallCount("GetUID"), 1u);
  EXPECT_EQ(Encrypter::UnAesStr(passed).value_or(""), "dev-421700000000123");
}

TEST_F(JavaSide, UnusableDeviceIdAnswerGivesEmptyIdAndAsksAgain) {
  engine::log::Capture logs;
  java->Answer("GetUID", "not base64 at all");
  // A failed exchange gives an empty id but does not remember it, so the next call asks again and
  // can succeed.
  EXPECT_EQ(ClientHelper::GetDeviceId(), "");
  EXPECT_TRUE(logs.Contains("QarnSDK.GetDeviceId: no usable answer from GetUID"));
  java->Define("GetUID", [](const engine::JavaArgs&) { return Encrypter::AesStr("id-2"); });
  EXPECT_EQ(ClientHelper::GetDeviceId(), "id-2");
  // Defining the method anew replaces its answer but keeps the count, which covers both attempts.
  EXPECT_EQ(java->CallCount("GetUID"), 2u);
}

// Under UTC local time and UTC agree, so the check runs in zones with an offset of their own.
TEST(LocalClock, CountsLocalTimeNotUtc) {
  // The text is copied at once, because setenv may invalidate the pointer from getenv; afterwards
  // the pointer only tells whether TZ was set.
  const char* saved = std::getenv("TZ");
  const std::string before = saved ? saved : "";
  // POSIX zone texts count the offset west of UTC, so the sign is reversed: "XST-5:30" lies 5.5
  // hours east, which is +19800 seconds.
  const struct {
    const char* zone;
    double offset;  // seconds east of UTC
  } zones[] = {{"XST-5:30", 5.5 * 3600}, {"YST+8", -8 * 3600.0}, {"UTC0", 0}};
  for (const auto& z : zones) {
    SCOPED_TRACE(z.zone);
    ::setenv("TZ", z.zone, 1);
    ::tzset();
    const double utc = static_cast<double>(std::time(nullptr));
    const double seconds = ClientHelper::GetSeconds();
    // std::time cuts to whole seconds and the second clock is read a moment later, so up to two
    // seconds of difference are allowed.
    EXPECT_NEAR(seconds - utc, z.offset, 2.0);
  }
  // An unset TZ must be unset again, since an empty one does not mean the same to the C library.
  if (saved) ::setenv("TZ", before.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
