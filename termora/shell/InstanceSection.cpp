/*
 * Lets the running instances of one user find, count and message each other through a private
 * folder. Each instance holds a file lock on its own numbered file for as long as it is joined, so
 * a file that can be locked belongs to an instance that has ended. Changes to the folder's shared
 * numbers and instance files are made under a short lock on section.lock. Join comes first, since
 * the other operations on the section give an empty or false answer without it; PublishMainWindow
 * then opens the socket through which others deliver command lines or raise requests.
 */
#include "termora/shell/InstanceSection.h"

#include "platform/FileWriting.h"
#include "platform/LocalEndpoint.h"
#include "platform/LocalListener.h"
#include "platform/LocalStream.h"
#include "platform/WritePlace.h"

#include <QDataStream>
#include <QtEndian>
#include <QDir>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Marks a hand-over message; a peer that sends anything else is dropped.
constexpr quint32 kHandOverMagic = 0x544D5231;
// Marks a request to bring the main window to the front; its argument list is empty.
constexpr quint32 kRaiseMagic = 0x544D5252;
// More than any command line needs.
constexpr qint64 kMaxHandOverBytes = 256 * 1024;
const QString kSectionLockName = QStringLiteral("section.lock");
const QString kSerialName = QStringLiteral("serial");
const QString kLastWindowName = QStringLiteral("last-window");
const QString kInstancePrefix = QStringLiteral("instance-");
const QString kInstanceSuffix = QStringLiteral(".lock");

// Opens for reading and writing, creating the file for this user alone when it is missing. The
// error number that Open returns is put into errno, and the caller sees -1.
int openFile(const QString& path)
{
    platform::WritePlace place;
    int fd = -1;
    if (const int failed = place.Open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT, 0600, fd);
        failed != 0) {
        errno = failed;
        return -1;
    }
    return fd;
}

// The folder exists (created when missing, with any missing above it), is reached by the rule
// for names written for the user, belongs to this user and is closed to everyone else.
bool isPrivateFolder(const QString& folder)
{
    platform::WritePlace place;
    struct stat info {};
    // The order matters: the folder is made, then Look fills info, and only then is the mode read.
    // Mode 0700 gives 0 under the mask 077 and passes; 0750 leaves 050 and is refused.
    return place.MakeOwnFolder(QFile::encodeName(folder).constData(), 0700) == 0
           && place.Look(info) == 0 && (info.st_mode & 077) == 0;
}

} // namespace

// Holds the lock on section.lock while it lives.
class InstanceSection::SectionLock
{
public:
    // Waits without a time limit for the other holder, so the lock should cover only short file
    // work. A failed open or lock leaves m_fd at -1, which held() reports.
    explicit SectionLock(const QString& folder) : m_fd(openFile(folder + kSectionLockName))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~SectionLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);   // closing drops the lock
    }
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

InstanceSection::InstanceSection() = default;

InstanceSection::~InstanceSection()
{
    Leave();
}

QString InstanceSection::DefaultFolder()
{
    // An unset or relative value is not an absolute path and falls through to /tmp. That folder is
    // shared by all users, so the user id goes into the name to keep their sections apart.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime) + QStringLiteral("/Orvane-Termora/");
    return QStringLiteral("/tmp/Orvane-Termora-%1/").arg(::getuid());
}

QString InstanceSection::instanceFile(int serial) const
{
    return m_folder + kInstancePrefix + QString::number(serial) + kInstanceSuffix;
}

QString InstanceSection::windowSocket(int serial) const
{
    return m_folder + QStringLiteral("window-") + QString::number(serial);
}

int InstanceSection::readNumber(const QString& name) const
{
    // A missing file or one that holds no number reads as 0, so the first Join in a new folder
    // takes serial 1.
    QFile file(m_folder + name);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toInt();
}

void InstanceSection::writeNumber(const QString& name, int value) const
{
    platform::writeFileAtomically(m_folder + name, QByteArray::number(value), false);
}

bool InstanceSection::Join(const QString& folder)
{
    if (IsJoined())
        return true;
    m_folder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!isPrivateFolder(m_folder))
        return false;
    SectionLock lock(m_folder);
    if (!lock.held())
        return false;

    const int serial = readNumber(kSerialName) + 1;
    // Past kLastSerial a 0 is stored, so the next Join starts again at 1. The number is stored
    // before the instance file is locked, so a failed Join has used it up and another attempt
    // moves on to the next one.
    writeNumber(kSerialName, serial > kLastSerial ? 0 : serial);

    const int fd = openFile(instanceFile(serial));
    if (fd < 0)
        return false;
    // After a restart of the numbering, a long-running instance may still hold this serial; its
    // lock makes the Join fail instead of two instances sharing one number.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_instanceFd = fd;
    m_serial = serial;
    return true;
}

void InstanceSection::Leave()
{
    if (!IsJoined())
        return;
    // The listener stops before its socket file is removed. The instance file is unlinked while
    // its lock is still held, and under the section lock, so no other instance takes it for a
    // leftover in between.
    m_server.reset();
    SectionLock lock(m_folder);
    QFile::remove(windowSocket(m_serial));
    QFile::remove(instanceFile(m_serial));
    ::close(m_instanceFd);
    m_instanceFd = -1;
    m_serial = 0;
}

// The caller holds the section lock. Otherwise a file that another instance has just created in
// Join, but not yet locked, would look abandoned and be removed.
QList<int> InstanceSection::liveOthers()
{
    QList<int> serials;
    const QStringList entries = QDir(m_folder).entryList(
        {kInstancePrefix + QLatin1Char('*') + kInstanceSuffix}, QDir::Files);
    for (const QString& entry : entries) {
        bool ok = false;
        // For "instance-12.lock" the prefix has 9 characters and the suffix 5, so the 2 characters
        // from position 9 remain: 12.
        const int serial = entry.mid(kInstancePrefix.size(),
                                     entry.size() - kInstancePrefix.size() - kInstanceSuffix.size())
                               .toInt(&ok);
        if (!ok || serial == m_serial)
            continue;
        const int fd = openFile(m_folder + entry);
        if (fd < 0)
            continue;
        // An flock belongs to the opened file, not to the path, so this fresh descriptor competes
        // with the owner's. A lock gained by the test goes when the descriptor is closed below.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it: that instance ended without leaving.
            QFile::remove(windowSocket(serial));
            QFile::remove(m_folder + entry);
        } else {
            serials.append(serial);
        }
        ::close(fd);
    }
    return serials;
}

int InstanceSection::Count()
{
    if (!IsJoined())
        return 0;
    SectionLock lock(m_folder);
    return static_cast<int>(liveOthers().size()) + 1;
}

bool InstanceSection::PublishMainWindow(std::function<void(const QStringList&)> onHandOver,
                                        std::function<void()> onRaise)
{
    if (!IsJoined())
        return false;
    // Peers of another user are refused by the listener before they are read.
    auto server = std::make_unique<platform::LocalListener>();
    const auto accept = [onHandOver, onRaise](platform::LocalStream* socket) {
        // Runs inside the socket's own handler, so the object may only be deleted later, from the
        // event loop.
        const auto end = [socket] {
            socket->Abort();
            socket->deleteLater();
        };
        socket->SetHandlers(
            [socket, end, onHandOver, onRaise]() {
                // Checked on every arrival, so a peer that keeps sending without finishing its
                // message is cut off past 256 KB.
                if (socket->BytesAvailable() > kMaxHandOverBytes) {
                    end();
                    return;
                }
                quint32 magic = 0;
                QStringList arguments;
                // Decodes from the start of the buffer each time without consuming it; an
                // incomplete message stays there until more bytes come.
                const MessageState state = DecodeMessage(socket->Buffered(), magic, arguments);
                if (state == MessageState::Incomplete)
                    return;   // more to come
                if (state == MessageState::Invalid
                    || (magic != kHandOverMagic && magic != kRaiseMagic)) {
                    end();
                    return;
                }
                socket->ReadAll();
                // The answer is queued before the callbacks run, so it does not depend on their
                // outcome. It tells the sender that the message was understood, not that it has
                // been acted on.
                socket->Write(QByteArray("1", 1));
                socket->CloseAfterWriting();
                if (magic == kRaiseMagic) {
                    if (onRaise)
                        onRaise();
                } else if (onHandOver) {
                    onHandOver(arguments);
                }
            },
            [socket] { socket->deleteLater(); });
    };
    if (!server->Listen(windowSocket(m_serial), accept))
        return false;
    m_server = std::move(server);

    // The serial is recorded only once the socket listens, so a reader of last-window does not
    // find a window that was never reachable.
    SectionLock lock(m_folder);
    writeNumber(kLastWindowName, m_serial);
    return true;
}

bool InstanceSection::HandToLastMainWindow(const QStringList& arguments, int timeoutMs)
{
    if (!IsJoined())
        return false;
    QList<int> candidates;
    {
        // The lock covers only the choice of candidates. Delivery can take the time-out for each
        // of them, and holding the lock that long would block other instances in Join and Leave.
        SectionLock lock(m_folder);
        candidates = liveOthers();
        const int last = readNumber(kLastWindowName);
        // The last main window first, then the others from the one that started last. Serials
        // restart after kLastSerial, so "last" is only a good guess across that point.
        std::sort(candidates.begin(), candidates.end(), std::greater<int>());
        // With others 2, 5 and 7 and 5 as the last window, the sorted list 7, 5, 2 becomes 5, 7,
        // 2. A last window that is no longer alive, or is this instance itself, is not in the list
        // and changes nothing.
        if (candidates.removeOne(last))
            candidates.prepend(last);
    }
    for (const int serial : candidates)
        if (deliver(windowSocket(serial), kHandOverMagic, arguments, timeoutMs))
            return true;
    return false;
}

QList<int> InstanceSection::OtherSerials()
{
    if (!IsJoined())
        return {};
    SectionLock lock(m_folder);
    return liveOthers();
}

// Walks the serials as a ring. With own 5 and others 2, 3, 8 and 9, next gives 8 and previous
// gives 3; with own 9 and others 2, 3 and 8, next finds none above and wraps to 2. The answer is 0
// when there are no others, which works because serials start at 1.
int InstanceSection::ChooseWindow(int own, const QList<int>& others, bool next)
{
    int above = 0;   // Next: the smallest above; Previous: the largest above
    int below = 0;   // Next: the smallest below; Previous: the largest below
    for (const int serial : others) {
        if (serial > own) {
            if (above == 0 || (next ? serial < above : serial > above))
                above = serial;
        } else if (serial < own) {
            if (below == 0 || (next ? serial < below : serial > below))
                below = serial;
        }
    }
    if (next)
        return above ? above : below;
    return below ? below : above;
}

bool InstanceSection::RaiseInstance(int serial, int timeoutMs)
{
    if (!IsJoined() || serial <= 0 || serial == m_serial)
        return false;
    return deliver(windowSocket(serial), kRaiseMagic, QStringList(), timeoutMs);
}

// Reads the layout that deliver writes: magic, argument count, then for each argument a byte
// length and UTF-16 text, all big-endian. A raise request is 8 bytes, and a hand-over of the
// single argument "ab" is 4 + 4 + 4 + 4 = 16. Incomplete means that more bytes may still finish
// the message; Invalid means that they cannot. The outputs are meaningful only on Complete.
InstanceSection::MessageState InstanceSection::DecodeMessage(const QByteArray& bytes,
                                                             quint32& magic,
                                                             QStringList& arguments)
{
    qsizetype at = 0;
    const auto number = [&](quint32& value) {
        if (bytes.size() - at < 4)
            return false;
        value = qFromBigEndian<quint32>(bytes.constData() + at);
        at += 4;
        return true;
    };
    // A hand-over carries a few dozen arguments; the byte cap bounds the rest.
    constexpr quint32 kMaxArguments = 1024;
    arguments.clear();
    quint32 count = 0;
    if (!number(magic) || !number(count))
        return MessageState::Incomplete;
    // Refused before the loop, so a huge count does not leave the receiver waiting for arguments.
    if (count > kMaxArguments)
        return MessageState::Invalid;
    for (quint32 n = 0; n < count; ++n) {
        quint32 length = 0;
        if (!number(length))
            return MessageState::Incomplete;
        if (length == 0xFFFFFFFF) { // a null string
            arguments.append(QString());
            continue;
        }
        // Text takes two bytes per unit, so an odd length cannot be right. An oversized length is
        // refused at once, as waiting for it would run into the byte cap anyway.
        if (length % 2 != 0 || length > quint32(kMaxHandOverBytes))
            return MessageState::Invalid;
        if (bytes.size() - at < qsizetype(length))
            return MessageState::Incomplete;
        QString text(qsizetype(length / 2), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromBigEndian<quint16>(bytes.constData() + at + 2 * i));
        at += length;
        arguments.append(text);
    }
    // Bytes after the last argument make the message invalid, since a connection carries exactly
    // one.
    return at == bytes.size() ? MessageState::Complete : MessageState::Invalid;
}

bool InstanceSection::deliver(const QString& socketPath, quint32 magic,
                              const QStringList& arguments, int timeoutMs)
{
    const int fd =
        platform::LocalEndpoint::Connect(QFile::encodeName(socketPath).toStdString(), timeoutMs);
    if (fd < 0)
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    // DecodeMessage reads the format by hand, so the stream version is fixed and must change only
    // together with it.
    out.setVersion(QDataStream::Qt_6_0);
    out << magic << arguments;
    // A window that does not answer within the time-out counts as gone.
    const timeval limit {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    char answer = 0;
    // Success needs the whole message sent and a '1' received. A refusal closes the connection
    // without that answer, and HandToLastMainWindow then goes on to the next candidate.
    const bool taken = platform::LocalEndpoint::SendAll(fd, message.constData(), size_t(message.size()))
        && platform::LocalEndpoint::ReceiveSome(fd, &answer, 1, timeoutMs) == 1 && answer == '1';
    ::close(fd);
    return taken;
}
