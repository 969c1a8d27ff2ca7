/*
 * Turns the bytes of a RIFF/WAVE file into a clip of interleaved float samples. ReadWav walks the
 * chunks once, noting the format fields and where the sample bytes lie, and validates them only
 * after the walk, so either chunk may come first. Sample then converts one value at a time,
 * relying on those checks for its bit sizes and bounds.
 */
#include "engine/core/AudioClip.h"

#include <cstring>

namespace engine {

AudioClip::AudioClip(std::string path, int sampleRate, int channels, std::vector<float> samples)
    : Asset(std::move(path)), sampleRate_(sampleRate), channels_(channels), samples_(std::move(samples)) {}

namespace {

// Assembles little-endian bytes by shifting, which works on any host byte order and alignment.
// Widening to unsigned first keeps a top byte of 0x80 or more from overflowing a signed int.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The final case of each branch takes whatever size is left, 64-bit float or 32-bit integer, so
// callers must reject other sizes beforehand.
float Sample(const std::uint8_t* p, int bits, bool isFloat) {
  if (isFloat) {
    if (bits == 32) {
      std::uint32_t u = U32(p);
      float f;
      std::memcpy(&f, &u, sizeof f);
      return f;
    }
    std::uint64_t u = static_cast<std::uint64_t>(U32(p)) | static_cast<std::uint64_t>(U32(p + 4)) << 32;
    double d;
    std::memcpy(&d, &u, sizeof d);
    return static_cast<float>(d);
  }
  switch (bits) {
    case 8: return (static_cast<float>(p[0]) - 128.f) / 128.f;  // unsigned
    // The signed cast restores negatives: bytes FF FF read as 65535, become -1, and scale to about
    // -0.00003.
    case 16: return static_cast<float>(static_cast<std::int16_t>(U16(p))) / 32768.f;
    case 24: {
      // Places the three bytes at the top of the word so that shifting back down by 8 copies the
      // sign: FF FF FF becomes 0xFFFFFF00, that is -256, then -1.
      std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16 |
                                                 static_cast<std::uint32_t>(p[2]) << 24) >> 8;
      return static_cast<float>(v) / 8388608.f;
    }
    default: return static_cast<float>(static_cast<std::int32_t>(U32(p))) / 2147483648.f;
  }
}

}  // namespace

std::shared_ptr<AudioClip> ReadWav(const std::vector<std::uint8_t>& bytes, const std::string& path,
                                   const std::string& fileName) {
  auto fail = [&](const std::string& why) { return LoadError(fileName + ": " + why); };
  const std::size_t size = bytes.size();
  const std::uint8_t* b = bytes.data();
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    throw fail("not a RIFF/WAVE file");
  bool haveFormat = false;
  int format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  // Each pass needs a whole 8-byte chunk header, which also keeps the subtraction for available
  // from wrapping. Unknown chunks are skipped, and a repeated chunk replaces the earlier one.
  for (std::size_t at = 12; at + 8 <= size;) {
    const std::uint8_t* chunk = b + at;
    const std::size_t length = U32(chunk + 4);
    const std::size_t body = at + 8;
    const std::size_t available = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || length > available) throw fail("fmt chunk too short");
      format = U16(b + body);
      channels = U16(b + body + 2);
      rate = U32(b + body + 4);
      bits = U16(b + body + 14);
      if (format == 0xFFFE) {  // extensible: the sub-format's first two bytes are the format tag
        if (length < 40) throw fail("extensible fmt chunk too short");
        format = U16(b + body + 24);
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = b + body;
      dataSize = length <= available ? length : available;  // a truncated last chunk keeps what is there
    }
    if (length > available) break;
    // Chunks are padded to an even length: a 5-byte body at 20 puts the next header at 26.
    at = body + length + (length & 1);
  }
  if (!haveFormat) throw fail("no fmt chunk");
  // A data chunk of length 0 passes this test and yields a clip with no samples.
  if (!data) throw fail("no data chunk");
  const bool isFloat = format == 3;
  if (format != 1 && !isFloat) throw fail("unsupported sample format " + std::to_string(format));
  if (channels < 1 || channels > 8) throw fail("unsupported channel count " + std::to_string(channels));
  if (rate == 0 || rate > 384000) throw fail("unsupported sample rate " + std::to_string(rate));
  const bool bitsOk = isFloat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!bitsOk) throw fail("unsupported sample size " + std::to_string(bits) + " bits");

  // The checks above guarantee at least one channel and one byte per sample, so frameBytes cannot
  // be 0.
  const std::size_t bytesPerSample = static_cast<std::size_t>(bits / 8);
  const std::size_t frameBytes = bytesPerSample * static_cast<std::size_t>(channels);
  // Divides first to drop an incomplete last frame: 10 bytes of 16-bit stereo make 2 frames of 4
  // bytes, so 4 samples, and the last 2 bytes are ignored.
  const std::size_t count = dataSize / frameBytes * static_cast<std::size_t>(channels);
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = Sample(data + i * bytesPerSample, bits, isFloat);
  return std::make_shared<AudioClip>(path, static_cast<int>(rate), channels, std::move(samples));
}

}  // namespace engine
