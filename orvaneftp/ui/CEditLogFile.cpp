/*
 * Shows a text read-only in a window that can be resized and maximised. SetText only stores;
 * DoModal puts the stored caption and text into the widgets, so SetText has to come first.
 */
#include "orvaneftp/ui/CEditLogFile.h"

#include "platform/ModalDialog.h"

#include <QPlainTextEdit>
#include <QResizeEvent>

CEditLogFile::CEditLogFile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CEditLogFile"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("1064"));
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    resize(600, 400);
}

void CEditLogFile::SetText(const QString& caption, const QString& text)
{
    m_caption = caption;
    m_text = text;
}

int CEditLogFile::DoModal()
{
    setWindowTitle(m_caption);
    m_edit->setPlainText(m_text);
    return platform::runModalDialog(*this);
}

void CEditLogFile::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // No layout manages the edit, so it is fitted by hand: a 600 by 400 window gives it 580 by
    // 376.
    m_edit->setGeometry(10, 12, width() - 20, height() - 24);
}
