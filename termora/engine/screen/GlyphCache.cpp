/*
 * Builds a font's face and each character's glyph on first request and keeps them until Clear.
 * FaceOf comes first, because GlyphOf stores its results in the face it is handed.
 */
#include "termora/engine/screen/GlyphCache.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <cmath>

GlyphCache::Face& GlyphCache::FaceOf(ScreenPainter::Font which, const QFont& font)
{
    std::optional<Face>& slot = m_faces[static_cast<std::size_t>(which)];
    if (!slot) {
        slot.emplace();
        slot->raw = QRawFont::fromFont(font);
        const QFontMetrics metrics(font);
        slot->ascent = metrics.ascent();
        slot->height = metrics.height();
    }
    return *slot;
}

const GlyphCache::Glyph& GlyphCache::GlyphOf(Face& face, char32_t character)
{
    const auto make = [&face, character] {
        Glyph glyph {};
        if (!face.raw.isValid())
            return glyph;
        const char32_t codes[1] = {character};
        const QString text = QString::fromUcs4(codes, 1);
        const QList<quint32> indexes = face.raw.glyphIndexesForString(text);
        // Index 0 is the missing glyph; this empty result is cached as well, so the lookup is not
        // repeated.
        if (indexes.size() != 1 || indexes.front() == 0)
            return glyph;
        const QList<QPointF> advances = face.raw.advancesForGlyphIndexes(indexes);
        glyph.index = indexes.front();
        glyph.advance = advances.isEmpty() ? 0 : qRound(advances.front().x());
        return glyph;
    };
    if (character < face.latin.size()) {
        std::optional<Glyph>& slot = face.latin[character];
        if (!slot)
            slot = make();
        return *slot;
    }
    auto found = face.others.find(character);
    if (found == face.others.end())
        found = face.others.insert(character, make());
    // The reference points into the hash, where a later insertion may move the entries, so use it
    // before looking up another character.
    return *found;
}

void GlyphCache::Clear()
{
    // This destroys the faces, so references and pointers obtained earlier must not be used
    // afterwards.
    for (std::optional<Face>& face : m_faces)
        face.reset();
}
