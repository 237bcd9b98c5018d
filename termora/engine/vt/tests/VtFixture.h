#pragma once
// A character family on a recorder of the session, fed host bytes: the fixture the family's
// data-stream and command tests share.

#include "termora/engine/vt/VtFamily.h"
#include "testsupport/SessionServicesRecorder.h"

#include <gtest/gtest.h>

#include <QStringList>

class VtFixture : public ::testing::Test
{
protected:
    void Install(int family)
    {
        vt.Install(family);
        session.TakeLog();
    }
    void Host(const QByteArray& bytes)
    {
        vt.HostData(int(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }
    // The row's text without trailing blanks.
    QString Row(int row) const
    {
        QString text = vt.RowText(row);
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    }
    // The lines of the log that match the prefix, since the last call.
    QStringList Logged(const QString& prefix)
    {
        QStringList lines;
        for (const QString& line : session.TakeLog())
            if (line.startsWith(prefix))
                lines.append(line);
        return lines;
    }

    testsupport::SessionServicesRecorder session;
    VtFamily vt {session};
};
