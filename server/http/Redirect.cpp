#include "http/Redirect.h"

#include <boost/asio/ip/address.hpp>

namespace gira::server {

namespace {

bool nameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

// The host part of a Host header, brackets kept for an IPv6 address; empty when it is anything
// else (the header is the client's text and ends up in a reply header).
std::string hostOf(std::string_view header) {
    if (header.starts_with('[')) {
        const auto close = header.find(']');
        if (close == std::string_view::npos) return "";
        const std::string_view inner = header.substr(1, close - 1);
        std::string_view rest = header.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return "";
        boost::system::error_code ec;
        auto address = boost::asio::ip::make_address_v6(std::string(inner), ec);
        if (ec) return "";
        return "[" + address.to_string() + "]";
    }
    const std::string_view name = header.substr(0, header.find(':'));
    if (name.empty() || name.size() > 253) return "";
    for (char c : name) {
        if (!nameChar(c)) return "";
    }
    return std::string(name);
}

}  // namespace

std::optional<std::string> httpsLocation(std::string_view hostHeader, std::string_view target,
                                         const std::string& listenHost, uint16_t httpsPort) {
    std::string host = hostOf(hostHeader);
    if (host.empty()) {
        boost::system::error_code ec;
        auto address = boost::asio::ip::make_address(listenHost, ec);
        if (ec || address.is_unspecified()) return std::nullopt;
        host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    }
    std::string location = "https://" + host;
    if (httpsPort != 443) location += ":" + std::to_string(httpsPort);
    // The parser has already refused targets with spaces or control characters.
    if (target.starts_with('/')) {
        location += target;
    } else {
        location += '/';
    }
    return location;
}

}  // namespace gira::server
