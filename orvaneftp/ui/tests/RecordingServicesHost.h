#pragma once
// A frame around the windows' services built alone: it records what they handed on, a line each
// ("hint 2 3", "log 1 2 text", "started 4",
// "trace > 7 USER x", "delete a b"), with whether each came on the GUI thread; a deletion is
// confirmed as deleteAnswer says.

#include "orvaneftp/ui/FtpServicesHost.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

struct RecordingServicesHost : FtpServicesHost
{
    void OnHint(FtpViewHint hint, int slot) override { Note(QStringLiteral("hint %1 %2").arg(int(hint)).arg(slot)); }
    void OnLogLine(int kind, int slot, const QString& text) override
    {
        Note(QStringLiteral("log %1 %2 %3").arg(kind).arg(slot).arg(text));
    }
    void OnRequestStarted(int slot) override { Note(QStringLiteral("started %1").arg(slot)); }
    void TraceSocketData(char direction, int socket, const char* data, int length) override
    {
        Note(QStringLiteral("trace %1 %2 %3").arg(QChar(direction)).arg(socket).arg(QString::fromLatin1(data, length)));
    }

    bool ConfirmDelete(const QStringList& names) override
    {
        Note(QStringLiteral("delete ") + names.join(u' '));
        return deleteAnswer;
    }

    void Note(const QString& call)
    {
        calls << call;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offGuiThread << call;
    }

    QStringList calls;
    bool deleteAnswer = false;
    // The calls that came on another thread than the GUI thread's.
    QStringList offGuiThread;
};
