#pragma once
// The news dialog: the message (plain text, or rich text with its links and pictures made inert:
// nothing is loaded from anywhere, no script runs, a link opens in the desktop's browser only
// when clicked and only for web and mail addresses), the box "Don't check for updates again"
// (read on OK and on Cancel alike), OK and Cancel. Resizable, never below its first size.
//
// Controls keep their dialog ids (Control below) as object names.

#include "common/ControlId.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class QCheckBox;
class QTextBrowser;

class CNewsDialog : public QDialog
{
public:
    // The dialog's controls by their dialog ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Message = 1798,
            DontCheck = 1799,
        };
    };

    CNewsDialog(const QString& message, const QString& title, QWidget* parent = nullptr);

    // Runs it through the modal handler; the result as QDialog's.
    int DoModal();
    bool DontCheckAgain() const;
    QTextBrowser* Message() const { return m_message; }

    // Whether the message is shown as rich text (else as plain text).
    static bool IsRichText(const QString& message);

private:
    QTextBrowser* m_message;
    QCheckBox* m_dontCheck;
};
