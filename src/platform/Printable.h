// Outside text (a settings or configuration file's line, a server's reply) made safe to quote in
// a message or a log line.
#pragma once

#include <string>
#include <string_view>

namespace gira {

// `text` with every control byte (below 0x20, and DEL) written as \xhh in lower-case hex and
// every backslash doubled: the result is one line that cannot drive a terminal, and an escape
// in it never reads the same as a backslash the text itself held. Other bytes (UTF-8 included)
// stay as they are.
std::string printable(std::string_view text);

}  // namespace gira
