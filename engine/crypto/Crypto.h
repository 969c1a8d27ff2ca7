#pragma once
// Cryptographic primitives on OpenSSL 3 EVP: Base64, AES-128-CBC with PKCS#7 padding,
// MD5 and HMAC-SHA256. Nothing here throws; failures come back as "none".
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The bytes of a text, unchanged (UTF-8 text stays UTF-8).
inline ByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string AsText(ByteView bytes) { return {bytes.begin(), bytes.end()}; }

// Standard Base64 with "=" padding.
std::string Base64Encode(ByteView bytes);
inline std::string Base64Encode(std::string_view text) { return Base64Encode(AsBytes(text)); }
// Strict standard Base64: length a multiple of 4, only the alphabet, padding only at the end.
// Anything else (whitespace included) is not Base64 and gives none.
[[nodiscard]] std::optional<Bytes> Base64Decode(std::string_view text);

// AES-128 in CBC mode with PKCS#7 padding. Key and vector must be 16 bytes each; a wrong
// size, a cipher text that is not whole blocks, or bad padding gives none.
std::optional<Bytes> Aes128CbcEncrypt(ByteView key, ByteView iv, ByteView plain);
std::optional<Bytes> Aes128CbcDecrypt(ByteView key, ByteView iv, ByteView cipher);

std::array<std::uint8_t, 16> Md5(ByteView bytes);
std::array<std::uint8_t, 32> HmacSha256(ByteView key, ByteView data);

// Lower-case hexadecimal digits, two per byte.
std::string ToHex(ByteView bytes);

}  // namespace engine::crypto
