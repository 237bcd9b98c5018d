/*
 * Fills a form from the public fields, lets the user change the name and the permission bits, and
 * leaves the result in the same fields. The caller sets the fields first; DoModal then copies them
 * into the controls through Refresh and opens the dialog. While it is open, m_mode links the two
 * views of the permissions: a clicked box or a typed number changes it, and the other view is
 * drawn from it. On OK, accept reads the name and the boxes back. m_refreshing marks the stretches
 * in which code, not the user, writes to the controls.
 */
#include "orvaneftp/ui/CFilePropertiesDialog.h"

#include "orvaneftp/ui/CShellImageLists.h"
#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

CFilePropertiesDialog::CFilePropertiesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CFilePropertiesDialog"));
    setWindowTitle(QStringLiteral("File Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Returns the widget it has named, so that the call can stand inside addRow and addWidget.
    auto named = [this](QWidget* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    m_nameEdit = new QLineEdit(this);
    m_typeLabel = new QLabel(this);
    m_locationLabel = new QLabel(this);
    m_sizeLabel = new QLabel(this);
    m_modifiedLabel = new QLabel(this);
    // The texts come from the caller, and as plain text a value that looks like markup is shown as
    // it is.
    for (QLabel* label : {m_typeLabel, m_locationLabel, m_sizeLabel, m_modifiedLabel})
        label->setTextFormat(Qt::PlainText);
    m_iconLabel = new QLabel(this);
    form->addRow(named(m_iconLabel, 1103), named(m_nameEdit, 1018));
    form->addRow(QStringLiteral("Type:"), named(m_typeLabel, 1097));
    form->addRow(QStringLiteral("Location:"), named(m_locationLabel, 1098));
    form->addRow(QStringLiteral("Size:"), named(m_sizeLabel, 1099));
    form->addRow(QStringLiteral("Modified:"), named(m_modifiedLabel, 1100));
    layout->addLayout(form);

    auto* grid = new QGridLayout;
    grid->addWidget(named(new QLabel(QStringLiteral("Read      Write   Execute"), this), 1107), 0,
                    1, 1, 3);
    const char* rows[3] = {"Owner", "Group", "All users"};
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(named(new QLabel(QString::fromLatin1(rows[row]), this), 1104 + row),
                        row + 1, 0);
        for (int column = 0; column < 3; ++column) {
            // The index runs along kBits and kBoxIds: Group is row 1 and Execute column 2, so that
            // box has index 5 and the bit 0x10.
            const int index = row * 3 + column;
            auto* box = new QCheckBox(this);
            box->setObjectName(QString::number(kBoxIds[size_t(index)]));
            // Qt sends clicked for the user's click and not for setChecked, so drawing the boxes
            // from m_mode does not lead back into BoxClicked.
            connect(box, &QCheckBox::clicked, this,
                    [this, index](bool checked) { BoxClicked(index, checked); });
            m_boxes[size_t(index)] = box;
            grid->addWidget(box, row + 1, column + 1);
        }
    }
    layout->addLayout(grid);
    m_numericEdit = new QLineEdit(this);
    m_numericEdit->setObjectName(QStringLiteral("1108"));
    m_numericEdit->setMaxLength(3);
    connect(m_numericEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { NumericEdited(text); });
    // Enter or leaving the field writes the full form: a lone 7 becomes 007 and an empty field
    // 000.
    connect(m_numericEdit, &QLineEdit::editingFinished, this, [this] {
        if (!m_refreshing && m_numericEdit->text() != NumericText(m_mode))
            m_numericEdit->setText(NumericText(m_mode));
    });
    auto* numeric = new QFormLayout;
    numeric->addRow(QStringLiteral("Numeric:"), m_numericEdit);
    layout->addLayout(numeric);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString CFilePropertiesDialog::NumericText(uint32_t mode)
{
    // Each hexadecimal digit becomes a decimal one: 0x755 gives 700 + 50 + 5, and 0x44 gives 44,
    // padded to 044. Bits above 0xFFF are dropped.
    const uint32_t value =
        100 * ((mode >> 8) & 0xF) + 10 * ((mode >> 4) & 0xF) + (mode & 0xF);
    return QString::asprintf("%03u", value);
}

uint32_t CFilePropertiesDialog::ModeOfDigits(const QString& typed, QString* kept)
{
    QString digits;
    for (const QChar c : typed) {
        if (c >= u'0' && c <= u'7')
            digits += c;
    }
    if (kept != nullptr)
        *kept = digits;
    // Fewer than three digits fill up from the right: 75 gives others 5, group 7 and owner 0,
    // which is 0x75. Digits after the third do not count, though kept still holds them.
    const uint32_t d = digits.isEmpty() ? 0 : digits.left(3).toUInt();
    return (d % 10) + ((d % 100) / 10) * 16 + (d / 100) * 256;
}

int CFilePropertiesDialog::DoModal()
{
    // Without permissions the boxes and the number are locked, while the name can still be edited.
    for (QCheckBox* box : m_boxes)
        box->setEnabled(m_hasPermissions);
    m_numericEdit->setReadOnly(!m_hasPermissions);
    m_iconLabel->setPixmap(CShellImageLists::Instance().DialogPicture(m_name, m_attributes));
    Refresh();
    return platform::runModalDialog(*this);
}

void CFilePropertiesDialog::Refresh()
{
    m_refreshing = true;
    for (size_t index = 0; index < m_boxes.size(); ++index)
        m_boxes[index]->setChecked((m_mode & kBits[index]) != 0);
    m_numeric = NumericText(m_mode);
    m_numericEdit->setText(m_numeric);
    m_nameEdit->setText(m_name);
    m_typeLabel->setText(m_type);
    m_sizeLabel->setText(m_size);
    m_modifiedLabel->setText(m_modified);
    m_locationLabel->setText(m_location);
    m_refreshing = false;
}

void CFilePropertiesDialog::BoxClicked(int index, bool checked)
{
    if (m_refreshing)
        return;
    // Refresh writes m_name back into its field, so the name typed so far is taken over first;
    // otherwise a click on a box would undo it.
    m_name = m_nameEdit->text();
    if (checked)
        m_mode |= kBits[size_t(index)];
    else
        m_mode &= ~kBits[size_t(index)];
    Refresh();
}

void CFilePropertiesDialog::NumericEdited(const QString& text)
{
    if (m_refreshing)
        return;
    // The field keeps what is typed (its octal digits), so that digits typed one by one make the
    // number; the boxes follow at once, the three-digit form comes when the typing ends.
    QString digits;
    m_mode = ModeOfDigits(text, &digits);
    if (digits != text) {
        // setText moves the cursor to the end, so its place is restored within the shorter text:
        // 78 with the cursor at 2 becomes 7 with the cursor at 1.
        const int cursor = m_numericEdit->cursorPosition();
        m_numericEdit->setText(digits);
        m_numericEdit->setCursorPosition(std::min(cursor, int(digits.size())));
    }
    m_refreshing = true;
    for (size_t index = 0; index < m_boxes.size(); ++index)
        m_boxes[index]->setChecked((m_mode & kBits[index]) != 0);
    m_numeric = NumericText(m_mode);
    m_refreshing = false;
}

void CFilePropertiesDialog::accept()
{
    m_name = m_nameEdit->text();
    // Built anew from the nine boxes, so any bit of the caller's mode outside kBits is gone after
    // OK.
    m_mode = 0;
    for (size_t index = 0; index < m_boxes.size(); ++index) {
        if (m_boxes[index]->isChecked())
            m_mode |= kBits[index];
    }
    // The three digits of the mode the boxes show, which follow the typed digits.
    m_numeric = NumericText(m_mode);
    QDialog::accept();
}
