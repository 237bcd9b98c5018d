#pragma once
// A terminal model that a target driving a whole session can choose from its input: the family
// and the screen size, set on the shared session bed before its sessions are made.

#include "fuzz/FuzzSessionBed.h"
#include "termora/model/TerminalFamilies.h"

#include <cstdint>

namespace fuzz {

struct Model {
    TerminalFamily family;
    std::uint16_t rows;
    std::uint16_t columns;
};

// The sessions made from now on are of this model.
inline void useModel(const Model& model)
{
    sessionBed().SetFamily(model.family, model.rows, model.columns);
}

} // namespace fuzz
