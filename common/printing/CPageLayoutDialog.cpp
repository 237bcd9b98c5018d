/*
 * Builds the page layout dialog and moves values between its public members and its edits. The
 * constructor only creates and wires the widgets; the first showEvent calls OnInitDialog, which
 * fills them from the members the creator has set by then. Margins travel as integers in the
 * member and as decimal text in the edit, converted by FormatMargin and ParseMargin under the unit
 * system fixed at construction. A margin is checked when its edit loses the focus and again on OK,
 * while rows and columns are checked on OK alone. Both checks raise m_checking around their
 * message so that the focus changes it causes start no further check.
 */
#include "common/printing/CPageLayoutDialog.h"

#include "common/DialogButtons.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>

namespace {

constexpr std::uint16_t kInvalidMargin = 20406;     // "Invalid margin specification."
constexpr std::uint16_t kMarginsMillimeters = 20545; // "Margins (millimeters)"
constexpr std::uint16_t kMarginsInches = 20546;      // "Margins (inches)"

// Upper limit for rows and columns alike.
constexpr int kMaximumCount = 32767;

// The parent widget owns the edit, so nothing here deletes it.
QLineEdit* makeEdit(QWidget* parent, int id)
{
    return SetControlId(new QLineEdit(parent), id);
}

// Decimals of a margin: thousandths of an inch, hundredths of a millimetre.
int decimalsOf(bool usUnits)
{
    return usUnits ? 3 : 2;
}

} // namespace

// Leaves the edits empty, because the creator assigns the public members only after construction.
// Only the U.S. system selects inches; a locale with another imperial variant gets millimetres.
CPageLayoutDialog::CPageLayoutDialog(QWidget* parent)
    : QDialog(parent),
      m_usUnits(QLocale().measurementSystem() == QLocale::ImperialUSSystem)
{
    SetControlId(this, Control::Dialog);
    setWindowTitle(QStringLiteral("Page Layout"));

    m_marginGroup = new QGroupBox(this);
    SetControlId(m_marginGroup, Control::Margins);
    auto* marginGrid = new QGridLayout(m_marginGroup);
    m_left = makeEdit(m_marginGroup, Control::Left);
    m_right = makeEdit(m_marginGroup, Control::Right);
    m_top = makeEdit(m_marginGroup, Control::Top);
    m_bottom = makeEdit(m_marginGroup, Control::Bottom);
    // Each entry gives the label's grid cell; the edit goes one column to its right, which is why
    // the second pair starts at column 2.
    const struct
    {
        const char* label;
        QLineEdit* edit;
        int row;
        int column;
    } margins[] = {{"&Left:", m_left, 0, 0},
                   {"&Right:", m_right, 0, 2},
                   {"&Top:", m_top, 1, 0},
                   {"&Bottom:", m_bottom, 1, 2}};
    for (const auto& margin : margins) {
        auto* label = new QLabel(QString::fromLatin1(margin.label), m_marginGroup);
        // The buddy makes the label's mnemonic move the focus to the edit.
        label->setBuddy(margin.edit);
        marginGrid->addWidget(label, margin.row, margin.column);
        marginGrid->addWidget(margin.edit, margin.row, margin.column + 1);
        // Routes the edit's focus loss through eventFilter. Rows and columns get no filter.
        margin.edit->installEventFilter(this);
    }

    auto* orientationGroup = new QGroupBox(QStringLiteral("Orientation"), this);
    SetControlId(orientationGroup, Control::Orientation);
    auto* orientationLayout = new QHBoxLayout(orientationGroup);
    // Radio buttons with the same parent exclude each other, so checking one is enough to clear
    // the other.
    m_portrait = new QRadioButton(QStringLiteral("&Portrait"), orientationGroup);
    SetControlId(m_portrait, Control::Portrait);
    m_landscape = new QRadioButton(QStringLiteral("L&andscape"), orientationGroup);
    SetControlId(m_landscape, Control::Landscape);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);

    m_pageSizeGroup = new QGroupBox(QStringLiteral("Page Size"), this);
    SetControlId(m_pageSizeGroup, Control::PageSize);
    auto* pageSizeGrid = new QGridLayout(m_pageSizeGroup);
    auto* rowsLabel = new QLabel(QStringLiteral("R&ows:"), m_pageSizeGroup);
    SetControlId(rowsLabel, Control::RowsLabel);
    m_rows = makeEdit(m_pageSizeGroup, Control::Rows);
    rowsLabel->setBuddy(m_rows);
    auto* columnsLabel = new QLabel(QStringLiteral("&Columns:"), m_pageSizeGroup);
    SetControlId(columnsLabel, Control::ColumnsLabel);
    m_columns = makeEdit(m_pageSizeGroup, Control::Columns);
    columnsLabel->setBuddy(m_columns);
    pageSizeGrid->addWidget(rowsLabel, 0, 0);
    pageSizeGrid->addWidget(m_rows, 0, 1);
    pageSizeGrid->addWidget(columnsLabel, 0, 2);
    pageSizeGrid->addWidget(m_columns, 0, 3);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    DialogButtons::NameOk(*ok);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    DialogButtons::NameCancel(*cancel);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    SetControlId(help, Control::Help);
    // Push buttons in a dialog are auto-default: without this, Enter would press Cancel or Help
    // while either had the focus, instead of OK.
    for (QPushButton* button : {cancel, help})
        button->setAutoDefault(false);
    // accept is virtual, so this runs the override below with its checks.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpContext); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_marginGroup);
    layout->addWidget(orientationGroup);
    layout->addWidget(m_pageSizeGroup);
    layout->addLayout(buttons);
}

// Splits the value into whole units and a zero-padded remainder: 1005 gives "1.005" in U.S. units
// and "10.05" otherwise.
QString CPageLayoutDialog::FormatMargin(std::int32_t value, bool usUnits)
{
    const std::int32_t scale = usUnits ? 1000 : 100;
    // The remainder of a negative value would be negative too and put a minus sign after the
    // point.
    const std::int32_t shown = std::max<std::int32_t>(value, 0);
    return QStringLiteral("%1.%2")
        .arg(shown / scale)
        .arg(shown % scale, decimalsOf(usUnits), 10, QLatin1Char('0'));
}

// Works on digits alone, without floating point, so a formatted margin parses back to the same
// number. In U.S. units "1.2349" gives whole 1 and fraction 234, hence 1234: surplus decimals are
// dropped, not rounded.
std::optional<std::int32_t> CPageLayoutDialog::ParseMargin(const QString& text, bool usUnits)
{
    const int decimals = decimalsOf(usUnits);
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool afterPoint = false;
    for (const QChar c : text) {
        if (c == u'.') {
            if (afterPoint)
                return std::nullopt;
            afterPoint = true;
            continue;
        }
        // Also refuses signs, blanks and a decimal comma, whatever the locale, and applies to
        // surplus decimals too.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (!afterPoint) {
            whole = whole * 10 + digit;
            // Beyond the range already: more digits cannot bring it back.
            if (whole > std::numeric_limits<std::int32_t>::max())
                return std::nullopt;
        } else if (fractionDigits < decimals) {
            fraction = fraction * 10 + digit;
            ++fractionDigits;
        }
    }
    // Pads a short fraction to full scale: "0.5" becomes 500 in U.S. units, 50 otherwise.
    for (; fractionDigits < decimals; ++fractionDigits)
        fraction *= 10;
    // Cannot overflow 64 bits, since whole is within the 32-bit range here; the product may still
    // exceed that range, hence the second test.
    const std::int64_t value = whole * (usUnits ? 1000 : 100) + fraction;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(value);
}

// Loads the controls once, before the base class handles the show. A later show keeps what the
// edits hold, so members changed in between do not appear.
void CPageLayoutDialog::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CPageLayoutDialog::OnInitDialog()
{
    m_marginGroup->setTitle(LoadResourceString(m_usUnits ? kMarginsInches : kMarginsMillimeters));
    m_left->setText(FormatMargin(marginLeft, m_usUnits));
    m_right->setText(FormatMargin(marginRight, m_usUnits));
    m_top->setText(FormatMargin(marginTop, m_usUnits));
    m_bottom->setText(FormatMargin(marginBottom, m_usUnits));
    (orientation == 1 ? m_landscape : m_portrait)->setChecked(true);
    m_rows->setText(QString::number(rows));
    m_columns->setText(QString::number(columns));
    // Hiding affects only the view: accept still reads both edits, which were filled above.
    m_pageSizeGroup->setVisible(!hidePageSize);
}

// Null tells eventFilter that the watched object is not a margin edit.
std::int32_t* CPageLayoutDialog::MarginOf(QObject* edit)
{
    if (edit == m_left)
        return &marginLeft;
    if (edit == m_right)
        return &marginRight;
    if (edit == m_top)
        return &marginTop;
    if (edit == m_bottom)
        return &marginBottom;
    return nullptr;
}

bool CPageLayoutDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The type test comes first because the cast to QFocusEvent below relies on it.
    if (event->type() == QEvent::FocusOut && !m_checking && isVisible()) {
        // Leaving the edit within the dialog checks it; the dialog losing the focus to another
        // window (the margin message among them) does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        std::int32_t* margin = MarginOf(watched);
        // A refused margin keeps the focus and its selected text: the edit does not see it go.
        if (margin && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && !CheckMargin(static_cast<QLineEdit*>(watched), *margin))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool CPageLayoutDialog::CheckMargin(QLineEdit* edit, std::int32_t& margin)
{
    const std::optional<std::int32_t> value = ParseMargin(edit->text(), m_usUnits);
    if (!value) {
        m_checking = true;
        platform::messageBox(LoadResourceString(kInvalidMargin), QString(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        m_checking = false;
        return false;
    }
    // From eventFilter this reference is the dialog's own member, so leaving an edit stores its
    // margin at once; accept passes a local instead. The text is then normalised: "1.5" becomes
    // "1.500" in U.S. units, an empty one "0.000".
    margin = *value;
    edit->setText(FormatMargin(margin, m_usUnits));
    return true;
}

// Leaves count untouched on failure. Text that is no integer, or overflows int, gets the plain
// message; a parsed number outside the limits, such as 0 columns, gets the one naming the range.
bool CPageLayoutDialog::CheckCount(QLineEdit* edit, int minimum, int maximum, int& count)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    if (ok && value >= minimum && value <= maximum) {
        count = value;
        return true;
    }
    // Needed though counts have no filter: if Enter was pressed in a margin edit, setFocus below
    // takes the focus from it, which would otherwise check that margin again.
    m_checking = true;
    platform::messageBox(
        ok ? QStringLiteral("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum)
           : QStringLiteral("Please enter an integer."),
        QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    m_checking = false;
    return false;
}

void CPageLayoutDialog::accept()
{
    // The members change only when everything is valid.
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    // Rows may be 0, columns must be at least 1. The checks stop at the first failure, so one
    // message appears per attempt.
    int rowCount = 0, columnCount = 0;
    if (!CheckMargin(m_left, left) || !CheckMargin(m_right, right) || !CheckMargin(m_top, top)
        || !CheckMargin(m_bottom, bottom) || !CheckCount(m_rows, 0, kMaximumCount, rowCount)
        || !CheckCount(m_columns, 1, kMaximumCount, columnCount))
        return;
    marginLeft = left;
    marginRight = right;
    marginTop = top;
    marginBottom = bottom;
    rows = rowCount;
    columns = columnCount;
    orientation = m_landscape->isChecked() ? 1 : 0;
    // Closes the dialog with the accepted result, so it must follow the assignments that the
    // creator reads back.
    QDialog::accept();
}
