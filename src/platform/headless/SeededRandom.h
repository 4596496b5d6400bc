// A repeatable uniform random source: the same seed gives the same sequence on every machine.
#pragma once

#include <cstdint>
#include <random>

#include "platform/Random.h"

namespace gira {

class SeededRandom final : public Random {
  public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    // 53 random bits scaled into [0, 1): never 1, and the same on every standard library.
    double uniform() override { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

  private:
    std::mt19937_64 engine_;
};

}  // namespace gira
