#include "Options.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/Printable.h"

namespace gira::server {
namespace {

// A flag given without the value it needs; a configuration line uses it to tell switches from
// flags with a value.
struct MissingValue : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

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

// An IPv4 or IPv6 address, written as the socket layer writes it (so it compares equal to a
// connection's peer address).
std::string ipAddress(std::string_view flag, std::string_view text) {
    const std::string t(text);
    unsigned char bytes[sizeof(in6_addr)];
    char written[INET6_ADDRSTRLEN];
    for (int family : {AF_INET, AF_INET6}) {
        if (inet_pton(family, t.c_str(), bytes) == 1 &&
            inet_ntop(family, bytes, written, sizeof written) != nullptr) {
            return written;
        }
    }
    throw std::invalid_argument(std::string(flag) + " needs an IP address (" + printable(text) +
                                " is none)");
}

std::string file(std::string_view flag, std::string_view text) {
    if (text.empty()) throw std::invalid_argument(std::string(flag) + " needs a file");
    return std::string(text);
}

// Applies args[i] (and its value, args[i + 1]); returns the index of the last argument used.
size_t applyArgument(Options& o, const std::vector<std::string_view>& args, size_t i) {
    const std::string_view arg = args[i];
    auto value = [&]() -> std::string_view {
        if (i + 1 >= args.size()) throw MissingValue(std::string(arg) + " needs a value");
        return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
        o.help = true;
    } else if (arg == "--config") {
        value();  // read before every other flag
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
    } else if (arg == "--allow-unverified-scores") {
        o.allowUnverifiedScores = true;
    } else if (arg == "--base-path") {
        o.basePath = std::string(value());
    } else if (arg == "--max-connections-per-client") {
        o.maxConnectionsPerClient = number(arg, value(), 1, 1'000'000);
    } else if (arg == "--tls-cert") {
        o.tlsCert = file(arg, value());
    } else if (arg == "--tls-key") {
        o.tlsKey = file(arg, value());
    } else if (arg == "--redirect-http") {
        parseAddress(arg, value(), o.redirectHost, o.redirectPort);
    } else if (arg == "--trusted-proxy") {
        o.trustedProxies.push_back(ipAddress(arg, value()));
    } else if (arg == "--web") {
        o.webDir = std::string(value());
        if (o.webDir.empty()) throw std::invalid_argument("--web needs a folder");
    } else if (arg == "backup" && !o.backupTo) {
        o.backupTo = std::string(value());
    } else {
        throw std::invalid_argument("unknown argument: " + std::string(arg));
    }
    return i;
}

std::string_view trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

void applyConfigLine(Options& o, std::string_view key, std::string_view value) {
    if (key == "config") throw std::invalid_argument("a configuration file cannot name another");
    if (key == "help" || key.empty() || key.front() == '-') {
        throw std::invalid_argument("unknown key '" + printable(key) + "'");
    }
    const std::string flag = "--" + std::string(key);
    // A switch is a flag that takes no value: tried alone on a scratch copy.
    bool isSwitch = true;
    try {
        Options scratch = o;
        applyArgument(scratch, {flag}, 0);
    } catch (const MissingValue&) {
        isSwitch = false;
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("unknown key '" + printable(key) + "'");
    }
    if (isSwitch) {
        if (value == "true") {
            applyArgument(o, {flag}, 0);
        } else if (value != "false") {
            throw std::invalid_argument(std::string(key) + " takes true or false");
        }
        return;
    }
    applyArgument(o, {flag, value}, 0);
}

}  // namespace

const char* usageText() {
    return "usage: gira-server [--config FILE] [--listen HOST:PORT] [--db PATH|URL] [--threads N]\n"
           "                   [--session-ttl SECONDS] [--allow-legacy-clients] [--base-path "
           "PATH]\n"
           "                   [--allow-unverified-scores] [--max-connections-per-client N]\n"
           "                   [--tls-cert FILE --tls-key FILE [--redirect-http HOST:PORT]]\n"
           "                   [--web DIR] [--trusted-proxy ADDR]...\n"
           "       gira-server backup FILE [--config FILE] [--db PATH]\n"
           "\n"
           "  --config FILE           read 'key = value' lines (keys: the flags' names without\n"
           "                          dashes) first; flags on the command line override them\n"
           "  --listen HOST:PORT      address to serve on (default 127.0.0.1:8080; port 0 picks a\n"
           "                          free port; the bound one is printed as 'listening on ...')\n"
           "  --db PATH|URL           SQLite file (default gira-server.db) or postgresql://... "
           "URL\n"
           "  --threads N             HTTP I/O threads (default: from the number of cores, at most "
           "4)\n"
           "  --session-ttl SECONDS   lifetime of a login session (default 2592000, 30 days)\n"
           "  --allow-legacy-clients  accept account requests that carry no session\n"
           "  --allow-unverified-scores\n"
           "                          accept score reports without a replay, and drop the rule\n"
           "                          that a player's plays come a level's length apart\n"
           "  --base-path PATH        path under which the requests are served (default /)\n"
           "  --max-connections-per-client N\n"
           "                          open connections from one client address (default 64)\n"
           "  --tls-cert FILE         serve HTTPS with this PEM certificate (a chain: server's\n"
           "                          first); SIGHUP reads it and the key again\n"
           "  --tls-key FILE          the PEM private key of --tls-cert (unencrypted)\n"
           "  --redirect-http HOST:PORT  answer plain HTTP there with a redirect to HTTPS\n"
           "  --web DIR               also serve the web game built into DIR (tools/build-web.sh)\n"
           "                          under the base path, beside the nine requests\n"
           "  --trusted-proxy ADDR    a load balancer at ADDR (an IP address; may be given more\n"
           "                          than once): its requests are the client's named last in\n"
           "                          X-Forwarded-For, and its connections are not capped\n"
           "  backup FILE             copy the SQLite database of --db to FILE (online backup)\n"
           "  --help                  this text\n";
}

void applyConfig(Options& options, std::string_view text, const std::string& fileName) {
    if (text.substr(0, 3) == "\xef\xbb\xbf") text.remove_prefix(3);  // a byte-order mark
    int lineNo = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNo;
        if (line.empty() || line.front() == '#') continue;
        const std::string where = fileName + ":" + std::to_string(lineNo) + ": ";
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            throw std::invalid_argument(where + "expected 'key = value', got '" + printable(line) +
                                        "'");
        }
        try {
            applyConfigLine(options, trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1)));
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(where + e.what());
        }
    }
}

Options parseOptions(int argc, const char* const* argv) {
    const std::vector<std::string_view> args(argv + 1, argv + std::max(argc, 1));
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--config") continue;
        if (i + 1 >= args.size()) throw std::invalid_argument("--config needs a value");
        if (!o.configFile.empty()) throw std::invalid_argument("--config given twice");
        o.configFile = std::string(args[++i]);
    }
    if (!o.configFile.empty()) {
        std::error_code ec;
        std::ifstream in(o.configFile, std::ios::binary);
        std::ostringstream text;
        if (in) text << in.rdbuf();
        if (!in || in.bad() || std::filesystem::is_directory(o.configFile, ec)) {
            throw std::invalid_argument("cannot read configuration file " + o.configFile);
        }
        applyConfig(o, text.str(), o.configFile);
    }
    for (size_t i = 0; i < args.size(); ++i) i = applyArgument(o, args, i);
    if (o.tlsCert.empty() != o.tlsKey.empty()) {
        throw std::invalid_argument("--tls-cert and --tls-key go together");
    }
    if (!o.redirectHost.empty() && o.tlsCert.empty()) {
        throw std::invalid_argument("--redirect-http needs --tls-cert and --tls-key");
    }
    return o;
}

}  // namespace gira::server
