#pragma once
// GlyphCache: the glyph index and advance of each character a screen font has drawn, so that a
// paint places glyphs at their cells without shaping any text.
//
// One entry per font of ScreenFonts, filled on first use: the font's primary face as a QRawFont,
// its ascent and height, and per character the glyph and its advance (an index of 0: the face has
// no glyph, and the character is drawn by QPainter::drawText, which may take another face). The
// owner drops everything when its fonts change. GUI thread only.

#include "termora/engine/screen/ScreenPainter.h"

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <array>
#include <cstdint>
#include <optional>

class GlyphCache
{
public:
    // Both are value-initialized where they are made (no member initializers: they are used in
    // std::optional inside this class, before it is complete).
    struct Glyph
    {
        quint32 index;
        // Pixels, rounded as QFontMetrics rounds them.
        int advance;
    };

    struct Face
    {
        QRawFont raw;
        int ascent;
        int height;
        // Latin-1 characters by their code; others in the hash.
        std::array<std::optional<Glyph>, 256> latin;
        QHash<char32_t, Glyph> others;
    };

    // The face of a screen font, made from `font` on first use.
    Face& FaceOf(ScreenPainter::Font which, const QFont& font);
    // The character's glyph in the face.
    static const Glyph& GlyphOf(Face& face, char32_t character);
    void Clear();

private:
    std::array<std::optional<Face>, 8> m_faces;
};
