/*
 * Translates screen coordinates to the painter's by subtracting the origin, then draws text,
 * shapes and clips there. SelectFont decides how text is drawn: it either points at a cached glyph
 * face or leaves that null, and both TextExtent and DrawText follow that choice. Each character is
 * placed from its column rather than from the width of the text before it. The clip queries add
 * the origin back, so callers stay in screen coordinates throughout.
 */
#include "termora/engine/screen/QtScreenPainter.h"

#include "termora/engine/screen/ScreenFonts.h"

#include <QBrush>
#include <QGlyphRun>
#include <QVarLengthArray>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The rubber band's grey.
constexpr QRgb kRubberBand = 0xFFC0C0C0;

} // namespace

QtScreenPainter::QtScreenPainter(QPainter& painter, const ScreenFonts& fonts, QPoint origin)
    : m_painter(painter), m_fonts(fonts), m_origin(origin)
{
    // Sets the painter's font and the cached advance and face together, so that drawing works
    // before the caller selects a font.
    SelectFont(Font::Normal);
}

void QtScreenPainter::SelectFont(Font font)
{
    m_font = font;
    m_painter.setFont(m_fonts.Get(font));
    // The exact advance: a scalable font's is often fractional (7.2 pixels), and a run drawn in
    // one call would then slide off its cells a little more with every character.
    const QFontMetricsF metrics(m_painter.font(), m_painter.device());
    const qreal wide = metrics.horizontalAdvance(QChar(u'M'));
    // Equal widths of a wide and a narrow letter are taken as the sign of a fixed pitch. With both
    // at 8.0 the advance is 8; at 7.2, or with differing widths, it is 0 and the single-call path
    // stays off.
    const bool whole = wide == std::floor(wide) && wide == metrics.horizontalAdvance(QChar(u'i'));
    m_fixedAdvance = whole ? static_cast<int>(wide) : 0;
    const QPaintEngine* engine = m_painter.paintEngine();
    const bool screenFont = font != Font::Printer && font != Font::PrinterBold;
    // Cleared first so that a face of the previously selected font cannot remain. The pointer set
    // below refers into the fonts' cache, so a font must be selected again after that cache is
    // cleared.
    m_glyphFace = nullptr;
    if (screenFont && engine != nullptr && engine->type() == QPaintEngine::Raster) {
        GlyphCache::Face& face = m_fonts.Glyphs().FaceOf(font, m_fonts.Get(font));
        if (face.raw.isValid())
            m_glyphFace = &face;
    }
}

QSize QtScreenPainter::TextExtent(const QString& text)
{
    if (m_glyphFace != nullptr) {
        int width = 0;
        bool known = true;
        for (const QChar c : text) {
            const GlyphCache::Glyph& glyph = GlyphCache::GlyphOf(*m_glyphFace, c.unicode());
            // The sum is taken per UTF-16 unit, so it holds only for characters of one unit with a
            // glyph of their own. Any other one abandons the sum and leaves the whole text to the
            // font metrics.
            if (glyph.index == 0 || c.isSurrogate() || c.isMark()) {
                known = false;
                break;
            }
            width += glyph.advance;
        }
        if (known)
            return {width, m_glyphFace->height};
    }
    const QFontMetrics metrics = m_painter.fontMetrics();
    return {metrics.horizontalAdvance(text), metrics.height()};
}

bool QtScreenPainter::HasGlyph(char32_t character)
{
    return m_painter.fontMetrics().inFontUcs4(static_cast<uint>(character));
}

void QtScreenPainter::DrawText(int x, int y, int characterWidth, const QString& text,
                               QRgb textColour, QRgb background)
{
    if (text.isEmpty())
        return;
    const QPoint at = QPoint(x, y) - m_origin;
    const int cellHeight = m_fonts.CellSizeOf(m_font).height();

    if (m_glyphFace != nullptr) {
        GlyphCache::Face& face = *m_glyphFace;
        const int baseline = at.y() + face.ascent;
        QVarLengthArray<quint32, 160> indexes;
        QVarLengthArray<QPointF, 160> positions;
        // Characters the face draws no glyph for: where they start in the text, their length
        // and their cell's left edge.
        struct Alone
        {
            qsizetype start;
            qsizetype length;
            int x;
        };
        QVarLengthArray<Alone, 8> alone;
        const qsizetype size = text.size();
        int column = 0;
        // The column grows by one per character while the index jumps over all its units: for A, e
        // with a combining accent, and B, the index goes 0, 1, 3 and the column 0, 1, 2.
        for (qsizetype i = 0; i < size; ++column) {
            // One character: a code point (a surrogate pair) and the marks after it.
            qsizetype end = i + 1;
            char32_t code = text.at(i).unicode();
            if (text.at(i).isHighSurrogate() && end < size && text.at(end).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(text.at(i), text.at(end));
                ++end;
            }
            // The length before marks are added; if the end moves beyond it, the character has
            // marks and is left to drawText, which can combine them.
            const qsizetype single = end - i;
            while (end < size && text.at(end).isMark())
                ++end;
            const int cellX = at.x() + column * characterWidth;
            const GlyphCache::Glyph* glyph =
                end - i == single ? &GlyphCache::GlyphOf(face, code) : nullptr;
            if (glyph != nullptr && glyph->index != 0) {
                // A glyph narrower than its cell sits in the middle of it.
                const int offset =
                    glyph->advance < characterWidth ? (characterWidth - glyph->advance) / 2 : 0;
                // In a cell 10 pixels wide a glyph advancing 6 starts 2 pixels in; a wider glyph
                // starts at the cell's left edge and may reach into the next cell.
                indexes.append(glyph->index);
                positions.append(QPointF(cellX + offset, baseline));
            } else {
                alone.append(Alone{i, end - i, cellX});
            }
            i = end;
        }
        // The background of the whole run is filled before any character, since filling cell by
        // cell would cut off glyphs that reach into a neighbouring cell.
        m_painter.fillRect(QRect(at.x(), at.y(), column * characterWidth, cellHeight),
                           QColor::fromRgba(background));
        m_painter.setPen(QColor::fromRgba(textColour));
        for (const Alone& character : alone)
            DrawCharacterAlone(text.mid(character.start, character.length), character.x,
                               baseline, characterWidth);
        if (!indexes.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(face.raw);
            // The run only refers to these arrays and does not copy them, so both must outlive the
            // drawing call.
            run.setRawData(indexes.constData(), positions.constData(),
                           static_cast<int>(indexes.size()));
            m_painter.drawGlyphRun(QPointF(0, 0), run);
        }
        return;
    }

    const QList<qsizetype> starts = CharacterStarts(text);
    const int count = static_cast<int>(starts.size());
    // The width counts characters rather than UTF-16 units, so a surrogate pair does not widen the
    // background.
    m_painter.fillRect(QRect(at.x(), at.y(), count * characterWidth, cellHeight),
                       QColor::fromRgba(background));
    m_painter.setPen(QColor::fromRgba(textColour));
    const int baseline = at.y() + m_painter.fontMetrics().ascent();

    // One call when every character of the font advances by exactly one cell (and the text is
    // plain Latin, which such a font draws one cell each).
    const bool latin = std::all_of(text.cbegin(), text.cend(),
                                   [](QChar c) { return c.unicode() < 0x0250; });
    if (m_fixedAdvance == characterWidth && latin) {
        m_painter.drawText(QPoint(at.x(), baseline), text);
        return;
    }
    for (int column = 0; column < count; ++column) {
        const qsizetype start = starts.at(column);
        // A character runs up to the start of the next one, and the last one to the end of the
        // text, which keeps marks with their base.
        const qsizetype end = column + 1 < count ? starts.at(column + 1) : text.size();
        DrawCharacterAlone(text.mid(start, end - start), at.x() + column * characterWidth,
                           baseline, characterWidth);
    }
}

void QtScreenPainter::DrawCharacterAlone(const QString& character, int x, int baseline,
                                         int characterWidth)
{
    const int advance = m_painter.fontMetrics().horizontalAdvance(character);
    const int offset = advance < characterWidth ? (characterWidth - advance) / 2 : 0;
    m_painter.drawText(QPoint(x + offset, baseline), character);
}

void QtScreenPainter::FillRect(const QRect& rect, QRgb colour)
{
    m_painter.fillRect(rect.translated(-m_origin), QColor::fromRgba(colour));
}

void QtScreenPainter::DrawLine(QPoint from, QPoint to, QRgb colour, int width)
{
    const QPoint a = from - m_origin;
    const QPoint b = to - m_origin;
    // A width of zero or less still draws one pixel.
    const int w = std::max(width, 1);
    const QColor c = QColor::fromRgba(colour);
    if (a.y() == b.y()) {
        // Both end points are included, hence the extra pixel: from x = 3 to x = 7 fills 5. Extra
        // width grows downwards here and to the right for vertical lines, not evenly about the
        // line.
        m_painter.fillRect(QRect(std::min(a.x(), b.x()), a.y(), std::abs(b.x() - a.x()) + 1, w), c);
        return;
    }
    if (a.x() == b.x()) {
        m_painter.fillRect(QRect(a.x(), std::min(a.y(), b.y()), w, std::abs(b.y() - a.y()) + 1), c);
        return;
    }
    // Slanted lines need a pen and a render hint, so the painter's state is saved to keep both
    // from leaking into later drawing.
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(c);
    pen.setWidth(w);
    pen.setCapStyle(Qt::SquareCap);
    m_painter.setPen(pen);
    m_painter.drawLine(a, b);
    m_painter.restore();
}

void QtScreenPainter::FillPolygon(const QPoint* points, int count, QRgb colour)
{
    // Fewer than three points enclose no area.
    if (points == nullptr || count < 3)
        return;
    QPolygon polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i)
        polygon.append(points[i] - m_origin);
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(QColor::fromRgba(colour));
    m_painter.drawPolygon(polygon);
    m_painter.restore();
}

void QtScreenPainter::InvertRect(const QRect& rect)
{
    // Devices without raster operations (a PDF or a printer) cannot invert: the selection is then
    // not shown on them.
    const QPaintEngine* engine = m_painter.paintEngine();
    if (engine == nullptr || !engine->hasFeature(QPaintEngine::RasterOpModes))
        return;
    const QPainter::CompositionMode mode = m_painter.compositionMode();
    // This mode flips the destination and ignores the source colour, so black is arbitrary, and
    // inverting the same rectangle twice brings the pixels back. The previous mode must return, or
    // later fills would invert too.
    m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    m_painter.fillRect(rect.translated(-m_origin), Qt::black);
    m_painter.setCompositionMode(mode);
}

void QtScreenPainter::DrawRubberBand(const QRect& rect)
{
    const QRect r = rect.translated(-m_origin);
    if (r.isEmpty())
        return;
    const QColor grey = QColor::fromRgba(kRubberBand);
    m_painter.fillRect(r, QBrush(grey, Qt::BDiagPattern));
    // A frame 2 pixels wide inside the rectangle.
    const int frame = std::min({2, r.width(), r.height()});
    m_painter.fillRect(QRect(r.left(), r.top(), r.width(), frame), grey);
    // QRect's bottom is the last row inside it: with top 0 and height 10 it is 9, so a 2 pixel
    // frame starts at row 8.
    m_painter.fillRect(QRect(r.left(), r.bottom() - frame + 1, r.width(), frame), grey);
    m_painter.fillRect(QRect(r.left(), r.top(), frame, r.height()), grey);
    m_painter.fillRect(QRect(r.right() - frame + 1, r.top(), frame, r.height()), grey);
}

void QtScreenPainter::SetClip(const std::optional<QRect>& rect)
{
    if (rect) {
        // Only the first limit saves the clipping, so repeated calls do not overwrite the
        // original. An empty region stands for a painter without clipping. Since each limit
        // intersects the current clip, a second one can only narrow it until the limit is lifted.
        if (!m_savedClip)
            m_savedClip = m_painter.hasClipping() ? m_painter.clipRegion() : QRegion();
        m_painter.setClipRect(rect->translated(-m_origin), Qt::IntersectClip);
        return;
    }
    if (!m_savedClip)
        return;
    if (m_savedClip->isEmpty())
        m_painter.setClipping(false);
    else
        m_painter.setClipRegion(*m_savedClip);
    // Forgetting the saved state lets the next limit record the clipping afresh and makes a second
    // lift do nothing.
    m_savedClip.reset();
}

QRect QtScreenPainter::ClipBox() const
{
    QRect box;
    // Rounding outwards keeps partly covered pixels in the box. With neither clipping nor a device
    // the box stays empty.
    if (m_painter.hasClipping())
        box = m_painter.clipBoundingRect().toAlignedRect();
    else if (const QPaintDevice* device = m_painter.device())
        box = QRect(0, 0, device->width(), device->height());
    return box.translated(m_origin);
}

QRegion QtScreenPainter::ClipRegion() const
{
    if (!m_painter.hasClipping())
        return QRegion(ClipBox());
    return m_painter.clipRegion().translated(m_origin);
}

int QtScreenPainter::ColourCount() const
{
    const QPaintDevice* device = m_painter.device();
    if (device == nullptr)
        return 0;
    const int depth = device->depth();
    if (depth <= 1)
        return 2;
    // Deeper formats are held at 16777216 colours, so a depth of 32 does not overflow the shift
    // below.
    if (depth >= 24)
        return 1 << 24;
    const int indexed = device->colorCount();
    // A device with a colour table reports its size; otherwise the depth decides, so 16 bits give
    // 65536.
    return indexed > 0 ? indexed : 1 << depth;
}
