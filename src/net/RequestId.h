// The id an account write carries as `rid`, so that a server which sees the same write twice can
// apply it once: 128 random bits as 32 lowercase hex digits, from the system's random source.
#pragma once

#include <string>

#include "protocol/FieldRules.h"

namespace gira {

// A new id, unrelated to every earlier one.
std::string newRequestId();

}  // namespace gira
