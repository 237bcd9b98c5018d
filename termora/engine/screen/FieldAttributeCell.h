#pragma once
// The drawing of a field attribute cell, as the block-mode families (3270, 5250) show it: the cell
// takes no character of its own, so it is a blank, or the commercial at when the user asked to
// see attribute characters; the field's description is then offered as a tip over the cell.

#include "termora/engine/screen/ScreenColours.h"

#include <QRect>
#include <cstdint>

class ScreenRenderer;

namespace fieldattributecell {

// Field tips belong to the view: a print pass leaves them alone and a blink pass redraws only
// blinking cells, so only a plain screen paint registers them.
bool TipsApply(const ScreenRenderer& renderer);

// Draws the attribute cell (nothing in a blink pass). Returns the cell's rectangle in pixels when
// a tip belongs there (attribute characters shown and TipsApply), else an empty rectangle.
QRect Draw(ScreenRenderer& renderer, int column, int row, bool showAttributes,
           const ColourPair& colours, std::uint16_t flags);

} // namespace fieldattributecell
