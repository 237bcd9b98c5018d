#pragma once
// QtScreenPainter: the screen renderer's drawing operations on a QPainter, with the session's
// fonts.
//
// Coordinates come in screen pixels and are moved by the origin (the view's scroll origin, the
// print offset) before drawing. Each character is drawn at its own cell, so the cells stay aligned
// whatever the font's advance. On screen (a raster device) the screen fonts' glyphs come from the
// fonts' GlyphCache and a run is drawn in one QPainter::drawGlyphRun call, nothing shaped; a
// character the face has no glyph for, one with combining marks, and everything drawn on a printer
// or PDF go through QPainter::drawText one character at a time.

#include "termora/engine/screen/GlyphCache.h"
#include "termora/engine/screen/ScreenPainter.h"

#include <QRegion>

class QPainter;
class ScreenFonts;

class QtScreenPainter : public ScreenPainter
{
public:
    // `origin` is subtracted from every coordinate (the screen pixel that lands on the device's
    // (0, 0)).
    QtScreenPainter(QPainter& painter, const ScreenFonts& fonts, QPoint origin = {});

    void SetOrigin(QPoint origin) { m_origin = origin; }
    QPoint Origin() const { return m_origin; }

    void SelectFont(Font font) override;
    Font SelectedFont() const override { return m_font; }
    QSize TextExtent(const QString& text) override;
    bool HasGlyph(char32_t character) override;

    void DrawText(int x, int y, int characterWidth, const QString& text, QRgb textColour,
                  QRgb background) override;
    void FillRect(const QRect& rect, QRgb colour) override;
    void DrawLine(QPoint from, QPoint to, QRgb colour, int width = 1) override;
    void FillPolygon(const QPoint* points, int count, QRgb colour) override;
    void InvertRect(const QRect& rect) override;
    void DrawRubberBand(const QRect& rect) override;

    void SetClip(const std::optional<QRect>& rect) override;
    QRect ClipBox() const override;
    QRegion ClipRegion() const override;
    int ColourCount() const override;

private:
    // One character (a code point with its marks) at its cell by QPainter::drawText, a glyph
    // narrower than the cell in its middle; `x` the cell's left edge.
    void DrawCharacterAlone(const QString& character, int x, int baseline, int characterWidth);

    QPainter& m_painter;
    const ScreenFonts& m_fonts;
    QPoint m_origin;
    Font m_font = Font::Normal;
    // The selected font's advance of one character, when all of them share it; else 0.
    int m_fixedAdvance = 0;
    // The selected font's cached glyphs when runs are drawn as glyphs; else null.
    GlyphCache::Face* m_glyphFace = nullptr;
    // The painter's clipping before SetClip limited it, put back when the limit is lifted.
    std::optional<QRegion> m_savedClip;
};
