// The server's request log: one line per request on stderr, "TIME ADDRESS PATH STATUS OUTCOME
// MSms". Only the path's label goes in, never the query, the body or a header: they may hold a
// password or a session.
#pragma once

#include <string_view>

namespace gira::server {

// Written with a single write(2), so lines from several threads never interleave and no stream
// lock is shared between them.
void logRequest(std::string_view address, std::string_view path, int status,
                std::string_view outcome, double milliseconds);

}  // namespace gira::server
