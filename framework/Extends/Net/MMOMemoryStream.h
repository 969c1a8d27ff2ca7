#pragma once
// A growable in-memory byte stream with typed little-endian reads and writes, in which
// network messages are written and read.
//
// Reads of fixed-size values never fail: bytes missing at the end of the stream count as
// zeros. Writes overwrite at the position and extend the stream as needed.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Extends::Net {

class MMOMemoryStream {
 public:
  // Longest text WriteUTF8String accepts, in UTF-8 bytes.
  static constexpr std::size_t MaxStringBytes = 65535;

  MMOMemoryStream() = default;

  // Stream basics.
  std::size_t Position() const { return _position; }
  void SetPosition(std::size_t position) { _position = position; }
  std::size_t Length() const { return _bytes.size(); }
  // Truncates or zero-extends; the position is left where it is.
  void SetLength(std::size_t length) { _bytes.resize(length); }
  // Reads up to buffer.size() bytes at the position; returns how many were read.
  std::size_t Read(std::span<std::uint8_t> buffer);
  // One byte, or -1 at the end of the stream.
  int ReadByte();
  void Write(std::span<const std::uint8_t> bytes);
  void WriteByte(std::uint8_t value);
  // Every byte of the stream, whatever the position.
  const std::vector<std::uint8_t>& ToArray() const { return _bytes; }

  std::int16_t ReadShort();
  std::uint16_t ReadUShort();
  std::int32_t ReadInt();
  std::uint32_t ReadUInt();
  std::int64_t ReadLong();
  std::uint64_t ReadULong();
  float ReadFloat();
  double ReadDouble();
  // True only for the byte 1; false at the end of the stream.
  bool ReadBool();
  // An unsigned 16-bit byte count, then that many bytes of UTF-8 text. When the stream ends
  // early the text holds the bytes that are there.
  std::string ReadUTF8String();

  void WriteShort(std::int16_t value);
  void WriteUShort(std::uint16_t value);
  void WriteInt(std::int32_t value);
  void WriteUInt(std::uint32_t value);
  void WriteLong(std::int64_t value);
  void WriteULong(std::uint64_t value);
  void WriteFloat(float value);
  void WriteDouble(double value);
  void WriteBool(bool value);
  // Throws std::length_error (and writes nothing) when `str` has more than MaxStringBytes bytes.
  void WriteUTF8String(std::string_view str);

 private:
  template <class U>
  U ReadUnsigned();
  template <class U>
  void WriteUnsigned(U value);

  std::vector<std::uint8_t> _bytes;
  std::size_t _position = 0;
};

}  // namespace Orvex::Extends::Net
