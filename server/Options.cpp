#include "Options.h"

#include <stdexcept>
#include <string_view>

namespace gira::server {
namespace {

int64_t number(std::string_view flag, std::string_view text, int64_t min, int64_t max) {
    int64_t v = 0;
    if (text.empty() || text.size() > 12)
        throw std::invalid_argument(std::string(flag) + " needs a number");
    for (char c : text) {
        if (c < '0' || c > '9') throw std::invalid_argument(std::string(flag) + " needs a number");
        v = v * 10 + (c - '0');
    }
    if (v < min || v > max) {
        throw std::invalid_argument(std::string(flag) + " must be between " + std::to_string(min) +
                                    " and " + std::to_string(max));
    }
    return v;
}

void parseAddress(std::string_view flag, std::string_view text, std::string& hostOut,
                  uint16_t& portOut) {
    const std::string needs = std::string(flag) + " needs HOST:PORT";
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) throw std::invalid_argument(needs);
    std::string_view host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (host.empty()) throw std::invalid_argument(needs);
    hostOut = std::string(host);
    portOut = static_cast<uint16_t>(number(flag, text.substr(colon + 1), 0, 65535));
}

std::string file(std::string_view flag, std::string_view text) {
    if (text.empty()) throw std::invalid_argument(std::string(flag) + " needs a file");
    return std::string(text);
}

}  // namespace

const char* usageText() {
    return "usage: gira-server [--listen HOST:PORT] [--db PATH|URL] [--threads N]\n"
           "                   [--session-ttl SECONDS] [--allow-legacy-clients] [--base-path "
           "PATH]\n"
           "                   [--tls-cert FILE --tls-key FILE [--redirect-http HOST:PORT]]\n"
           "                   [--web DIR]\n"
           "       gira-server backup FILE [--db PATH]\n"
           "\n"
           "  --listen HOST:PORT      address to serve on (default 127.0.0.1:8080; port 0 picks a\n"
           "                          free port; the bound one is printed as 'listening on ...')\n"
           "  --db PATH|URL           SQLite file (default gira-server.db) or postgresql://... "
           "URL\n"
           "  --threads N             HTTP I/O threads (default: from the number of cores, at most "
           "4)\n"
           "  --session-ttl SECONDS   lifetime of a login session (default 2592000, 30 days)\n"
           "  --allow-legacy-clients  accept account requests that carry no session\n"
           "  --base-path PATH        path under which the nine requests are served (default /)\n"
           "  --tls-cert FILE         serve HTTPS with this PEM certificate (a chain: server's\n"
           "                          first); SIGHUP reads it and the key again\n"
           "  --tls-key FILE          the PEM private key of --tls-cert (unencrypted)\n"
           "  --redirect-http HOST:PORT  answer plain HTTP there with a redirect to HTTPS\n"
           "  --web DIR               also serve the web game built into DIR (tools/build-web.sh)\n"
           "                          under the base path, beside the nine requests\n"
           "  backup FILE             copy the SQLite database of --db to FILE (online backup)\n"
           "  --help                  this text\n";
}

Options parseOptions(int argc, const char* const* argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) throw std::invalid_argument(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--listen") {
            parseAddress(arg, value(), o.host, o.port);
        } else if (arg == "--db") {
            o.db = std::string(value());
            if (o.db.empty()) throw std::invalid_argument("--db needs a path or URL");
        } else if (arg == "--threads") {
            o.threads = static_cast<int>(number(arg, value(), 1, 256));
        } else if (arg == "--session-ttl") {
            o.sessionTtl = number(arg, value(), 1, int64_t{10} * 365 * 24 * 3600);
        } else if (arg == "--allow-legacy-clients") {
            o.allowLegacyClients = true;
        } else if (arg == "--base-path") {
            o.basePath = std::string(value());
        } else if (arg == "--tls-cert") {
            o.tlsCert = file(arg, value());
        } else if (arg == "--tls-key") {
            o.tlsKey = file(arg, value());
        } else if (arg == "--redirect-http") {
            parseAddress(arg, value(), o.redirectHost, o.redirectPort);
        } else if (arg == "--web") {
            o.webDir = std::string(value());
            if (o.webDir.empty()) throw std::invalid_argument("--web needs a folder");
        } else if (arg == "backup" && !o.backupTo) {
            o.backupTo = std::string(value());
        } else {
            throw std::invalid_argument("unknown argument: " + std::string(arg));
        }
    }
    if (o.tlsCert.empty() != o.tlsKey.empty()) {
        throw std::invalid_argument("--tls-cert and --tls-key go together");
    }
    if (!o.redirectHost.empty() && o.tlsCert.empty()) {
        throw std::invalid_argument("--redirect-http needs --tls-cert and --tls-key");
    }
    return o;
}

}  // namespace gira::server
