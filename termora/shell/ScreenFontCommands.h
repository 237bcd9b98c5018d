#pragma once
// ScreenFontCommands: the Setup menu's screen font commands for the shown session: choose the
// screen font in a font dialog, and the next larger or smaller size of its face.
//
// A scalable face grows or shrinks by one point (no smaller than 6 points); a bitmap face takes the
// next of its own sizes. The new size is made with the window's font scaling held off, so that the
// window takes the font's size instead of the font the window's; the profile keeps the new font
// and the settings store is saved. GUI thread only.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class CTermoraSession;
class QWidget;

class ScreenFontCommands
{
public:
    enum class Step { Larger, Smaller };

    // The smallest point size Smaller gives a scalable face.
    static constexpr int kSmallestPoints = 6;

    // The size a step away from `points`: one point for a scalable face, else the next of the
    // face's `sizes` in that direction; nothing when there is none.
    static std::optional<int> NextSize(bool scalable, const QList<int>& sizes, int points, Step step);
    // The point size of the session's screen font on a device of `dotsPerInch`.
    static int CurrentPoints(const CTermoraSession& session, int dotsPerInch);

    // Sets the session's screen font a step larger or smaller: its fonts made again, then
    // `relayout` (the view fits itself to the new cell), the profile's font taken from the
    // session's; false when the face has no size that way (the caller sounds the alert).
    static bool Resize(CTermoraSession& session, Step step, int dotsPerInch, QWidget* device,
                       const std::function<void()>& relayout);
    // The font dialog (fixed-pitch faces) from the profile's screen font; on OK the profile takes
    // the font and `apply` brings it to the sessions with the window's font scaling held off.
    // False when cancelled.
    static bool Choose(CTermoraSession& session, int dotsPerInch, QWidget* parent,
                       const std::function<void()>& apply);
};
