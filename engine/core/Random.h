#pragma once
// The one seedable random source of the program.
#include <cstdint>

namespace engine {

class Random {
 public:
  static void Seed(std::uint64_t seed);
  // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  // Uniform float in [0, 1].
  static float Value();
  // A number that tells the source's state apart (a hash of its next outputs), drawn from a
  // copy: the source itself does not advance.
  static std::uint64_t Fingerprint();
};

}  // namespace engine
