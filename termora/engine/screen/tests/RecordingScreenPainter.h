#pragma once
// RecordingScreenPainter: a ScreenPainter that draws nothing and logs each call, one line a call:
//   font N                         SelectFont (N the enum's number)
//   text x,y w=W "TEXT" fg=RRGGBB bg=RRGGBB
//   fill x,y WxH RRGGBB
//   line x1,y1-x2,y2 RRGGBB wW
//   polygon N RRGGBB
//   invert x,y WxH
//   rubberband x,y WxH
// Colours are the six hex digits of the QRgb without alpha. Text extents are the text's length
// times `advance` by `height` (set them to play a font that does not fill its cells); the clip box
// and the colour count are what the test sets.

#include "termora/engine/screen/ScreenPainter.h"

#include <QStringList>

class RecordingScreenPainter : public ScreenPainter
{
public:
    QStringList log;
    int advance = 8;
    int height = 16;
    QRect clip{0, 0, 640, 400};
    int colours = 1 << 24;

    // The lines that start with the word (e.g. "text").
    QStringList Calls(const QString& word) const
    {
        QStringList found;
        for (const QString& line : log)
            if (line.startsWith(word + u' '))
                found.append(line);
        return found;
    }

    static QString Hex(QRgb colour)
    {
        return QStringLiteral("%1").arg(colour & 0xFFFFFF, 6, 16, QChar(u'0')).toUpper();
    }

    void SelectFont(Font font) override
    {
        m_font = font;
        log.append(QStringLiteral("font %1").arg(static_cast<int>(font)));
    }
    Font SelectedFont() const override { return m_font; }
    QSize TextExtent(const QString& text) override
    {
        return {static_cast<int>(text.size()) * advance, height};
    }
    bool HasGlyph(char32_t) override { return true; }

    void DrawText(int x, int y, int characterWidth, const QString& text, QRgb textColour,
                  QRgb background) override
    {
        log.append(QStringLiteral("text %1,%2 w=%3 \"%4\" fg=%5 bg=%6")
                       .arg(x)
                       .arg(y)
                       .arg(characterWidth)
                       .arg(text, Hex(textColour), Hex(background)));
    }
    void FillRect(const QRect& rect, QRgb colour) override
    {
        log.append(QStringLiteral("fill %1,%2 %3x%4 %5")
                       .arg(rect.x())
                       .arg(rect.y())
                       .arg(rect.width())
                       .arg(rect.height())
                       .arg(Hex(colour)));
    }
    void DrawLine(QPoint from, QPoint to, QRgb colour, int width) override
    {
        log.append(QStringLiteral("line %1,%2-%3,%4 %5 w%6")
                       .arg(from.x())
                       .arg(from.y())
                       .arg(to.x())
                       .arg(to.y())
                       .arg(Hex(colour))
                       .arg(width));
    }
    void FillPolygon(const QPoint*, int count, QRgb colour) override
    {
        log.append(QStringLiteral("polygon %1 %2").arg(count).arg(Hex(colour)));
    }
    void InvertRect(const QRect& rect) override
    {
        log.append(QStringLiteral("invert %1,%2 %3x%4")
                       .arg(rect.x())
                       .arg(rect.y())
                       .arg(rect.width())
                       .arg(rect.height()));
    }
    void DrawRubberBand(const QRect& rect) override
    {
        log.append(QStringLiteral("rubberband %1,%2 %3x%4")
                       .arg(rect.x())
                       .arg(rect.y())
                       .arg(rect.width())
                       .arg(rect.height()));
    }
    QRect ClipBox() const override { return clip; }
    int ColourCount() const override { return colours; }

private:
    Font m_font = Font::Normal;
};
