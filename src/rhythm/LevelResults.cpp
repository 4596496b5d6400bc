#include "rhythm/LevelResults.h"

#include <cmath>

#include "levels/LevelInfo.h"
#include "levels/Rewards.h"
#include "platform/Flags.h"

namespace gira {

namespace {

std::string message(const Achievement& a, std::string_view idioma) {
    const std::string fans = std::to_string(a.fans);
    if (idioma == "ES")
        return "Logro '" + std::string(a.nameES) + "' conseguido! +" + fans + "Fans";
    if (idioma == "EN") {
        return "Achievement '" + std::string(a.nameEN) + "' acquired! +" + fans + "Fans";
    }
    return {};
}
}  // namespace

int starBarFans(double porcentaje) {
    const double fans = std::floor(porcentaje * 100.0 + 0.5);
    return fans < 0 ? 0 : static_cast<int>(fans);
}

int multipliedScore(int score, const Value::List& items, std::string* line) {
    const auto& guitars = guitarTable();
    for (int k = 5; k >= 2; --k) {
        if (flagSetAt(items, k)) {
            const Guitar& g = guitars[static_cast<std::size_t>(k - 1)];
            if (line != nullptr) *line = std::string(g.line);
            // score x tenths / 10, halves upward (scores are never negative)
            return static_cast<int>((static_cast<long long>(score) * g.multiplierTenths + 5) / 10);
        }
    }
    if (line != nullptr) *line = std::string(guitars[0].line);
    return score;
}

namespace {

// Steps 2 to 9 but the level's upload: what the play earns, handed to the profile.
LevelResult settle(const LevelInfo& level, const PlayOutcome& play, ResultsHost& host) {
    LevelResult r;
    // 2. The fee, empty messages, the plain guitar's line.
    r.cash = level.fee;
    r.smsItem = std::string(guitarTable()[0].line);
    // 3.
    const std::string idioma = host.getIdioma();
    // 4. The star bar into fans.
    r.fans = starBarFans(play.porcentaje);
    // 5.
    const Value::List logros = host.getLogros();
    // 6. The level's achievements in their order: 1, 2 and the flawless play in levels 1 and 2;
    // only the flawless play in levels 3 to 7.
    const auto& achievements = achievementTable();
    const bool firstLevels = level.number <= 2;
    const int flawless = level.number + 2;
    auto grant = [&](int n, std::string& sms) {
        const Achievement& a = achievements[static_cast<std::size_t>(n - 1)];
        sms = message(a, idioma);
        host.putLogro(n);
        r.fans += a.fans;
        r.granted.push_back(n);
    };
    if (firstLevels) {
        if (flagClearAt(logros, 1)) grant(1, r.smsLogro);
        if (flagClearAt(logros, 2)) grant(2, r.smsLogro2);
        if (flagClearAt(logros, flawless) && play.cuentaFallos == 0) grant(flawless, r.smsLogro3);
    } else if (flagClearAt(logros, flawless) && play.cuentaFallos == 0) {
        grant(flawless, r.smsLogro);
    }
    // 7. The best owned guitar multiplies the score.
    r.score = multipliedScore(play.puntuacion, host.getItems(), &r.smsItem);
    // 8. The result text.
    const std::string score = std::to_string(r.score);
    const std::string fans = std::to_string(r.fans);
    const std::string fee = std::to_string(r.cash);
    std::vector<std::string> lines;
    lines.push_back(r.smsItem);
    if (idioma == "ES") {
        lines.push_back("Enhorabuena! has conseguido " + score + " puntos");
        lines.push_back(" " + fans + " fans");
        lines.push_back("y " + fee + " \u20AC por tu actuaci\u00F3n!");
    } else {
        lines.push_back("Congrats! You have earned " + score + " points");
        lines.push_back(" " + fans + " fans");
        lines.push_back("& " + fee + " $ for your show!");
    }
    lines.push_back(r.smsLogro);
    if (firstLevels) {
        lines.push_back(r.smsLogro2);
        lines.push_back(r.smsLogro3);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) r.text += '\r';
        r.text += lines[i];
    }
    // 9. Into the profile, in this order.
    host.putScore(r.score);
    host.putFans(r.fans);
    host.putCash(r.cash);
    host.levelCompleted(level.key);
    return r;
}

}  // namespace

LevelResult runResults(const LevelInfo& level, const PlayOutcome& play, ResultsHost& host,
                       const std::function<std::string(const LevelResult&)>& replayOf) {
    LevelResult r;
    // The hand-over to the profile is one player action: the record keeps all of it or none.
    host.asOneAction([&] { r = settle(level, play, host); });
    PlayReport report;
    report.replay = replayOf ? replayOf(r) : std::string();
    host.resultsSettled(r);
    host.uploadLevel(level.key);
    // 10. The score report, for every player.
    // The user before the mode, as the shell is asked.
    report.username = host.getUser();
    report.modo = host.getModo();
    report.score = r.score;
    report.fans = r.fans;
    report.cash = r.cash;
    report.lvl = std::string(level.key);
    host.uploadScore(report);
    return r;
}

}  // namespace gira
