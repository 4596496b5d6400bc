#include "shell/ScreenTable.h"

#include <ostream>
#include <stdexcept>

namespace gira {

std::ostream& operator<<(std::ostream& out, ScreenId id) {
    return out << id.text();
}

ScreenTable::ScreenTable() {
    for (int f = 1; f <= kScreenCount; ++f) rows_[static_cast<std::size_t>(f - 1)].frame = f;
}

int ScreenTable::frameInOrder(std::string_view screenId) {
    if (const int frame = menuFrameOf(screenId); frame != 0) return frame;
    if (const LevelInfo* level = levelByKey(screenId)) return kMenuScreenCount + level->number;
    return 0;
}

int ScreenTable::add(ScreenRow row) {
    if (row.id.empty()) {
        const std::string name = "start-up frame " + std::to_string(row.frame);
        if (row.frame < 1 || row.frame > kStartUpFrames) {
            throw std::logic_error(name + ": only the start-up's frames have no id");
        }
        if (claimed_[static_cast<std::size_t>(row.frame - 1)]) {
            throw std::logic_error(name + ": the frame has its screen");
        }
    } else {
        const std::string name = "screen \"" + std::string(row.id) + "\"";
        row.frame = frameInOrder(row.id);
        if (row.frame == 0) throw std::logic_error(name + ": not in the order of the screens");
        if (claimed_[static_cast<std::size_t>(row.frame - 1)]) {
            throw std::logic_error(name + ": another row has it");
        }
    }
    claimed_[static_cast<std::size_t>(row.frame - 1)] = true;
    const int frame = row.frame;
    rows_[static_cast<std::size_t>(frame - 1)] = std::move(row);
    return frame;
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
    auto root = std::make_unique<Clip>(std::string(r.id), Box{0, 0, kStageWidth, kStageHeight}, 1);
    root->look = r.look;
    if (r.layout) r.layout(*root, idioma);
    return root;
}

}  // namespace gira
