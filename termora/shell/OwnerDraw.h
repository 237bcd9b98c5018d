#pragma once
// Drawing routines for the owner-drawn controls (the Display page's sample, colour swatches, the
// file-transfer dialog's arrow buttons) and for the view's background and caption when no
// session is open.
//
// Colours are the palette's 3-D colours, read at each call: the button face and text, the
// highlight (QPalette::Light), the 3-D light (Midlight), the shadow (Dark) and the dark shadow
// (Shadow). Rectangles have exclusive right and bottom edges (left + width, top + height), as the
// routines' arithmetic is written; the routines that shrink their rectangle say so.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPolygon>
#include <QRect>
#include <QString>

class QPainter;

namespace ownerdraw {

// Owner-draw item states.
constexpr unsigned kSelected = 0x1;
constexpr unsigned kDisabled = 0x4;
constexpr unsigned kFocus = 0x10;

// Two one-pixel borders (outer, then inner), each as a top-left and a bottom-right colour; the
// rectangle shrinks by 2 on every side.
void DrawBorder3d(QPainter& painter, QRect& rect, const QColor& outerTopLeft,
                  const QColor& outerBottomRight, const QColor& innerTopLeft,
                  const QColor& innerBottomRight);
// A sunken or raised 3-D frame, then the inside filled (the button face when no colour is given)
// unless `noFill`; the rectangle shrinks to the inside.
void DrawFrame3d(QPainter& painter, QRect& rect, bool sunken, bool noFill,
                 const QColor* fill = nullptr, const QPalette& palette = QPalette());
// A push-button face for the item state; the rectangle shrinks to the face.
void DrawButtonFace(QPainter& painter, QRect& rect, unsigned state, const QColor* fill = nullptr,
                    const QPalette& palette = QPalette());
// An arrow polygon of 5 points centred in the button rectangle (moved one pixel down and right
// while the button is disabled); `points` is moved in place. Enabled it is filled in the button
// text colour; disabled it is drawn embossed, in the highlight and one pixel up-left in shadow.
void DrawArrow(QPainter& painter, const QRect& button, unsigned state, QPolygon& points,
               const QRect& box, const QPalette& palette = QPalette());
// A vertical gradient from the colour at the top to black in 256 steps: row y of h rows uses the
// colour with red, green and blue each reduced by (y × 256) / h (not below 0). Rows from the
// leave-out rectangle's top to its bottom are filled only left and right of it.
void FillGradient(QPainter& painter, const QColor& colour, const QRect& rect,
                  const QRect* leaveOut = nullptr);
// The colour of gradient row y of h.
QColor GradientRowColour(const QColor& colour, int y, int height);
// A large caption centred in the rectangle, word-wrapped, in bold italic "Times New Roman" a
// sixth of the rectangle's height high.
void DrawBigCaption(QPainter& painter, const QRect& rect, const QString& text,
                    const QColor& colour);
QFont BigCaptionFont(const QRect& rect);

} // namespace ownerdraw
