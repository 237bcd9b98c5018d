/*
 * Builds a font dialog by embedding Qt's font chooser above a list of colours, with one pair of OK
 * and Cancel buttons for both. The constructor fills both controls from the given font and colour
 * word. The two getters read the controls directly, so they return the current choice whether or
 * not the dialog was accepted.
 */
#include "termora/dialogs/PrinterFontDialog.h"

#include "common/DialogButtons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

struct NamedColour
{
    const char* name;
    std::uint32_t word; // 0x00BBGGRR
};

constexpr NamedColour kColours[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
};

// Red is in the lowest byte, the reverse of the usual RRGGBB: Maroon, 0x000080, gives red 128, and
// Navy, 0x800000, gives blue 128.
QColor ColourOf(std::uint32_t word)
{
    return QColor(int(word & 0xFF), int((word >> 8) & 0xFF), int((word >> 16) & 0xFF));
}

QPixmap Swatch(std::uint32_t word)
{
    QPixmap swatch(16, 12);
    swatch.fill(ColourOf(word));
    return swatch;
}

} // namespace

PrinterFontDialog::PrinterFontDialog(const QFont& font, std::uint32_t colour, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Font"));
    m_font = new QFontDialog(font, this);
    m_font->setObjectName(QStringLiteral("font"));
    // QFontDialog is a window of its own by default; as a plain widget it can sit in this layout.
    // The native chooser could not be embedded, and its own buttons would double those below.
    m_font->setWindowFlags(Qt::Widget);
    m_font->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    m_font->setCurrentFont(font);
    // The chooser's own Tab order goes from its effects to the sample and back to the writing
    // system drawn below the effects: the writing system comes first, as drawn.
    const QList<QComboBox*> writingSystems = m_font->findChildren<QComboBox*>();
    // This relies on the inner layout of Qt's chooser, so the order is changed only when a group
    // with a line edit and exactly one combo box are found.
    for (const QGroupBox* group : m_font->findChildren<QGroupBox*>())
        if (auto* sample = group->findChild<QLineEdit*>(); sample && writingSystems.size() == 1)
            QWidget::setTabOrder(writingSystems.first(), sample);

    m_colour = new QComboBox(this);
    m_colour->setObjectName(QStringLiteral("colour"));
    // Clears the top byte, which would keep a standard colour from matching its entry.
    colour &= 0xFFFFFF;
    int current = -1;
    for (const NamedColour& named : kColours) {
        // The count before the entry is added is the index it will get.
        if (named.word == colour)
            current = m_colour->count();
        m_colour->addItem(Swatch(named.word), QString::fromLatin1(named.name), named.word);
    }
    if (current < 0) {
        current = m_colour->count();
        m_colour->addItem(Swatch(colour), QStringLiteral("Custom"), colour);
    }
    m_colour->setCurrentIndex(current);

    auto* colourRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Color:"), this);
    label->setBuddy(m_colour);
    colourRow->addWidget(label);
    colourRow->addWidget(m_colour);
    colourRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_font);
    layout->addLayout(colourRow);
    layout->addWidget(DialogButtons::OkCancel(*this));
}

QFont PrinterFontDialog::SelectedFont() const
{
    return m_font->currentFont();
}

std::uint32_t PrinterFontDialog::SelectedColour() const
{
    return m_colour->currentData().toUInt();
}
