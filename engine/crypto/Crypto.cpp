/*
 * Wraps OpenSSL's EVP calls for encoding, encryption and hashing, and writes hex digits by hand.
 * Both AES directions run through RunAes, which checks sizes first and gives none when a step
 * fails. The functions share no state of their own.
 */
#include "engine/crypto/Crypto.h"

#include <openssl/evp.h>

#include <memory>

namespace engine::crypto {

namespace {

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Lets the unique_ptr in RunAes free the context on each return path.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

std::optional<Bytes> RunAes(ByteView key, ByteView iv, ByteView input, bool encrypt) {
  constexpr std::size_t kBlock = 16;
  if (key.size() != kBlock || iv.size() != kBlock) return std::nullopt;
  // PKCS#7 adds 1 to 16 bytes, so cipher text fills whole blocks and is not empty. Plain text may
  // have length zero.
  if (!encrypt && (input.empty() || input.size() % kBlock != 0)) return std::nullopt;
  // EVP takes lengths as int; the spare block keeps the output count within int too.
  if (input.size() > static_cast<std::size_t>(INT32_MAX) - kBlock) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    return std::nullopt;
  // One extra block leaves room for the padding: 16 plain bytes become 32 cipher bytes, and so do
  // 20.
  Bytes out(input.size() + kBlock);
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
    return std::nullopt;
  int tail = 0;
  // Handles the last block. When decrypting, the padding is checked here, so bad padding ends in
  // none.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1) return std::nullopt;
  out.resize(static_cast<std::size_t>(written + tail));
  return out;
}

}  // namespace

std::string Base64Encode(ByteView bytes) {
  if (bytes.empty()) return {};
  // Each group of up to 3 bytes becomes 4 characters, and EVP_EncodeBlock also writes a closing
  // zero: 5 bytes need 4 * 2 + 1 = 9, of which the resize keeps 8.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
  if (text.empty()) return Bytes{};
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // The text has at least 4 characters here, so looking at the second last one stays in range.
  if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // EVP_DecodeBlock tolerates white space around the text, so the alphabet is checked beforehand.
  // An "=" ahead of the padding fails here too.
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    if (!IsBase64Char(text[i])) return std::nullopt;
  }
  // Three bytes for every four characters, padding included: "QQ==" gives 3, and cutting off the 2
  // padding bytes leaves 1.
  Bytes out(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0 || static_cast<std::size_t>(n) != out.size()) return std::nullopt;
  // EVP_DecodeBlock counts the bytes that the padding stands for; they are not data.
  out.resize(out.size() - padding);
  return out;
}

std::optional<Bytes> Aes128CbcEncrypt(ByteView key, ByteView iv, ByteView plain) {
  return RunAes(key, iv, plain, true);
}

std::optional<Bytes> Aes128CbcDecrypt(ByteView key, ByteView iv, ByteView cipher) {
  return RunAes(key, iv, cipher, false);
}

std::array<std::uint8_t, 16> Md5(ByteView bytes) {
  std::array<std::uint8_t, 16> digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr);
  return digest;
}

std::array<std::uint8_t, 32> HmacSha256(ByteView key, ByteView data) {
  std::array<std::uint8_t, 32> mac{};
  std::size_t size = 0;
  EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(), data.data(), data.size(),
            mac.data(), mac.size(), &size);
  return mac;
}

std::string ToHex(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High half first: 0x3f becomes "3f".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

}  // namespace engine::crypto
