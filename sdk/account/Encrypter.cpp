/*
 * Encrypts and decrypts text and builds the two password hashes. The cipher's key and vector both
 * come from build-time seeds through FormatByte, so AesStr and UnAesStr undo each other only while
 * the seeds and that derivation stay the same. The hashes build on one another: Sert rearranges
 * the password, wraps it in Head and Tail and digests it with More, and Clark salts that digest
 * and digests it again.
 */
#include "sdk/account/Encrypter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/core/Random.h"
#include "engine/crypto/Crypto.h"
#include "engine/text/Utf8.h"

#ifdef SF_ENCRYPTER_SETTINGS
#include SF_ENCRYPTER_SETTINGS
#else
#include "sdk/account/EncrypterSettings.inc"
#endif

namespace com::qarn::sdk {

namespace crypto = engine::crypto;

const std::string Encrypter::ENCRYPT_KEY = SF_ENCRYPT_KEY_SEED;
const std::string Encrypter::ENORYPT_KEY = SF_ENORYPT_KEY_SEED;
// A settings list of more than 8 bytes fails to compile; a shorter one is filled up with zero
// bytes, which Head and Tail still turn into characters.
const std::array<std::uint8_t, 8> Encrypter::_Head = {SF_SERT_HEAD_BYTES};
const std::array<std::uint8_t, 8> Encrypter::_Tail = {SF_SERT_TAIL_BYTES};

namespace {

constexpr char16_t kSeparator = SF_SERT_SEPARATOR;
constexpr std::size_t kSertMinimum = 5;

}  // namespace

std::string Encrypter::Base64(std::string_view s) { return crypto::Base64Encode(s); }

std::vector<std::uint8_t> Encrypter::FormatByte(std::string_view seed, Encoding) {
  // AES-128 needs 16 bytes for the key and for the vector, so a seed must have at least 10 bytes;
  // a shorter one yields too few characters. The seed "abcdefghijkl" becomes "YWJjZGVmZ2hpamts",
  // then "YWJJZGVMZ2HPAMTS".
  std::string text = Base64(seed).substr(0, 16);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return {text.begin(), text.end()};
}

std::optional<std::string> Encrypter::AesStr(std::string_view source) {
  static const auto key = FormatByte(ENCRYPT_KEY);
  static const auto iv = FormatByte(ENORYPT_KEY);
  auto cipher = crypto::Aes128CbcEncrypt(key, iv, crypto::AsBytes(source));
  if (!cipher) return std::nullopt;
  return crypto::Base64Encode(*cipher);
}

std::optional<std::string> Encrypter::UnAesStr(std::string_view text, std::string* error) {
  static const auto key = FormatByte(ENCRYPT_KEY);
  static const auto iv = FormatByte(ENORYPT_KEY);
  auto cipher = crypto::Base64Decode(text);
  if (!cipher) {
    if (error) *error = "The input is not a valid Base64 text.";
    return std::nullopt;
  }
  auto plain = crypto::Aes128CbcDecrypt(key, iv, *cipher);
  // Leaving the error text untouched here lets a caller tell a failed decryption from bad Base64.
  if (!plain) return std::nullopt;
  return engine::utf8::Sanitize(crypto::AsText(*plain));
}

std::string Encrypter::More(std::string_view s) { return crypto::ToHex(crypto::Md5(crypto::AsBytes(s))); }

std::string Encrypter::Head() {
  std::u16string head;
  // A zero byte wraps to the last 16-bit character code.
  for (std::uint8_t b : _Head) head.push_back(static_cast<char16_t>(b - 1));
  return engine::utf8::FromUtf16(head);
}

std::string Encrypter::Tail() {
  std::u16string tail;
  // The sum is an int, so a byte of 255 gives code 256 and does not wrap to 0.
  for (std::uint8_t b : _Tail) tail.push_back(static_cast<char16_t>(b + 1));
  return engine::utf8::FromUtf16(tail);
}

std::optional<std::string> Encrypter::Sert(std::string_view password) {
  // Positions count UTF-16 code units, as on the other clients of the account service; a
  // cut through a surrogate pair leaves U+FFFD in its place.
  const std::u16string p = engine::utf8::ToUtf16(password);
  // Five units are the least for which the slice starting at index 3 still has two.
  if (p.size() < kSertMinimum) return std::nullopt;
  // "abcdef" becomes "abde", the separator, then "cdef": the third character is left out of the
  // first part but returns in the second.
  std::u16string text = p.substr(0, 2) + p.substr(3, 2);
  text += kSeparator;
  text += p.substr(2);
  return More(Head() + engine::utf8::FromUtf16(text) + Tail());
}

std::optional<std::string> Encrypter::Clark(std::string_view password) {
  const std::optional<std::string> sert = Sert(password);
  if (!sert) return std::nullopt;
  const auto r = static_cast<std::uint8_t>(static_cast<int>(engine::Random::Value() * 255.f));
  // Two hexadecimal digits and the terminator; a byte of 10 is written as "0a", so the salt always
  // fills two positions.
  char x[3];
  std::snprintf(x, sizeof x, "%02x", r);
  const std::string h = More(*sert + x);
  // The salt overwrites digits 1 and 2 of the digest (1 + 2 + 29 = 32 characters), so a receiver
  // that knows the Sert hash can read the salt and repeat the computation.
  return h.substr(0, 1) + x + h.substr(3);
}

}  // namespace com::qarn::sdk
