#pragma once
// The dialog that asks for an SSH user name and password, or for the answer to one prompt of the
// server (single-field mode, optionally with hidden echo).
//
// The caller may replace the first label text (with the server's prompt), preset the values and
// choose the mode before DoModal; after OK it reads the first value and, in two-field mode, the
// second. OK with an empty first value is refused with a message; an empty password is accepted.
// The values are secrets: they are never logged, and the destructor wipes them, also from the
// line edits.
//
// Controls keep their dialog ids (Control below) as object names (ControlId.h). The first header
// included is QDialog, so that a window-less library that reaches this header stops at its guard.

#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QLineEdit;

class CSSHLoginDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 351,
            FirstLabel = 1829,
            FirstBox = 1814,
            SecondLabel = 1830,
            SecondBox = 1815, // always shown as password characters
        };
    };

    explicit CSSHLoginDialog(QWidget* parent = nullptr);
    ~CSSHLoginDialog() override;

    void SetFirstLabel(const QString& text);
    void SetFirstValue(const QString& value);
    void SetSecondLabel(const QString& text);
    void SetSecondValue(const QString& value);
    // Only the first label and box are shown.
    void SetSingleField(bool singleField);
    // The first box shows its characters as password characters (single-field mode only).
    void SetHiddenEcho(bool hiddenEcho);

    // Runs it modally through platform::runModalDialog; true on OK.
    bool DoModal();

    QString FirstValue() const { return m_firstValue; }
    QString SecondValue() const { return m_secondValue; }

    // OK: takes the values from the boxes; refuses an empty first value.
    void accept() override;

private:
    void StartDialog();
    void ReadControls();

    QString m_firstLabel;
    QString m_firstValue;
    QString m_secondLabel;
    QString m_secondValue;
    bool m_singleField = false;
    bool m_hiddenEcho = false;

    QLabel* m_firstLabelControl;
    QLineEdit* m_firstBox;
    QLabel* m_secondLabelControl;
    QLineEdit* m_secondBox;
};
