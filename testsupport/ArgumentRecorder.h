#pragma once
// A fake program that records how it was started: each argument on a line of its own, then its
// working folder. Tests give its path to code that starts programs and read back what it got.

#include "testsupport/Patience.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>

namespace testsupport {

class ArgumentRecorder
{
public:
    // Writes the program into the folder under the name (blanks allowed).
    ArgumentRecorder(const QString& folder, const QString& name)
        : m_program(folder + u'/' + name), m_record(folder + QStringLiteral("/recorded-arguments"))
    {
        QFile script(m_program);
        if (!script.open(QIODevice::WriteOnly))
            return;
        // Written aside and renamed, so a reader never sees half a record.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                     "pwd -P >> \"$0.tmp\"\nmv \"$0.tmp\" '"
                     + QFile::encodeName(m_record) + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    const QString& Program() const { return m_program; }
    // Whether the program ran (and wrote its record), without waiting.
    bool Recorded() const { return QFile::exists(m_record); }

    // The arguments and, last, the working folder, once the program ran (empty after kPatience).
    QStringList WaitForRecord() const
    {
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(m_record) && clock.elapsed() < kPatience)
            QThread::msleep(5);
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLocal8Bit(file.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }

private:
    QString m_program;
    QString m_record;
};

} // namespace testsupport
