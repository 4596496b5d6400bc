// The current player's progress for the run: name, mode, the three figures and the flag lists of
// five guitars, seven levels and nine achievements. In guest mode every change is written through
// to the local record at once; an account's changes live in memory (reported to the server by
// the caller's hooks).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/DebugLog.h"
#include "platform/Value.h"
#include "profile/GuestStore.h"

namespace gira {

class PlayerProfile {
  public:
    static constexpr int kAccount = 0;
    static constexpr int kGuest = 1;

    explicit PlayerProfile(GuestStore& store, DebugLog* log = nullptr) : store_(store), log_(log) {
        reset();
    }

    // What `putLogro` asks of the server for an account (the achievement request).
    std::function<void(int)> uploadLogros;

    // Runs one player action (a purchase, a level's results, a quiz's end, a login, the
    // seeding): every record write made inside it, nested actions' included, is committed as
    // one durable transaction when the outermost action ends, so the record never holds half an
    // action. If `steps` throws, the record's writes are dropped, the profile's fields are put
    // back as they stood before the action, and the exception goes on.
    void asOneAction(const std::function<void()>& steps);

    // Reset on every entry to "menu1".
    void reset();
    // Seeds missing record values (figures read as not-a-number become 0; missing lists become
    // the reset lists); values already present stay.
    void seedRecord();
    // On every entry to "menu2" in guest mode: figures and copies of the lists from the record.
    void loadFromRecord();

    const std::string& getUser() const { return usuario; }
    void putUser(std::string name) { usuario = std::move(name); }
    int getModo() const { return modo; }
    void setModo(int m) { modo = m; }
    double getScore() const { return score_total; }
    double getFans() const { return fans; }
    double getCash() const { return cash; }
    void putScore(double n);
    void putFans(double n);
    void putCash(double n);
    const Value::List& getItems() const { return items; }
    const Value::List& getLogros() const { return logros; }
    const Value::List& getLevels() const { return levels; }
    // Sets the level's flag to the number 1 (unknown keys change nothing); guest: writes "levels".
    void levelCompleted(std::string_view key);
    // Sets achievement n (1..9) to the number 1, then `uploadLogros(n)`: the request for an
    // account, a write of "logros" for a guest.
    void putLogro(int n);
    // Sets guitar k (1..5) owned (the number 1); guest: writes "items".
    void compraItem(int k);

    // The record, read typed.
    double cargarDatosGuest(const std::string& key) const;  // NaN when missing or not a number
    std::optional<std::string> cargarUsuario(const std::string& key) const;
    std::optional<Value::List> cargarArrayGuest(const std::string& key) const;
    // Writes the profile's field under one of the eight keys and persists it.
    void guardarDatosGuest(const std::string& key);

    bool isGuest() const { return modo == kGuest; }

    // The fields, by their names. Screens and replies may set them directly where the game's
    // rules say so (the quiz adds fans without writing; a login fills them from a reply).
    std::string usuario;
    int modo = kAccount;
    double score_total = 0;
    double fans = 0;
    double cash = 0;
    Value::List items;
    Value::List levels;
    Value::List logros;

  private:
    void write(const std::string& key, const Value& value);
    void seedMissing();
    void restoreFields(const PlayerProfile& from);
    GuestStore& store_;
    DebugLog* log_;
};

}  // namespace gira
