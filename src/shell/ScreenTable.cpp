#include "shell/ScreenTable.h"

#include <stdexcept>

namespace gira {

ScreenTable::ScreenTable() {
    for (int f = 1; f <= kScreenCount; ++f) rows_[static_cast<std::size_t>(f - 1)].frame = f;
}

void ScreenTable::add(ScreenRow row) {
    const std::string name = "screen " + std::to_string(row.frame) + " \"" + row.id + "\"";
    if (row.frame < 1 || row.frame > kScreenCount) {
        throw std::logic_error(name + ": no such frame");
    }
    if (claimed_[static_cast<std::size_t>(row.frame - 1)]) {
        throw std::logic_error(name + ": the frame has its screen");
    }
    if (row.frame <= 5 ? !row.id.empty() : row.id.empty() || frameOf(row.id) != 0) {
        throw std::logic_error(name + ": the start-up has no ids, every later screen its own");
    }
    claimed_[static_cast<std::size_t>(row.frame - 1)] = true;
    rows_[static_cast<std::size_t>(row.frame - 1)] = std::move(row);
}

const ScreenRow& ScreenTable::row(int frame) const {
    return rows_.at(static_cast<std::size_t>(frame - 1));
}

int ScreenTable::frameOf(std::string_view screenId) const {
    if (screenId.empty()) return 0;
    for (const auto& row : rows_) {
        if (row.id == screenId) return row.frame;
    }
    return 0;
}

std::vector<int> ScreenTable::unclaimed() const {
    std::vector<int> out;
    for (int f = 1; f <= kScreenCount; ++f) {
        if (!claimed_[static_cast<std::size_t>(f - 1)]) out.push_back(f);
    }
    return out;
}

std::unique_ptr<Clip> ScreenTable::build(int frame, std::string_view idioma) const {
    const ScreenRow& r = row(frame);
    auto root = std::make_unique<Clip>(r.id, Box{0, 0, kStageWidth, kStageHeight}, 1);
    root->look = r.look;
    if (r.layout) r.layout(*root, idioma);
    return root;
}

}  // namespace gira
