#include "profile/PlayerProfile.h"

#include <cmath>
#include <limits>

#include "levels/LevelInfo.h"
#include "levels/Rewards.h"

namespace gira {

namespace {
// Guitar 1 is owned from the start.
Value::List resetItems() {
    Value::List items(kGuitarCount, Value("0"));
    items[0] = Value("1");
    return items;
}
Value::List resetList(int n) {
    return Value::List(static_cast<std::size_t>(n), Value("0"));
}
}  // namespace

void PlayerProfile::reset() {
    score_total = 0;
    fans = 0;
    cash = 0;
    items = resetItems();
    levels = resetList(kLevelCount);
    logros = resetList(kAchievementCount);
    usuario.clear();
    modo = kAccount;
}

void PlayerProfile::asOneAction(const std::function<void()>& steps) {
    const PlayerProfile before = *this;
    RecordBatch batch(store_.record());
    try {
        steps();
    } catch (...) {
        restoreFields(before);
        throw;  // the batch rolls back on the way out
    }
    if (!batch.commit() && log_ != nullptr) log_->line("record: could not save this action");
}

void PlayerProfile::restoreFields(const PlayerProfile& from) {
    usuario = from.usuario;
    modo = from.modo;
    score_total = from.score_total;
    fans = from.fans;
    cash = from.cash;
    items = from.items;
    levels = from.levels;
    logros = from.logros;
}

void PlayerProfile::seedRecord() {
    asOneAction([this] { seedMissing(); });
}

void PlayerProfile::seedMissing() {
    for (const char* key : {"score", "fans", "cash"}) {
        if (std::isnan(cargarDatosGuest(key))) write(key, Value(0.0));
    }
    const std::pair<const char*, Value::List> lists[] = {{"items", resetItems()},
                                                         {"levels", resetList(kLevelCount)},
                                                         {"logros", resetList(kAchievementCount)}};
    for (const auto& [key, list] : lists) {
        if (!store_.holds(key)) write(key, Value(list));
    }
}

void PlayerProfile::loadFromRecord() {
    score_total = cargarDatosGuest("score");
    fans = cargarDatosGuest("fans");
    cash = cargarDatosGuest("cash");
    if (auto l = cargarArrayGuest("items")) items = *l;
    if (auto l = cargarArrayGuest("levels")) levels = *l;
    if (auto l = cargarArrayGuest("logros")) logros = *l;
}

void PlayerProfile::putScore(double n) {
    score_total += n;
    if (isGuest()) guardarDatosGuest("score");
}

void PlayerProfile::putFans(double n) {
    fans += n;
    if (isGuest()) guardarDatosGuest("fans");
}

void PlayerProfile::putCash(double n) {
    cash += n;
    if (isGuest()) guardarDatosGuest("cash");
}

void PlayerProfile::levelCompleted(std::string_view key) {
    const LevelInfo* level = levelByKey(key);
    if (level == nullptr) return;
    const auto index = static_cast<std::size_t>(level->number - 1);
    if (levels.size() <= index) levels.resize(index + 1, Value("0"));
    levels[index] = Value(1.0);
    if (isGuest()) guardarDatosGuest("levels");
}

void PlayerProfile::putLogro(int n) {
    if (n < 1 || n > kAchievementCount) return;
    const auto index = static_cast<std::size_t>(n - 1);
    if (logros.size() <= index) logros.resize(index + 1, Value("0"));
    logros[index] = Value(1.0);
    if (isGuest()) {
        guardarDatosGuest("logros");
    } else if (uploadLogros) {
        uploadLogros(n);
    }
}

void PlayerProfile::compraItem(int k) {
    if (k < 2 || k > kGuitarCount) return;  // guitar 1 is owned from the start and never changes
    const auto index = static_cast<std::size_t>(k - 1);
    if (items.size() <= index) items.resize(index + 1, Value("0"));
    items[index] = Value(1.0);
    if (isGuest()) guardarDatosGuest("items");
}

double PlayerProfile::cargarDatosGuest(const std::string& key) const {
    auto v = store_.read(key);
    if (!v || !v->isNumber()) return std::numeric_limits<double>::quiet_NaN();
    return v->number();
}

std::optional<std::string> PlayerProfile::cargarUsuario(const std::string& key) const {
    auto v = store_.read(key);
    if (!v || !v->isText()) return std::nullopt;
    return v->text();
}

std::optional<Value::List> PlayerProfile::cargarArrayGuest(const std::string& key) const {
    auto v = store_.read(key);
    if (!v || !v->isList()) return std::nullopt;
    return v->list();
}

void PlayerProfile::guardarDatosGuest(const std::string& key) {
    if (key == "score")
        write(key, Value(score_total));
    else if (key == "fans")
        write(key, Value(fans));
    else if (key == "cash")
        write(key, Value(cash));
    else if (key == "items")
        write(key, Value(items));
    else if (key == "levels")
        write(key, Value(levels));
    else if (key == "logros")
        write(key, Value(logros));
    else if (key == "username" || key == "guest")
        write(key, Value(usuario));
}

void PlayerProfile::write(const std::string& key, const Value& value) {
    if (!store_.write(key, value) && log_ != nullptr) {
        log_->line("record: could not save \"" + key + "\"");
    }
}

}  // namespace gira
