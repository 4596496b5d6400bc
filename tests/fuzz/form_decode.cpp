// libFuzzer target: the form decoder must take any body without faults, and what it decodes must
// survive a round trip through the encoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/FormCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto values = gira::form::decode(body);
    gira::form::Fields fields(values.begin(), values.end());
    const auto again = gira::form::decode(gira::form::encode(fields));
    if (again != values) std::abort();
    return 0;
}
