#pragma once
// The font of a session's printed pages with its colour: the font chooser, and under it the colour
// of the text from the sixteen standard colours, as a font dialog with effects offers them. A
// stored colour outside the sixteen stays an entry of its own, so OK without a change keeps it.
//
// Colours are colour words 0x00BBGGRR, as the profile keeps them. Object names: "font" the font
// chooser, "colour" the colour list, "1" OK, "2" Cancel.

#include <QDialog>
#include <QFont>
#include <cstdint>

class QComboBox;
class QFontDialog;

class PrinterFontDialog : public QDialog
{
public:
    PrinterFontDialog(const QFont& font, std::uint32_t colour, QWidget* parent = nullptr);

    QFont SelectedFont() const;
    std::uint32_t SelectedColour() const;
    QFontDialog* FontChooser() const { return m_font; }
    QComboBox* ColourList() const { return m_colour; }

private:
    QFontDialog* m_font;
    QComboBox* m_colour;
};
