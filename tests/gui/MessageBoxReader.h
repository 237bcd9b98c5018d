#pragma once
// A person at the program's own message boxes (the Qt handler installed, so each box is a real
// window), for the road tests: from the moment the reader is made until it goes, each box that
// comes up is read (its text kept, in order) and closed with Return typed on the X server, once
// the box has the keyboard focus (given as a click gives it, or by the window manager).

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QMessageBox;

class MessageBoxReader
{
public:
    MessageBoxReader();
    ~MessageBoxReader();
    MessageBoxReader(const MessageBoxReader&) = delete;
    MessageBoxReader& operator=(const MessageBoxReader&) = delete;

    // The texts of the boxes read so far, in order.
    const QStringList& Texts() const { return m_texts; }
    // What xdotool said when a key or the focus could not be given.
    const QString& Failure() const { return m_failure; }

    // The program's message box that is up now, if any.
    static QMessageBox* Shown();
    // Return on the box once it has the keyboard focus; false (the focus asked for) while it has
    // not got it yet.
    static bool PressReturnOn(QMessageBox& box, QString& failure);

private:
    QTimer m_person;
    QPointer<QMessageBox> m_read;
    QPointer<QMessageBox> m_pressed;
    QStringList m_texts;
    QString m_failure;
};
