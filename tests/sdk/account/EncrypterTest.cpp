// Cipher vectors were produced with `openssl enc -aes-128-cbc -base64` under the key and
// vector that FormatByte derives from the seeds; digests with `md5sum`.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Random.h"
#include "sdk/account/Encrypter.h"

using com::qarn::sdk::Encrypter;

namespace {

// The affixes of the development settings (sdk/account/EncrypterSettings.inc).
constexpr const char* kDevelopmentHead = "Xe4#pQ9w";
constexpr const char* kDevelopmentTail = "m2$Rt8Kz";

bool DevelopmentSettings() { return Encrypter::Head() == kDevelopmentHead && Encrypter::Tail() == kDevelopmentTail; }

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(EncrypterTest, KeyAndVectorComeFromTheSeeds) {
  EXPECT_EQ(Encrypter::ENCRYPT_KEY, "p7kq3mwe8rt2hbn6yc4ju9gda");
  EXPECT_EQ(Encrypter::ENORYPT_KEY, "h3nw6qkr9tp2lgz8vbm4xcJef");
  EXPECT_EQ(Text(Encrypter::FormatByte(Encrypter::ENCRYPT_KEY)), "CDDRCTNTD2U4CNQY");
  EXPECT_EQ(Text(Encrypter::FormatByte(Encrypter::ENORYPT_KEY)), "ADNUDZZXA3I5DHAY");
}

TEST(EncrypterTest, AesStrMatchesReferenceVectorsAndUnAesStrRecoversTheText) {
  struct Case {
    std::string plain, cipher;
  };
  const Case cases[] = {
      {"Hello, World!", "TWiJUBzDeX1usUeba9MTmw=="},
      {"Grüße, 世界 ✓", "gLTCkiY8DC4Q/Qc7+b0C9coUqb7eehseJ7NvMe6qkLw="},
      {"", "LUeuVdDGEgk1zpiDi9tZZA=="},  // one block of padding: 24 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(Encrypter::AesStr(c.plain), c.cipher);
    EXPECT_EQ(Encrypter::UnAesStr(c.cipher), c.plain);
  }
}

TEST(EncrypterTest, UnAesStrGivesNoneForTextThatDoesNotDecrypt) {
  struct Case {
    const char* what;
    std::string text;
    bool reportsError;  // not Base64 at all
  };
  const Case cases[] = {
      {"15 bytes", "AAAAAAAAAAAAAAAAAAAA", false},
      {"a block with bad padding", "AAAAAAAAAAAAAAAAAAAAAA==", false},
      {"empty", "", false},
      {"not Base64", "not base64!", true},
      {"line break inside", "TWiJUBzDeX1u\nsUeba9MTmw==", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(Encrypter::UnAesStr(c.text, &error).has_value());
    EXPECT_EQ(!error.empty(), c.reportsError) << error;
  }
}

TEST(EncrypterTest, UnAesStrGivesValidUtf8) {
  // The cipher text of the bytes 61 FF 62 ("a", an invalid byte, "b").
  const std::string sealed = *Encrypter::AesStr(std::string("a\xff" "b"));
  EXPECT_EQ(Encrypter::UnAesStr(sealed), "a\uFFFDb");
}

TEST(EncrypterTest, Base64AndMore) {
  EXPECT_EQ(Encrypter::Base64("Grüße, 世界 ✓"), "R3LDvMOfZSwg5LiW55WMIOKckw==");
  EXPECT_EQ(Encrypter::Base64(""), "");
  EXPECT_EQ(Encrypter::More(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Encrypter::More("Grüße, 世界 ✓"), "27392bc3e0e9840e337724af85957c9c");
}

TEST(EncrypterTest, SertMatchesReferenceHashesOfTheDevelopmentSettings) {
  if (!DevelopmentSettings()) GTEST_SKIP() << "built with other hash settings";
  struct Case {
    std::string password, hash;
  };
  // md5 of head + p[0,2) + p[3,5) + "|" + p[2,end) + tail, positions counted in UTF-16 units.
  const Case cases[] = {
      {"abcde", "24872529c7e51552d46cf4bb94ff4cf7"},  // exactly five: all five used
      {"Secret123", "b9a8c72a3e3e1f1f40885cc815a35428"},
      {"pässwörd", "629e1140f78dd8b5f1411a7010d57dd0"},
      {"😀bcde", "57ed05a31a72a0bd89ee0c6cee86d45e"},  // the emoji is two units, kept whole
      {"a😀cde", "67ce78e87b5b50957983b064c5d87c17"},  // cut through the pair: U+FFFD halves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(Encrypter::Sert(c.password), c.hash);
  }
}

TEST(EncrypterTest, SertNeedsFiveCharacters) {
  // "äöüß" is eight bytes but four characters.
  for (const char* password : {"", "a", "abcd", "äöüß"}) {
    SCOPED_TRACE(password);
    EXPECT_FALSE(Encrypter::Sert(password).has_value());
    EXPECT_FALSE(Encrypter::Clark(password).has_value());
  }
  EXPECT_TRUE(Encrypter::Sert("äöüßx").has_value());
  // Every one of the five characters counts.
  std::set<std::string> hashes;
  for (const char* password : {"abcde", "Xbcde", "aXcde", "abXde", "abcXe", "abcdX"})
    hashes.insert(*Encrypter::Sert(password));
  EXPECT_EQ(hashes.size(), 6u);
}

TEST(EncrypterTest, ClarkCarriesItsRandomByteAndVerifiesFromSert) {
  const std::string password = "Secret123";
  const std::string sert = *Encrypter::Sert(password);
  std::set<std::string> salts;
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    engine::Random::Seed(seed);
    const std::optional<std::string> clark = Encrypter::Clark(password);
    ASSERT_TRUE(clark.has_value());
    ASSERT_EQ(clark->size(), 32u);
    EXPECT_EQ(clark->find_first_not_of("0123456789abcdef"), std::string::npos);
    // A holder of the Sert value recomputes the text from the byte in positions 1 and 2.
    const std::string salt = clark->substr(1, 2);
    const std::string h = Encrypter::More(sert + salt);
    EXPECT_EQ(*clark, h.substr(0, 1) + salt + h.substr(3));
    salts.insert(salt);
  }
  EXPECT_GT(salts.size(), 1u);
}

}  // namespace
