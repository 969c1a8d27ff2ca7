// Expected values were produced with the command-line tools `openssl enc -aes-128-cbc`,
// `openssl base64`, `openssl dgst -sha256 -hmac` and `md5sum`.
#include <gtest/gtest.h>

#include <string>

#include "engine/crypto/Crypto.h"

using namespace engine::crypto;

namespace {

// Takes two digits per step, so "0a0b" becomes the bytes 10 and 11. The bound `i + 1` keeps substr
// on whole pairs: an odd last digit is left out, and an empty string gives no bytes.
Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

const Bytes kKey = FromHex("000102030405060708090a0b0c0d0e0f");
const Bytes kIv = FromHex("f0e0d0c0b0a090807060504030201000");

struct AesCase {
  std::string plain;
  std::string cipherHex;
};

const AesCase kAesCases[] = {
    {"The quick brown fox", "9bbb360da006de2611736ac3aad9a40c145b1ced8a8f05f46e8fcefcdb4e4d9a"},
    {"Grüße, 世界 ✓", "940ca99dceef03f0fffe56b31f1fd62eaeff6d848a7961b2a91d828df1802c42"},
    {"", "6431995611c0a30f53df1710cfc3eb76"},
    // A whole block of text still gets a block of padding.
    {"exactly16bytes!!", "1e7dc2fe033a3750588f88a0a10483a74b9b977fb893755e91335d0f717b49a7"},
};

TEST(CryptoTest, AesMatchesReferenceVectorsBothWays) {
  for (const AesCase& c : kAesCases) {
    SCOPED_TRACE(c.plain);
    auto cipher = Aes128CbcEncrypt(kKey, kIv, AsBytes(c.plain));
    ASSERT_TRUE(cipher.has_value());
    EXPECT_EQ(ToHex(*cipher), c.cipherHex);
    // Decrypts the listed hex instead of the bytes just made, so a mistake shared by both
    // directions cannot cancel itself out.
    auto plain = Aes128CbcDecrypt(kKey, kIv, FromHex(c.cipherHex));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(AsText(*plain), c.plain);
  }
}

TEST(CryptoTest, AesRefusesWhatItCannotDecrypt) {
  const Bytes good = FromHex(kAesCases[0].cipherHex);
  Bytes badPadding = good;
  // The 19 characters fill 32 bytes of cipher, 13 of them padding. One flipped bit in the last
  // cipher block garbles that whole block when it is decrypted, and the padding with it.
  badPadding.back() ^= 0x01;
  const Bytes shortKey(kKey.begin(), kKey.end() - 1);
  struct Case {
    const char* what;
    Bytes key, iv, cipher;
  };
  // Each row spoils one input and keeps the others good. Empty cipher text is refused because even
  // empty plain text encrypts to one block. The 15-byte key doubles as the short vector.
  const Case cases[] = {
      {"not whole blocks", kKey, kIv, Bytes(good.begin(), good.end() - 1)},
      {"empty", kKey, kIv, {}},
      {"bad padding", kKey, kIv, badPadding},
      {"short key", shortKey, kIv, good},
      {"short vector", kKey, shortKey, good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Aes128CbcDecrypt(c.key, c.iv, c.cipher).has_value());
  }
  EXPECT_FALSE(Aes128CbcEncrypt(shortKey, kIv, AsBytes("x")).has_value());
}

TEST(CryptoTest, Md5MatchesReferenceDigests) {
  struct Case {
    std::string text, hex;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {"Grüße, 世界 ✓", "27392bc3e0e9840e337724af85957c9c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToHex(Md5(AsBytes(c.text))), c.hex);
  }
}

TEST(CryptoTest, HmacSha256MatchesReferenceMacs) {
  EXPECT_EQ(ToHex(HmacSha256(AsBytes("Jefe"), AsBytes("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(ToHex(HmacSha256(AsBytes("key"), AsBytes(""))),
            "5d5d139563c95b5967b9bd9a8c9b233a9dedb45072794cd232dc1b74832607d0");
}

TEST(CryptoTest, Base64RoundTripsAndDropsThePaddingBytes) {
  struct Case {
    std::string text, base64;
  };
  // Lengths 1 to 6 run through the three endings: "f" leaves two `=`, "fo" one and "foo" none. The
  // last row needs its explicit length of 3, as its first byte is zero and would end a C string.
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"Grüße, 世界 ✓", "R3LDvMOfZSwg5LiW55WMIOKckw=="},
      {std::string("\0\xff\x10", 3), "AP8Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base64);
    EXPECT_EQ(Base64Encode(c.text), c.base64);
    auto decoded = Base64Decode(c.base64);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(AsText(*decoded), c.text);
  }
}

TEST(CryptoTest, Base64RefusesTextThatIsNotBase64) {
  // Wrong lengths, `=` in the wrong place, white space, and the `-` and `_` of the URL-safe
  // alphabet.
  for (const char* text : {"Zm9", "Zm=v", "Z===", "====", "Zm9v====", "Zm9v\n", " Zm9v", "Zm9-", "Zm9_"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Base64Decode(text).has_value());
  }
  // Given its length, the view counts the zero byte as a fourth character; as a plain C string it
  // would repeat the "Zm9" case.
  EXPECT_FALSE(Base64Decode(std::string_view("Zm9\0", 4)).has_value());
}

}  // namespace
