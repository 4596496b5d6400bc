// A uniform random real in [0, 1).
#pragma once

namespace gira {

class Random {
  public:
    virtual ~Random() = default;
    virtual double uniform() = 0;
};

}  // namespace gira
