#pragma once
// Static text helpers of the SDK: the text cipher (AES-128-CBC, PKCS#7, Base64 text) used
// for everything kept on the device and for the device-id exchange, MD5, and the two
// password hashes of the account server (`Sert` for stored passwords, `Clark` for login).
// The seeds, affix tables and separator are build settings (EncrypterSettings.inc).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace com::qarn::sdk {

class Encrypter {
 public:
  // Seeds from which the cipher's key and vector are derived (FormatByte).
  static const std::string ENCRYPT_KEY;
  static const std::string ENORYPT_KEY;

  enum class Encoding { UTF8 };

  // Standard Base64 (with "=" padding) of the UTF-8 bytes of `s`.
  static std::string Base64(std::string_view s);
  // The first 16 characters of Base64(seed), in upper case, as bytes.
  static std::vector<std::uint8_t> FormatByte(std::string_view seed, Encoding encoding = Encoding::UTF8);

  // Base64 of the cipher bytes of `source`; none when the cipher fails.
  static std::optional<std::string> AesStr(std::string_view source);
  // The plain text of `text` (ill-formed UTF-8 in it becomes U+FFFD). Text that is not
  // Base64 gives none with `error` set to the reason; text that does not decrypt (not
  // whole blocks, bad padding) gives none and leaves `error` alone.
  static std::optional<std::string> UnAesStr(std::string_view text, std::string* error = nullptr);

  // MD5 of the UTF-8 bytes of `s`: 32 lower-case hexadecimal digits.
  static std::string More(std::string_view s);

  // The 8-character affixes of `Sert`, built from the tables at each call.
  static std::string Head();
  static std::string Tail();

  // The stored-password hash. Needs at least 5 characters (UTF-16 code units, as the
  // service's other clients count them); a shorter password cannot be hashed: none.
  static std::optional<std::string> Sert(std::string_view password);
  // The login hash: `Sert` salted with a random byte that the result carries in its
  // positions 1 and 2. None when `Sert` is none.
  static std::optional<std::string> Clark(std::string_view password);

 private:
  static const std::array<std::uint8_t, 8> _Head;
  static const std::array<std::uint8_t, 8> _Tail;
};

}  // namespace com::qarn::sdk
