// Flags as the profile holds them: the text "0" or "1", the number 1 once set in play, or
// whatever text a server reply gave. Compared loosely: the number 1 and the text "1" are equal.
#pragma once

#include "platform/Value.h"

namespace gira {

// Set: the number 1 or the text "1".
inline bool flagSet(const Value& v) {
    return (v.isNumber() && v.number() == 1.0) || (v.isText() && v.text() == "1");
}
// Clear: the number 0 or the text "0". A value that is neither passes neither test.
inline bool flagClear(const Value& v) {
    return (v.isNumber() && v.number() == 0.0) || (v.isText() && v.text() == "0");
}
// Flag n (counted from 1) of a list; a list too short holds neither.
inline bool flagSetAt(const Value::List& flags, int n) {
    const auto i = static_cast<std::size_t>(n - 1);
    return n >= 1 && i < flags.size() && flagSet(flags[i]);
}
inline bool flagClearAt(const Value::List& flags, int n) {
    const auto i = static_cast<std::size_t>(n - 1);
    return n >= 1 && i < flags.size() && flagClear(flags[i]);
}

}  // namespace gira
