#include "sdk/account/Encrypter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/core/Random.h"
#include "engine/crypto/Crypto.h"

#ifdef SF_ENCRYPTER_SETTINGS
#include SF_ENCRYPTER_SETTINGS
#else
#include "sdk/account/EncrypterSettings.inc"
#endif

namespace com::qarn::sdk {

namespace crypto = engine::crypto;

const std::string Encrypter::ENCRYPT_KEY = SF_ENCRYPT_KEY_SEED;
const std::string Encrypter::ENORYPT_KEY = SF_ENORYPT_KEY_SEED;
const std::array<std::uint8_t, 8> Encrypter::_Head = {SF_SERT_HEAD_BYTES};
const std::array<std::uint8_t, 8> Encrypter::_Tail = {SF_SERT_TAIL_BYTES};

namespace {

constexpr char kSeparator = SF_SERT_SEPARATOR;
constexpr std::size_t kSertMinimum = 5;

// Byte offsets of the characters (code points) of UTF-8 text, plus its end. A byte that
// is not valid UTF-8 counts as a character of its own.
std::vector<std::size_t> CharacterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool continuation = (byte & 0xC0) == 0x80;
    if (!continuation || starts.empty() || i - starts.back() >= 4) starts.push_back(i);
  }
  starts.push_back(text.size());
  return starts;
}

// Appends the UTF-8 form of a character code below 0x10000.
void AppendCharacter(std::string& out, unsigned code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::string Encrypter::Base64(std::string_view s) { return crypto::Base64Encode(s); }

std::vector<std::uint8_t> Encrypter::FormatByte(std::string_view seed, Encoding) {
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
  if (!plain) return std::nullopt;
  return crypto::AsText(*plain);
}

std::string Encrypter::More(std::string_view s) { return crypto::ToHex(crypto::Md5(crypto::AsBytes(s))); }

std::string Encrypter::Head() {
  std::string head;
  // A zero byte wraps to the last 16-bit character code.
  for (std::uint8_t b : _Head) AppendCharacter(head, (b + 0xFFFFu) & 0xFFFFu);
  return head;
}

std::string Encrypter::Tail() {
  std::string tail;
  for (std::uint8_t b : _Tail) AppendCharacter(tail, b + 1u);
  return tail;
}

std::optional<std::string> Encrypter::Sert(std::string_view password) {
  const std::vector<std::size_t> at = CharacterStarts(password);
  if (at.size() - 1 < kSertMinimum) return std::nullopt;
  const auto part = [&](std::size_t from, std::size_t to) { return password.substr(at[from], at[to] - at[from]); };
  std::string text = Head();
  text += part(0, 2);
  text += part(3, 5);
  text += kSeparator;
  text += password.substr(at[2]);
  text += Tail();
  return More(text);
}

std::optional<std::string> Encrypter::Clark(std::string_view password) {
  const std::optional<std::string> sert = Sert(password);
  if (!sert) return std::nullopt;
  const auto r = static_cast<std::uint8_t>(static_cast<int>(engine::Random::Value() * 255.f));
  char x[3];
  std::snprintf(x, sizeof x, "%02x", r);
  const std::string h = More(*sert + x);
  return h.substr(0, 1) + x + h.substr(3);
}

}  // namespace com::qarn::sdk
