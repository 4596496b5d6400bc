// How long ago the process started, for start-up figures in the debug log.
#pragma once

#include <optional>

namespace gira {

// Milliseconds since the kernel started this process (to its clock tick, usually 10 ms);
// nothing where the system does not say.
std::optional<double> processAgeMillis();

}  // namespace gira
