/*
 * Paints one field attribute cell through the renderer and works out the pixel rectangle a tip may
 * cover, leaving it empty whenever the pass should register none.
 */
#include "termora/engine/screen/FieldAttributeCell.h"

#include "termora/engine/screen/ScreenRenderer.h"

namespace fieldattributecell {

bool TipsApply(const ScreenRenderer& renderer)
{
    return !renderer.IsPrinting() && !renderer.InBlinkPass();
}

QRect Draw(ScreenRenderer& renderer, int column, int row, bool showAttributes,
           const ColourPair& colours, std::uint16_t flags)
{
    if (renderer.InBlinkPass())
        return QRect();
    renderer.DrawCellRun(column, row, showAttributes ? u'@' : u' ', colours.foreground,
                         colours.background, flags);
    if (!showAttributes || !TipsApply(renderer))
        return QRect();
    const int width = renderer.GetSettings().cellWidth;
    const int height = renderer.GetSettings().cellHeight;
    // Cell indexes become pixels here: with cells 8 wide, column 3 starts at x = 24.
    return QRect(column * width, row * height, width, height);
}

} // namespace fieldattributecell
