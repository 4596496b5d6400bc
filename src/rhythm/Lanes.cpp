#include "rhythm/Lanes.h"

#include <array>

namespace gira {

const LaneNames& laneNames(Lane lane) {
    static const std::array<LaneNames, kLaneCount> table = {{
        {"botonVerde", "nVerde", "sombraVerde", "fVerde", "verdeOK", false},
        {"botonRojo", "nRoja", "sombraRoja", "fRoja", "rojaOK", false},
        {"botonRosa", "nRosa", "sombraRosa", "fRosa", "rosaOK", true},
        {"botonAzul", "nAzul", "sombraAzul", "fAzul", "azulOK", true},
        {"botonNaranja", "nNaranja", "sombraNaranja", "fNaranja", "naranjaOK", true},
    }};
    return table[laneIndex(lane)];
}

}  // namespace gira
