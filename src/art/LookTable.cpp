/*
 * Merges the row lists into one hash map on first use, then answers a lookup by trying the whole
 * id before ever shorter dotted prefixes. The map's keys are views of the rows' ids, so those
 * strings must outlive the table.
 */
#include "art/LookTable.h"

#include <stdexcept>

#include "art/ScreenPainter.h"

namespace gira::art {

std::string LookCall::text() const {
    return shownText(control);
}

LookTable::LookTable(std::initializer_list<std::span<const LookRow>> parts) {
    for (const auto& part : parts) {
        for (const LookRow& row : part) {
            if (!rows_.emplace(row.id, row).second) {
                throw std::logic_error("look \"" + std::string(row.id) + "\" is given twice");
            }
        }
    }
}

const LookRow* LookTable::find(std::string_view look, std::string_view& rest) const {
    rest = {};
    if (auto it = rows_.find(look); it != rows_.end()) return &it->second;
    // The families the look belongs to, longest first: its prefixes that end in a dot.
    for (std::size_t dot = look.rfind('.'); dot != std::string_view::npos;
         dot = dot == 0 ? std::string_view::npos : look.rfind('.', dot - 1)) {
        if (auto it = rows_.find(look.substr(0, dot + 1)); it != rows_.end()) {
            rest = look.substr(dot + 1);
            return &it->second;
        }
    }
    return nullptr;
}

const LookTable& lookTable() {
    static const LookTable table{basicLooks(), menuLooks(), playLooks()};
    return table;
}

}  // namespace gira::art
