#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

// The read-only viewer of one session log file, with the caption and text the caller gives.
class CEditLogFile : public QDialog
{
public:
    explicit CEditLogFile(QWidget* parent = nullptr);

    void SetText(const QString& caption, const QString& text);
    int DoModal();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_caption;
    QString m_text;
    QPlainTextEdit* m_edit = nullptr;
};
