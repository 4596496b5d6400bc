// libFuzzer target: any settings file text. A bad file changes nothing and is reported in one
// line with its control bytes spelled out; a good one leaves only values that fit their keys,
// and writing those values out as a file reads back to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/Settings.h"

namespace {

bool hasControl(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

std::string asFile(const gira::Settings& s) {
    std::string out;
    for (const auto& [key, shipped] : gira::Settings::known()) {
        out += std::string(key) + " = " + s.get(key) + "\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    gira::Settings settings;
    const std::string before = asFile(settings);
    if (auto error = settings.apply("fuzz.conf", text)) {
        if (hasControl(*error) || asFile(settings) != before) std::abort();
        return 0;
    }
    for (const auto& [key, shipped] : gira::Settings::known()) {
        const std::string& v = settings.get(key);
        if (hasControl(v) || v.find('#') != std::string::npos) std::abort();
        if (!v.empty() && (v.front() == ' ' || v.back() == ' ')) std::abort();
    }
    // What was read, written out as a file, reads back the same.
    const std::string written = asFile(settings);
    gira::Settings again;
    if (again.apply("written.conf", written) || asFile(again) != written) std::abort();
    return 0;
}
