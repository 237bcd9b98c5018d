#pragma once
// FramePacer: merges a view's repaints to at most one per display frame.
//
// A host that sends records or chunks faster than the display shows them would otherwise have
// the view painted for each one. Whoever wants a repaint asks Request(): when a frame has passed
// since the last paint it may paint now; else the pacer calls its paint function once, when the
// frame is over, for everything asked meanwhile. So the screen shows the last state at most one
// frame after the input stops. The view tells the pacer of every paint (Painted()), whoever asked
// for it. GUI thread only.

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

class FramePacer
{
public:
    // About 60 frames a second.
    static constexpr int kFrameMilliseconds = 16;

    explicit FramePacer(std::function<void()> paintLater, int frameMilliseconds = kFrameMilliseconds);

    // A repaint is wanted: true when the caller may paint now; false when the pacer paints at the
    // frame's end.
    bool Request();
    // A paint took place.
    void Painted();
    // A paint waits for the frame's end.
    bool Waiting() const { return m_timer.isActive(); }

private:
    std::function<void()> m_paintLater;
    int m_frameMilliseconds;
    QElapsedTimer m_sinceLastPaint;
    QTimer m_timer;
};
