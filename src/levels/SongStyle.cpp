#include "levels/SongStyle.h"

#include "levels/LevelInfo.h"

namespace gira {

std::vector<int> chordIntervals(ChordQuality quality) {
    switch (quality) {
        case ChordQuality::Major:
            return {0, 4, 7};
        case ChordQuality::Minor:
            return {0, 3, 7};
        case ChordQuality::Dom7:
            return {0, 4, 7, 10};
        case ChordQuality::Major7:
            return {0, 4, 7, 11};
        case ChordQuality::Minor7:
            return {0, 3, 7, 10};
        case ChordQuality::Power:
            return {0, 7};
    }
    return {0, 4, 7};
}

const SongStyle& songStyle(int levelNumber) {
    const auto& table = levelTable();
    if (levelNumber < 1 || levelNumber > static_cast<int>(table.size())) return table[0].style;
    return table[static_cast<std::size_t>(levelNumber - 1)].style;
}

}  // namespace gira
