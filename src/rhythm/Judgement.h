// The numbers the judgement keeps on a level stage, and read-only views of them for the headless
// dump and the results picture.
#pragma once

#include <array>
#include <cstdint>

#include "levels/LevelInfo.h"

namespace gira {

// Declared in the order the judgement names them; set to their start values at frame 99.
// Before that they are unset (all zero) and `started` is false.
struct JudgementValues {
    double porcentaje = 0;        // star-bar fraction
    std::int64_t puntuacion = 0;  // running score; no upper bound
    int acierto = 0;              // points added by a hit
    int fallo = 0;                // points taken by a wrong tap or a miss
    int combo = 0;                // hits since the last wrong tap, miss or combo bonus
    int comboNeg = 0;             // wrong taps and misses since the last hit or penalty
    int maxCombo = 0;
    int maxComboNeg = 0;
    int sumaCombo = 0;
    int restaComboNeg = 0;
    int cuentaFallos = 0;  // misses, plus wrong taps on pink, blue and orange
    bool started = false;

    static JudgementValues startValues() {
        JudgementValues v;
        v.porcentaje = 0.5;
        v.puntuacion = 0;
        v.acierto = 5;
        v.fallo = 5;
        v.combo = 0;
        v.comboNeg = 0;
        v.maxCombo = 15;
        v.maxComboNeg = 10;
        v.sumaCombo = 50;
        v.restaComboNeg = 20;
        v.cuentaFallos = 0;
        v.started = true;
        return v;
    }
};

// What the headless `dump` shows of a stage.
struct StageSnapshot {
    int frame = 1;
    std::int64_t puntuacion = 0;
    double porcentaje = 0;
    int cuentaFallos = 0;
    int combo = 0;
    int comboNeg = 0;
    bool judging = false;  // frame 99 has started the judgement
};

// Per-lane tallies kept beside the judgement (they change none of its values).
struct LaneCounters {
    int launches = 0;
    int hits = 0;
    int wrongTaps = 0;
    int misses = 0;
    int notes = 0;  // the launches that came into play: hit, or missed
};
using LaneTally = std::array<LaneCounters, kLaneCount>;

}  // namespace gira
