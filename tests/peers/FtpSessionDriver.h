#pragma once
// Drives a session of an FtpSessionHarness through whole operations against a real server, as a
// transfer worker would: a request at a time, each waited for; transfers block by block.

#include "orvaneftp/engine/protocol/FtpRequestType.h"
#include "orvaneftp/engine/protocol/FtpResultCode.h"
#include "orvaneftp/engine/tests/FtpSessionHarness.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

class FtpSessionDriver
{
public:
    explicit FtpSessionDriver(FtpSessionHarness& harness) : m_harness(harness) {}

    CFtpPersistentSession& session() { return m_harness.session; }

    // The request ended in time and with success.
    bool Request(int32_t type, const QString& text = QString(), const QString& text2 = QString())
    {
        return m_harness.Run(type, text, text2) && Succeeded();
    }
    bool Request(const CFtpRequest& request) { return m_harness.Run(request) && Succeeded(); }

    // Opens a transfer of the file: RETR with the restart offset, or STOR.
    bool Open(const QString& name, bool download, uint64_t offset = 0)
    {
        CFtpRequest open(FtpRequestType::kOpenTransfer);
        open.text = name;
        open.number = download ? FtpRequestType::kOpenRead : FtpRequestType::kOpenWrite;
        open.offset = offset;
        return Request(open);
    }

    // Reads the open transfer to its end, or until `limit` bytes at least have come.
    bool ReadAll(QByteArray& into, qsizetype limit = -1)
    {
        QByteArray block(CFtpSocket::kBlockSize, '\0');
        for (;;) {
            uint32_t count = 0;
            CFtpRequest read(FtpRequestType::kRead);
            read.buffer = block.data();
            read.number = uint32_t(block.size());
            read.result = &count;
            if (!Request(read))
                return false;
            if (count == 0)
                return true;
            into.append(block.constData(), count);
            if (limit >= 0 && into.size() >= limit)
                return true;
        }
    }

    bool WriteAll(const QByteArray& bytes)
    {
        for (qsizetype at = 0; at < bytes.size(); at += CFtpSocket::kBlockSize) {
            QByteArray block = bytes.mid(at, CFtpSocket::kBlockSize);
            CFtpRequest write(FtpRequestType::kWrite);
            write.buffer = block.data();
            write.number = uint32_t(block.size());
            if (!Request(write))
                return false;
        }
        return true;
    }

    bool Download(const QString& name, QByteArray& into, uint64_t offset = 0)
    {
        return Open(name, true, offset) && ReadAll(into)
               && Request(FtpRequestType::kCloseTransfer);
    }

    bool Upload(const QString& name, const QByteArray& bytes)
    {
        return Open(name, false) && WriteAll(bytes) && Request(FtpRequestType::kCloseTransfer);
    }

    // The session's log, for failure messages.
    std::string Log() const
    {
        QStringList lines;
        for (const auto& entry : m_harness.window.log)
            lines << entry.second;
        return lines.join('\n').toStdString();
    }

    // Every byte value, over more blocks than one read takes.
    static QByteArray BinaryPayload(int size = 100000)
    {
        QByteArray payload;
        payload.reserve(size);
        for (int i = 0; i < size; ++i)
            payload.append(char((i * 7 + i / 256) & 0xFF));
        return payload;
    }

    static QByteArray FileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private:
    bool Succeeded() const { return FtpResultCode::IsSuccess(m_harness.session.Result()); }

    FtpSessionHarness& m_harness;
};
