#pragma once

#include "orvaneftp/engine/app/FtpCommandIds.h"

#include <QString>

#include <cstdint>
#include <functional>

class CFtpDoc;
class COrvaneftpApp;
class QWidget;

// The session commands of the menus that ask the user first: Connect and New (the Connect
// dialog on a free slot), Properties (the session properties sheet), Command (Send Command) and
// Queues.
class CSessionCommands
{
public:
    static constexpr uint32_t kNew = 30024;
    static constexpr uint32_t kConnect = ftpcommand::HostConnect;
    static constexpr uint32_t kDisconnect = ftpcommand::HostDisconnect;
    static constexpr uint32_t kProperties = ftpcommand::HostProperties;
    static constexpr uint32_t kCommand = ftpcommand::ActionCommand;
    static constexpr uint32_t kQueues = ftpcommand::HostQueues;

    CSessionCommands(COrvaneftpApp& app, CFtpDoc& doc, QWidget* parent)
        : m_app(app), m_doc(doc), m_parent(parent)
    {
    }

    // Connect (title 60446, the last session preset) or New (title 60475, no preset). True when
    // the user connected.
    bool ShowConnectDialog(uint16_t titleId, const QString& preset);
    bool Connect();
    bool New();
    void Properties();
    void SendCommand();
    void Queues();
    bool CanConnect() const;
    bool ActiveInUse() const;

private:
    COrvaneftpApp& m_app;
    CFtpDoc& m_doc;
    QWidget* m_parent;
};
