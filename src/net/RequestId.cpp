#include "net/RequestId.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <random>

namespace gira {

std::string newRequestId() {
    std::array<std::uint8_t, kRequestIdDigits / 2> bits{};
    // The kernel's source; std::random_device only if that is unavailable. Never the game's
    // seeded generator: headless runs seed it alike, and equal ids would make a server drop
    // writes as repeats.
    if (::getentropy(bits.data(), bits.size()) != 0) {
        std::random_device device;
        for (auto& b : bits) b = static_cast<std::uint8_t>(device());
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    id.reserve(kRequestIdDigits);
    for (std::uint8_t b : bits) {
        id += kHex[b >> 4];
        id += kHex[b & 0x0F];
    }
    return id;
}

}  // namespace gira
