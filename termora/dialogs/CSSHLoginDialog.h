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
// Controls keep their dialog ids as object names: "1829" first label, "1814" first box, "1830"
// second label, "1815" second box (always shown as password characters), buttons "1" (OK) and
// "2" (Cancel).

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

class CSSHLoginDialog : public QDialog
{
    Q_OBJECT

public:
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
