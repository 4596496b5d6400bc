// Where the plain-HTTP redirect listener sends a request: the host the client asked for (its
// Host header, so a browser stays on the name it used), the HTTPS port and the same target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gira::server {

// `hostHeader` is the request's Host field (any port in it is dropped); when it is missing or
// not a plain host name or address, `listenHost` (the HTTPS listener's address) stands in,
// unless that is a wildcard address: then there is no location. A target that is not a path
// becomes "/". The port is left out when it is 443.
std::optional<std::string> httpsLocation(std::string_view hostHeader, std::string_view target,
                                         const std::string& listenHost, uint16_t httpsPort);

}  // namespace gira::server
