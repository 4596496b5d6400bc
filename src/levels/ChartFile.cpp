/*
 * Turns a chart's text into launches while checking it against the level's record. Loading from
 * the app's files goes through loadChart into parseChart, which also takes text that a caller
 * already holds. Checks that need only a line and those before it run during reading; checks on
 * the whole chart, such as the counts, run afterwards and rely on the earlier ones having passed.
 * The first broken rule ends the work with an error and an empty chart, so callers test ok()
 * before using the launches.
 */
#include "levels/ChartFile.h"

#include <charconv>
#include <optional>

#include "levels/ChartRules.h"

namespace gira {

namespace {

// A launch with its line in the file, kept so that checks made after reading can still name the
// line at fault.
struct Located {
    Launch launch;
    int line;
};

std::string_view trim(std::string_view s) {
    // Lines are split at '\n' only, so the '\r' of a Windows line ending is still there and would
    // spoil the lane word.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Keeps a view of the file name, not a copy: the name must outlive this object, as parseChart's
// argument does.
class Refusal {
  public:
    explicit Refusal(std::string_view fileName) : file_(fileName) {}
    std::string at(int line, std::string_view rule, const std::string& detail) const {
        return std::string(file_) + ":" + std::to_string(line) + ": " + std::string(rule) + ": " +
               detail;
    }

  private:
    std::string_view file_;
};

// "<frame> <Lane>" with any run of spaces or tabs between; anything else is refused.
std::optional<std::string> parseLine(std::string_view content, Launch& out) {
    // The content arrives trimmed and not empty, so a blank found here has text on both sides:
    // "235   Roja" splits into "235" and "Roja".
    const auto gap = content.find_first_of(" \t");
    if (gap == std::string_view::npos) return "expected \"<frame> <Lane>\"";
    const std::string_view number = content.substr(0, gap);
    const std::string_view word = trim(content.substr(gap));
    int frame = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), frame);
    // The parse stops at the first character that is no digit, so "23x" is caught by the end test,
    // a number too big for an int by the error code, and "0" or "-5" by the range test.
    if (ec != std::errc() || end != number.data() + number.size() || frame < 1) {
        return std::string("\"").append(number).append("\" is not a frame number");
    }
    // A third word is still inside this one: "235 Roja Rosa" leaves "Roja Rosa".
    if (word.find_first_of(" \t") != std::string_view::npos) {
        return "one frame and one lane per line";
    }
    if (!laneFromWord(word, out.lane)) {
        return std::string("\"").append(word).append(
            "\" is not a lane (Verde, Roja, Rosa, Azul, Naranja)");
    }
    out.frame = frame;
    return std::nullopt;
}

}  // namespace

ChartParseResult parseChart(const LevelInfo& level, std::string_view fileName,
                            std::string_view text) {
    const Refusal refuse(fileName);
    ChartParseResult result;
    std::vector<Located> launches;
    // The latest launch on each lane, indexed by the lane's enum value; empty until that lane has
    // one.
    std::array<std::optional<Located>, kLaneCount> lastOnLane;
    const int minGap = minSameLaneGap(level);
    int closestGap = 0;  // 0: no lane has two launches yet
    int closestLine = 0;

    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {  // a final newline ends the last line, it opens no other
        const auto newline = text.find('\n', pos);
        const auto end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view content = text.substr(pos, end - pos);
        // Without a closing newline this lands one past the end of the text, which ends the loop
        // as well.
        pos = end + 1;
        ++lineNo;
        // Cut before the trim, so that blanks in front of the '#' go too. The line is already
        // counted, which keeps later line numbers right.
        if (const auto hash = content.find('#'); hash != std::string_view::npos) {
            content = content.substr(0, hash);
        }
        content = trim(content);
        if (content.empty()) continue;

        Launch launch{};
        if (auto problem = parseLine(content, launch)) {
            result.error = refuse.at(lineNo, chartrule::kSyntax, *problem);
            return result;
        }
        const std::string where =
            std::to_string(launch.frame) + " " + std::string(laneWord(launch.lane));
        // The lane counts below look only at the level's own lanes, so a launch on another one
        // must be stopped here: Azul is 3, too high for a level of 3 lanes.
        if (!levelHasLane(level, launch.lane)) {
            result.error =
                refuse.at(lineNo, chartrule::kLane,
                          std::string(laneWord(launch.lane)) + " is not one of the " +
                              std::to_string(level.lanes) + " lanes of " + std::string(level.key));
            return result;
        }
        // Equal frames are refused too, even on different lanes. The gap arithmetic and the first
        // and last launch checks below rest on this order.
        if (!launches.empty() && launch.frame <= launches.back().launch.frame) {
            result.error =
                refuse.at(lineNo, chartrule::kOrder,
                          "frame " + std::to_string(launch.frame) + " does not come after frame " +
                              std::to_string(launches.back().launch.frame));
            return result;
        }
        // A Rosa run lasts 25 ticks, so in level 1, which jumps at 2524, a launch at 2499 just
        // passes and one at 2500 is refused.
        if (launch.frame + noteRunTicks(launch.lane) > level.jumpFrame) {
            result.error = refuse.at(lineNo, chartrule::kIdleAtJump,
                                     where + " still runs at the jump frame " +
                                         std::to_string(level.jumpFrame) + " (its run lasts " +
                                         std::to_string(noteRunTicks(launch.lane)) + " frames)");
            return result;
        }
        auto& previous = lastOnLane[static_cast<int>(launch.lane)];
        if (previous) {
            const int gap = launch.frame - previous->launch.frame;
            if (gap < minGap) {
                result.error =
                    refuse.at(lineNo, chartrule::kSameLaneGap,
                              where + " comes " + std::to_string(gap) + " frames after the " +
                                  std::string(laneWord(launch.lane)) + " launch of line " +
                                  std::to_string(previous->line) + "; " + std::string(level.key) +
                                  " needs at least " + std::to_string(minGap));
                return result;
            }
            // Frames increase, so a real gap is at least 1 and 0 is free to mean none. Only a
            // smaller gap moves the line, which therefore names the first place where the closest
            // gap occurs.
            if (closestGap == 0 || gap < closestGap) {
                closestGap = gap;
                closestLine = lineNo;
            }
        }
        previous = Located{launch, lineNo};
        launches.push_back({launch, lineNo});
    }

    // For faults that belong to no single line; 0 when the text is empty.
    const int lastLine = lineNo;
    if (launches.empty()) {
        result.error = refuse.at(lastLine, chartrule::kTotal, "the chart has no launches");
        return result;
    }
    const Located& first = launches.front();
    if (first.launch.frame != level.firstLaunch) {
        result.error = refuse.at(
            first.line, chartrule::kFirstLaunch,
            "the first launch is at frame " + std::to_string(first.launch.frame) + ", " +
                std::string(level.key) + " starts at frame " + std::to_string(level.firstLaunch));
        return result;
    }
    const Located& last = launches.back();
    if (last.launch.frame != level.lastLaunch) {
        result.error = refuse.at(
            last.line, chartrule::kLastLaunch,
            "the last launch is at frame " + std::to_string(last.launch.frame) + ", " +
                std::string(level.key) + " ends at frame " + std::to_string(level.lastLaunch));
        return result;
    }
    {
        const std::vector<Launch>& opening = level.chart.opening;
        for (std::size_t i = 0; i < opening.size(); ++i) {
            const Launch& want = opening[i];
            if (i >= launches.size() || !(launches[i].launch == want)) {
                // A chart that ends inside the opening has no launch to point at, so its last line
                // is named instead.
                const int line = i < launches.size() ? launches[i].line : lastLine;
                result.error = refuse.at(line, chartrule::kOpening,
                                         "launch " + std::to_string(i + 1) + " must be " +
                                             std::to_string(want.frame) + " " +
                                             std::string(laneWord(want.lane)));
                return result;
            }
        }
    }
    std::array<int, kLaneCount> counts{};
    for (const auto& l : launches) ++counts[static_cast<int>(l.launch.lane)];
    for (int i = 0; i < level.lanes; ++i) {
        if (counts[i] != level.launchesPerLane[i]) {
            result.error =
                refuse.at(lastLine, chartrule::kLaneCounts,
                          std::string(laneWord(static_cast<Lane>(i))) + " has " +
                              std::to_string(counts[i]) + " launches, " + std::string(level.key) +
                              " needs " + std::to_string(level.launchesPerLane[i]));
            return result;
        }
    }
    // Launches outside the level's lanes were refused and the lane counts match by now, so this
    // trips only when a record's total differs from the sum of its own lane counts.
    if (static_cast<int>(launches.size()) != level.totalLaunches) {
        result.error =
            refuse.at(lastLine, chartrule::kTotal,
                      std::to_string(launches.size()) + " launches, " + std::string(level.key) +
                          " needs " + std::to_string(level.totalLaunches));
        return result;
    }
    const int closest = level.chart.closestGap;
    // Smaller gaps were refused while reading, so what fails here is too wide or absent: a level
    // that wants 21 refuses a chart whose closest is 24, or one where no lane has two launches.
    if (closest > 0 && closestGap != closest) {
        const int line = closestGap == 0 ? lastLine : closestLine;
        result.error =
            refuse.at(line, chartrule::kClosestGap,
                      "the closest same-lane gap is " + std::to_string(closestGap) + " frames, " +
                          std::string(level.key) + " needs exactly " + std::to_string(closest));
        return result;
    }

    // Filled only after the last check, which is why a refused result has an empty chart.
    result.chart.reserve(launches.size());
    for (const auto& l : launches) result.chart.push_back(l.launch);
    return result;
}

std::string chartAssetName(const LevelInfo& level) {
    return "charts/" + std::string(level.key) + ".chart";
}

ChartParseResult loadChart(const AssetFiles& files, const LevelInfo& level) {
    const std::string name = chartAssetName(level);
    const auto text = files.read(name);
    if (!text) {
        ChartParseResult missing;
        missing.error = name + ":0: file: cannot be read";
        return missing;
    }
    return parseChart(level, name, *text);
}

AllChartsResult loadAllCharts(const AssetFiles& files) {
    AllChartsResult all;
    for (std::size_t i = 0; i < levelTable().size(); ++i) {
        auto one = loadChart(files, levelTable()[i]);
        if (!one.ok()) {
            all.error = std::move(one.error);
            // Drops the charts already loaded, so a failed result never holds part of the set.
            all.charts = {};
            return all;
        }
        all.charts[i] = std::move(one.chart);
    }
    return all;
}

}  // namespace gira
