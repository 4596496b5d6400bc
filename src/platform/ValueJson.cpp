#include "platform/ValueJson.h"

// Written by hand rather than with a JSON library: the record's stored text must stay as it is,
// byte for byte, and a general library writes it differently: whole numbers as "5.0" where the
// record has "5", fractions in their shortest form ("0.1") where it has 17 significant digits,
// and it refuses texts that are not UTF-8 on writing and on reading, where the record keeps any
// text as it was given.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace gira {

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string toJson(const Value& value) {
    if (value.isNumber()) {
        const double n = value.number();
        if (!std::isfinite(n)) return "null";  // JSON has no NaN; reads back as "no value"
        char buf[32];
        if (n == std::floor(n) && std::fabs(n) < 1e15) {
            std::snprintf(buf, sizeof buf, "%.0f", n);
        } else {
            std::snprintf(buf, sizeof buf, "%.17g", n);
        }
        return buf;
    }
    if (value.isText()) return jsonString(value.text());
    std::string out = "[";
    for (std::size_t i = 0; i < value.list().size(); ++i) {
        if (i > 0) out += ",";
        out += toJson(value.list()[i]);
    }
    return out + "]";
}

namespace {
struct Parser {
    std::string_view s;
    std::size_t i = 0;
    int depth = 0;

    void ws() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
    }
    static void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool hex4(unsigned& cp) {
        if (i + 4 > s.size()) return false;
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s[i++];
            cp <<= 4;
            if (c >= '0' && c <= '9')
                cp |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                cp |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                cp |= unsigned(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    std::optional<std::string> str() {
        if (i >= s.size() || s[i] != '"') return std::nullopt;
        ++i;
        std::string out;
        while (i < s.size()) {
            const char c = s[i++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size()) return std::nullopt;
            const char e = s[i++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned cp = 0;
                    if (!hex4(cp)) return std::nullopt;
                    if (cp >= 0xD800 && cp < 0xDC00) {
                        unsigned lo = 0;
                        if (i + 2 > s.size() || s[i] != '\\' || s[i + 1] != 'u')
                            return std::nullopt;
                        i += 2;
                        if (!hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return std::nullopt;
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }
    std::optional<Value> value() {
        if (++depth > 64) return std::nullopt;
        ws();
        if (i >= s.size()) return std::nullopt;
        std::optional<Value> result;
        if (s[i] == '"') {
            if (auto t = str()) result = Value(std::move(*t));
        } else if (s[i] == '[') {
            ++i;
            Value::List list;
            ws();
            if (i < s.size() && s[i] == ']') {
                ++i;
                result = Value(std::move(list));
            } else {
                while (true) {
                    auto v = value();
                    if (!v) return std::nullopt;
                    list.push_back(std::move(*v));
                    ws();
                    if (i < s.size() && s[i] == ',') {
                        ++i;
                        continue;
                    }
                    if (i < s.size() && s[i] == ']') {
                        ++i;
                        result = Value(std::move(list));
                    }
                    break;
                }
            }
        } else {
            const std::size_t start = i;
            while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '-' ||
                                    s[i] == '+' || s[i] == '.' || s[i] == 'e' || s[i] == 'E')) {
                ++i;
            }
            if (i > start) {
                const std::string num(s.substr(start, i - start));
                char* end = nullptr;
                const double d = std::strtod(num.c_str(), &end);
                // A literal beyond the range of numbers (1e999) is not one we ever wrote.
                if (end == num.c_str() + num.size() && std::isfinite(d)) result = Value(d);
            }
        }
        --depth;
        return result;
    }
};
}  // namespace

std::optional<Value> fromJson(std::string_view json) {
    Parser p{json};
    auto v = p.value();
    p.ws();
    if (!v || p.i != json.size()) return std::nullopt;
    return v;
}

}  // namespace gira
