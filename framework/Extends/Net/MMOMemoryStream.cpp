/*
 * Keeps the bytes in one vector with a single position shared by reads and writes, so freshly
 * written data can be read only after the position is set back. Integer and floating-point methods
 * go through ReadUnsigned and WriteUnsigned, which shift byte by byte and so give the same layout
 * whatever the host's byte order. Signed and floating types are converted to or from the unsigned
 * type of equal width around those calls.
 */
#include "framework/Extends/Net/MMOMemoryStream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>

namespace Orvex::Extends::Net {

std::size_t MMOMemoryStream::Read(std::span<std::uint8_t> buffer) {
  // SetPosition may place the position past the end; without this test the subtraction below would
  // wrap to a huge count.
  if (_position >= _bytes.size()) return 0;
  const std::size_t n = std::min(buffer.size(), _bytes.size() - _position);
  std::copy_n(_bytes.begin() + static_cast<std::ptrdiff_t>(_position), n, buffer.begin());
  _position += n;
  return n;
}

int MMOMemoryStream::ReadByte() {
  if (_position >= _bytes.size()) return -1;
  return _bytes[_position++];
}

void MMOMemoryStream::Write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  // A gap left by a position past the end is filled with zeros: with length 4 and position 6,
  // writing 2 bytes gives length 8, with bytes 4 and 5 zero.
  if (_position + bytes.size() > _bytes.size()) _bytes.resize(_position + bytes.size());
  std::copy(bytes.begin(), bytes.end(), _bytes.begin() + static_cast<std::ptrdiff_t>(_position));
  _position += bytes.size();
}

void MMOMemoryStream::WriteByte(std::uint8_t value) { Write(std::span<const std::uint8_t>(&value, 1)); }

template <class U>
U MMOMemoryStream::ReadUnsigned() {
  std::array<std::uint8_t, sizeof(U)> raw{};
  // A short read leaves the rest of `raw` at its initial zeros, so a lone byte 0x34 read as 16
  // bits gives 0x0034.
  Read(raw);
  U value = 0;
  // The first byte is the lowest: 0x34, 0x12 becomes 0x1234.
  for (std::size_t i = 0; i < sizeof(U); ++i) value |= static_cast<U>(static_cast<U>(raw[i]) << (8 * i));
  return value;
}

template <class U>
void MMOMemoryStream::WriteUnsigned(U value) {
  std::array<std::uint8_t, sizeof(U)> raw{};
  for (std::size_t i = 0; i < sizeof(U); ++i) raw[i] = static_cast<std::uint8_t>(value >> (8 * i));
  Write(raw);
}

std::int16_t MMOMemoryStream::ReadShort() { return static_cast<std::int16_t>(ReadUnsigned<std::uint16_t>()); }
std::uint16_t MMOMemoryStream::ReadUShort() { return ReadUnsigned<std::uint16_t>(); }
std::int32_t MMOMemoryStream::ReadInt() { return static_cast<std::int32_t>(ReadUnsigned<std::uint32_t>()); }
std::uint32_t MMOMemoryStream::ReadUInt() { return ReadUnsigned<std::uint32_t>(); }
std::int64_t MMOMemoryStream::ReadLong() { return static_cast<std::int64_t>(ReadUnsigned<std::uint64_t>()); }
std::uint64_t MMOMemoryStream::ReadULong() { return ReadUnsigned<std::uint64_t>(); }
float MMOMemoryStream::ReadFloat() { return std::bit_cast<float>(ReadUnsigned<std::uint32_t>()); }
double MMOMemoryStream::ReadDouble() { return std::bit_cast<double>(ReadUnsigned<std::uint64_t>()); }
bool MMOMemoryStream::ReadBool() { return ReadByte() == 1; }

std::string MMOMemoryStream::ReadUTF8String() {
  const std::size_t n = ReadUShort();
  std::string text(n, '\0');
  // Cut to what was really read: a count of 5 with 3 bytes left gives a text of 3 bytes.
  const std::size_t got = Read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), n));
  text.resize(got);
  return text;
}

void MMOMemoryStream::WriteShort(std::int16_t value) { WriteUnsigned(static_cast<std::uint16_t>(value)); }
void MMOMemoryStream::WriteUShort(std::uint16_t value) { WriteUnsigned(value); }
void MMOMemoryStream::WriteInt(std::int32_t value) { WriteUnsigned(static_cast<std::uint32_t>(value)); }
void MMOMemoryStream::WriteUInt(std::uint32_t value) { WriteUnsigned(value); }
void MMOMemoryStream::WriteLong(std::int64_t value) { WriteUnsigned(static_cast<std::uint64_t>(value)); }
void MMOMemoryStream::WriteULong(std::uint64_t value) { WriteUnsigned(value); }
// The bit pattern is stored, not a rounded number: 1.0f is 0x3F800000 and is written as 00 00 80
// 3F.
void MMOMemoryStream::WriteFloat(float value) { WriteUnsigned(std::bit_cast<std::uint32_t>(value)); }
void MMOMemoryStream::WriteDouble(double value) { WriteUnsigned(std::bit_cast<std::uint64_t>(value)); }
void MMOMemoryStream::WriteBool(bool value) { WriteByte(value ? 1 : 0); }

void MMOMemoryStream::WriteUTF8String(std::string_view str) {
  // Checked before anything is written, because the cast below would wrap the count: 65536 would
  // become 0.
  if (str.size() > MaxStringBytes) throw std::length_error("字符串超出范围");
  WriteUShort(static_cast<std::uint16_t>(str.size()));
  Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(str.data()), str.size()));
}

}  // namespace Orvex::Extends::Net
