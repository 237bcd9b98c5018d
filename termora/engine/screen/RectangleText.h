#pragma once
// The text of a rectangle of screen cells, as the families' GetText slots give it: the rectangle
// clipped to the screen, each row's cells through the family's own row extraction, CR LF after
// each row when asked, and the status text padded or cut to the status line's 80 characters.

#include <QString>
#include <functional>

namespace rectangletext {

constexpr int kStatusLineLength = 80;

// `rowText(address, cells)` appends the text of `cells` cells from the address. Returns the
// characters appended to `text`.
int Append(int left, int top, int width, int height, int rows, int columns, bool lineEnds,
           const QString* statusText, QString& text,
           const std::function<void(int address, int cells)>& rowText);

} // namespace rectangletext
